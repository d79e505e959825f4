#!/usr/bin/env bash
# Installs what Tarvelo needs from Debian 12 or 13 (only what is missing), then configures and
# builds one CMake preset: debug (the default, with tests), asan, release, or bench.
set -euo pipefail
source "$(dirname "$0")/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
preset="${1:-debug}"

packages=(
    g++ cmake ninja-build pkg-config
    qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n libgl-dev
    fonts-dejavu-core fonts-material-design-icons-iconfont
)
if [ "$preset" != release ]; then
    # Tests: a local TLS server's certificate, a real X display for the end-to-end run, clang
    # with the sanitizer runtime of the release's default version (for the fuzzer), a debugger
    # for the stacks of an app that a check finds crashed or hung, a web server that stands in
    # for the photo hosts with the encoders of the formats it offers, a screen reader's side of
    # AT-SPI for the accessibility walk, and the package check's validators and minimal root.
    # No test installs anything itself.
    packages+=(openssl xvfb xauth xdotool imagemagick x11-utils clang libclang-rt-dev
               python3 python3-xlib iproute2 gdb nginx webp libavif-bin
               at-spi2-core python3-pyatspi dbus-x11
               desktop-file-utils appstream lintian debootstrap)
fi

source scripts/packages.sh
ensure_packages "${packages[@]}"

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
