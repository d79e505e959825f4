#!/usr/bin/env bash
# Installs what Tarvelo needs from Debian (only what is missing), then configures and builds
# one CMake preset: debug (the default, with tests), asan, release, or bench.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-debug}"

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libgl-dev
    fonts-dejavu-core fonts-material-design-icons-iconfont
)
if [ "$preset" != release ]; then
    # Tests: a local TLS server's certificate, and a real X display for the end-to-end run.
    packages+=(openssl xvfb xauth xdotool imagemagick x11-utils clang libclang-rt-14-dev
               python3 python3-xlib iproute2)
fi

source scripts/packages.sh
ensure_packages "${packages[@]}"

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
