#!/usr/bin/env bash
# Builds Tarvelo (release) and starts it.
set -euo pipefail
source "$(dirname "$0")/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
bash scripts/setup.sh release
exec ./build/release/tarvelo "$@"
