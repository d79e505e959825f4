#!/usr/bin/env bash
# Builds Tarvelo (release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh release
exec ./build/release/tarvelo "$@"
