#!/usr/bin/env bash
# Builds Tarvelo with its tests and runs every test, the end-to-end ones included: once in a
# debug build, then again under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer (any report fails the run); then a minute of fuzzing the picture decoder; then
# the Debian package, checked and installed in a throw-away root of this machine's release;
# last, the Windows build (its toolchain built once), its package's checks, its suites and its
# end-to-end walk under Wine, and its installer.
# Works on Debian 12 and 13; installs on this machine only what the build and the tests need.
set -euo pipefail
source "$(dirname "$0")/lib/help.sh" && help_if_asked "$0" "$@"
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
bash scripts/windows.sh test
