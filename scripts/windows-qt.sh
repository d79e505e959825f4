#!/usr/bin/env bash
# Builds a static Qt 6.4.2 for 64-bit Windows (MinGW-w64) from Debian's own source packages,
# once, and prints its prefix: its stdout is that line and nothing else. The result is kept
# under ~/.cache/tarvelo/, keyed by the Qt version and the configure options, so a later run (or
# CI on the same machine) reuses it.
#
# The Windows exe is built against this one Qt, whatever the build machine, and Qt's build tools
# (moc, rcc, uic) must be of the same version: they are Debian 12's. `windows-qt.sh check` says
# whether this machine can build it.
#
# Only what the app uses is built: Core, Gui, Widgets, Network (TLS through Schannel),
# Concurrent and Test, with Qt's bundled zlib, libpng, libjpeg, pcre2, harfbuzz and freetype,
# plus the WebP and TIFF readers from qtimageformats.
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2 # stdout is the answer; everything else goes to stderr
qt_version=6.4.2
host_qt=$(apt-cache policy qt6-base-dev 2>/dev/null | awk '/Installed:|Candidate:/ && $2 != "(none)" { print $2; exit }')
if [ "${host_qt%%+*}" != "$qt_version" ]; then
    echo "The Windows build needs Qt $qt_version's build tools (Debian 12's qt6-base-dev); this" \
        "machine offers ${host_qt:-none}."
    exit 3
fi
[ "${1:-}" != check ] || exit 0
cache="${TARVELO_CACHE:-$HOME/.cache/tarvelo}"
jobs=$(nproc)

qtbase_options=(
    -static -release -optimize-size -platform linux-g++ -xplatform win32-g++
    -qt-host-path /usr
    -nomake examples -nomake tests -nomake benchmarks
    -schannel -no-openssl -no-icu -no-opengl -no-dbus -no-feature-vulkan
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz -qt-freetype
    -no-feature-sql -no-feature-printsupport -no-feature-xml
    # Debian's source leaves out the bundled wintab.h, needed only for tablets.
    -no-feature-tabletevent
    # Widgets, dialogs and text formats the app never shows.
    -no-feature-mdiarea -no-feature-dockwidget -no-feature-calendarwidget
    -no-feature-datetimeedit -no-feature-lcdnumber -no-feature-undocommand
    -no-feature-undoview -no-feature-wizard -no-feature-colordialog -no-feature-fontdialog
    -no-feature-errormessage -no-feature-progressdialog
    -no-feature-splashscreen -no-feature-dial -no-feature-whatsthis -no-feature-toolbox
    -no-feature-keysequenceedit -no-feature-fontcombobox -no-feature-tablewidget
    -no-feature-treewidget -no-feature-listwidget -no-feature-pdf -no-feature-textodfwriter
    -no-feature-textmarkdownreader -no-feature-textmarkdownwriter -no-feature-sessionmanager
    -no-feature-sctp
)
# (inputdialog stays: the Windows style plugin includes its header.)
cmake_options=(
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    # Lets the app's link drop whatever of Qt it never calls.
    "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections"
    "-DCMAKE_CXX_FLAGS=-ffunction-sections -fdata-sections"
)
# Keyed by what goes into the build, not by where this checkout is.
key=$(printf '%s\n' "$qt_version" "${qtbase_options[@]}" "${cmake_options[@]}" \
    "$(cat cmake/toolchains/mingw-w64.cmake)" | sha256sum | cut -c1-12)
prefix="$cache/qt-$qt_version-mingw-$key"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix" >&3
    exit 0
fi

log="$cache/qt-$qt_version-mingw-$key.log"
mkdir -p "$cache/src"
# Qt remembers the toolchain file it was built with: a copy that outlives this checkout.
toolchain="$cache/mingw-w64-$key.cmake"
cp cmake/toolchains/mingw-w64.cmake "$toolchain"
cmake_options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
echo "Building Qt $qt_version for Windows into $prefix (once; log: $log)"
started=$(date +%s)
# Everything below goes to the log; on a failure its end is shown.
exec 4>&2 >>"$log" 2>&1
echo "=== $(date)"
trap 'exec 2>&4; tail -40 "$log" >&2' ERR
(
    set -e
    cd "$cache/src"
    if [ ! -d qt6-base-$qt_version+dfsg ] || [ ! -d qt6-imageformats-$qt_version ]; then
        if ! grep -rqs '^Types: deb-src' /etc/apt/sources.list.d/ &&
            ! grep -qs '^deb-src' /etc/apt/sources.list; then
            cat > /etc/apt/sources.list.d/tarvelo-src.sources <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
            apt-get update -qq
        fi
        # apt verifies the tarballs against the signed .dsc files.
        apt-get source -qq qt6-base=$qt_version+dfsg-10 qt6-imageformats=$qt_version-1
    fi

    if [ ! -f "$prefix/.qtbase-complete" ]; then
        rm -rf "$prefix"
        mkdir -p "$cache/build-qtbase-$key" # kept until installed: an interrupted build resumes
        cd "$cache/build-qtbase-$key"
        "$cache/src/qt6-base-$qt_version+dfsg/configure" -prefix "$prefix" "${qtbase_options[@]}" \
            -- "${cmake_options[@]}"
        cmake --build . --parallel "$jobs"
        cmake --install .
        touch "$prefix/.qtbase-complete"
        rm -rf "$cache/build-qtbase-$key"
    fi

    # Modules find the Qt they extend through the toolchain file.
    export TARVELO_WINDOWS_QT="$prefix"
    rm -rf "$cache/build-qtimageformats-$key"
    mkdir -p "$cache/build-qtimageformats-$key"
    cd "$cache/build-qtimageformats-$key"
    "$prefix/bin/qt-configure-module" "$cache/src/qt6-imageformats-$qt_version" \
        -no-feature-jasper -no-feature-mng -qt-webp -qt-tiff -- "${cmake_options[@]}"
    cmake --build . --parallel "$jobs"
    cmake --install .
    rm -rf "$cache/build-qtimageformats-$key"
)
exec 1>&4 2>&4

echo "Qt for Windows built in $(($(date +%s) - started)) s" | tee -a "$log"
touch "$prefix/.complete"
echo "$prefix" >&3
