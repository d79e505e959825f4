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

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
