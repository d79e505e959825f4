#!/usr/bin/env bash
# Builds Tarvelo with its tests and runs every test, the end-to-end one included: once in a
# debug build, then again under AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer (any report fails the run); last, a minute of fuzzing the picture decoder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh debug
ctest --preset debug --output-on-failure "$@"
bash scripts/setup.sh asan
ctest --preset asan --output-on-failure "$@"
bash fuzz/run.sh 60
