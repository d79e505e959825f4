#!/usr/bin/env bash
# Runs a Windows test program under Wine with the test's environment. Wine does not hand
# variables whose names begin with QT_ to Windows programs, so those are written into the
# Wine prefix's user environment (HKCU\Environment) first, which Windows programs start with.
# With TARVELO_SUITE_LOG set, the program's output is added to that file too.
#   wine-env.sh PROGRAM.exe [ARG...]
set -euo pipefail
while IFS='=' read -r name value; do
    wine reg add 'HKCU\Environment' /v "$name" /d "$value" /f >/dev/null 2>&1
done < <(env | grep '^QT_' || true)
if [ -n "${TARVELO_SUITE_LOG:-}" ]; then
    wine "$@" | tee -a "$TARVELO_SUITE_LOG"
else
    exec wine "$@"
fi
