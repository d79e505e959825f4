#!/usr/bin/env bash
# Builds Tarvelo with its tests and runs every test, the end-to-end ones included: once in a
# debug build, then again under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer (any report fails the run); then a minute of fuzzing the picture decoder; then
# the Debian package, checked and installed on this machine; last, the Windows build, its
# suites and its end-to-end walk under Wine, and its installer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh debug
ctest --preset debug --output-on-failure "$@"
bash scripts/setup.sh asan
ctest --preset asan --output-on-failure "$@"
bash fuzz/run.sh 60
deb=$(bash scripts/package.sh)
bash tests/package/check_deb.sh "$deb" build/release/package-check
bash scripts/windows.sh test
