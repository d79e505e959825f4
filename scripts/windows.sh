#!/usr/bin/env bash
# Builds Tarvelo for 64-bit Windows on this Debian machine: build/windows/tarvelo.exe (one
# self-contained file) and the test suites, cross-compiled with MinGW-w64 against a static Qt
# 6.4.2 built once from Debian's sources (scripts/windows-qt.sh). Needs Debian 12, whose Qt
# tools are of that version.
#
#   scripts/windows.sh           build
#   scripts/windows.sh test      build, then run the suites and the end-to-end walk under Wine
#   scripts/windows.sh package   build, then make the installer and the portable zip
set -euo pipefail
cd "$(dirname "$0")/.."
action="${1:-build}"

source scripts/packages.sh
ensure_packages g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev qt6-translations-l10n \
    fonts-material-design-icons-iconfont dpkg-dev perl \
    g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 wine64 wine nsis zip
if [ "$action" = test ]; then
    ensure_packages openssl xvfb xauth xdotool imagemagick x11-utils python3 python3-xlib \
        nginx webp libavif-bin
fi

TARVELO_WINDOWS_QT="$(bash scripts/windows-qt.sh)"
export TARVELO_WINDOWS_QT

# Tools that run here, on the build machine: the icon writer, and for the tests the maker of
# their certificates, the relay that serves TLS for them (Wine cannot) and the stand-in photo
# hosts of the walk.
cmake -S . -B build/host-tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build/host-tools --target tarvelo_icon_tool tarvelo_make_certificates tarvelo_tls_relay \
    tarvelo_photo_server

cmake --preset windows >/dev/null
cmake --build --preset windows

case "$action" in
build) ;;
test)
    (cd build/windows && cpack -G "NSIS;ZIP")
    bash tests/windows/run.sh
    ;;
package) (cd build/windows && cpack -G "NSIS;ZIP") ;;
*) echo "unknown action: $action" >&2; exit 2 ;;
esac
