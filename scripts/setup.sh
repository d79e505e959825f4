#!/usr/bin/env bash
# Installs what Tarvelo needs from Debian 12 or 13 (only what is missing), then configures and
# builds one CMake preset: debug (the default, with tests), asan, release, or bench. For every
# preset but release it also makes, once, the photographs that the tests' stand-in photo hosts
# serve (from a Debian package, unpacked, kept in ~/.cache/tarvelo/).
set -euo pipefail
source "$(dirname "$0")/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
preset="${1:-debug}"

source scripts/lib/packages.sh
if [ "$preset" = release ]; then
    ensure_packages $(build_packages)
else
    ensure_packages $(build_packages) $(test_packages)
    source tests/lib/photo_hosts.sh
    stand_in_photos_make
fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
