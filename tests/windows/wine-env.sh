#!/usr/bin/env bash
# Runs a Windows test program under Wine with the test's environment. Wine does not hand
# variables whose names begin with QT_ to Windows programs, so those are written into the
# Wine prefix's user environment (HKCU\Environment) first, which Windows programs start with.
# With TARVELO_SUITE_LOG set, the program's output is added to that file too; TARVELO_WINE_DPI
# sets the screen's dots per inch (96 if unset).
#   wine-env.sh PROGRAM.exe [ARG...]
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
# reg ARG...: wine reg ARG..., its output. The registry is the test's set-up, not its subject: a
# failure is printed with its reason and tried again; the third ends the run. The output goes
# through a file: the Wine services that reg may start hold on to a pipe until they end.
reg() {
    local output attempt
    output=$(mktemp)
    for attempt in 1 2 3; do
        if wine reg "$@" >"$output" 2>&1; then
            cat "$output"
            rm -f "$output"
            return 0
        fi
        echo "wine-env.sh: wine reg $* failed (attempt $attempt):" >&2
        cat "$output" >&2
        sleep 1
    done
    rm -f "$output"
    exit 1
}
# A variable an earlier program of this prefix had, and this one has not, goes first.
environment=$(reg query 'HKCU\Environment')
for name in $(echo "$environment" | tr -d '\r' | awk '$1 ~ /^QT_/ { print $1 }'); do
    reg delete 'HKCU\Environment' /v "$name" /f >/dev/null
done
while IFS='=' read -r name value; do
    reg add 'HKCU\Environment' /v "$name" /d "$value" /f >/dev/null
done < <(env | grep '^QT_' || true)
# The screen's scale, as Windows' display setting gives it (96 dots per inch: 100 %).
reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "${TARVELO_WINE_DPI:-96}" /f >/dev/null
if [ -n "${TARVELO_SUITE_LOG:-}" ]; then
    wine "$@" | tee -a "$TARVELO_SUITE_LOG"
else
    exec wine "$@"
fi
