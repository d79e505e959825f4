#!/usr/bin/env bash
# Builds Tarvelo with its tests and runs every test, the end-to-end ones included: once in a
# debug build, then again under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer (any report fails the run); then a minute of fuzzing the picture decoder; then
# the Debian package, checked and installed in a throw-away root of this machine's release;
# last, on Debian 12, the Windows build, its suites and its end-to-end walk under Wine, and its
# installer.
# Works on Debian 12 and 13; installs on this machine only what the build and the tests need.
set -euo pipefail
cd "$(dirname "$0")/.."
# The same results whatever this machine's locale is (C, POSIX, or none at all).
export LC_ALL=C.UTF-8
unset LANGUAGE
bash scripts/setup.sh debug
ctest --preset debug --output-on-failure "$@"
bash scripts/setup.sh asan
ctest --preset asan --output-on-failure "$@"
bash fuzz/run.sh 60
deb=$(bash scripts/package.sh)
bash tests/package/check_deb.sh "$deb" build/release/package-check
# The Windows exe is built against one Qt (6.4.2) with that version's tools, which Debian 12 has.
if bash scripts/windows-qt.sh check; then
    bash scripts/windows.sh test
else
    echo "The Windows build and its tests are skipped on this machine (they run on Debian 12)."
fi
