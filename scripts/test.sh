#!/usr/bin/env bash
# Builds Tarvelo with its tests (debug) and runs every test, the end-to-end one included.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh debug
ctest --preset debug --output-on-failure "$@"
