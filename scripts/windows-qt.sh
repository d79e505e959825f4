#!/usr/bin/env bash
# Builds a static Qt for 64-bit Windows (MinGW-w64) from Debian's own source packages, once,
# and prints its prefix (its stdout is that line and nothing else). The version is the one this
# machine's Debian release ships (Qt 6.4.2 on Debian 12, 6.8.2 on Debian 13), so that the
# host's moc, rcc and uic match it and the release's MinGW compiler builds it. The result is
# kept under ~/.cache/tarvelo/, keyed by the Qt version and the configure options, so a later
# run (or CI on the same machine) reuses it.
#
# Only what the app uses is built: Core, Gui, Widgets, Network (TLS through Schannel),
# Concurrent and Test, with Qt's bundled zlib, libpng, libjpeg, pcre2, harfbuzz and freetype,
# plus the WebP and TIFF readers from qtimageformats.
set -euo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2 # stdout is the answer; everything else goes to stderr
source scripts/packages.sh
ensure_packages qt6-base-dev qt6-image-formats-plugins
# The installed packages' versions, e.g. 6.4.2+dfsg-10: the sources are asked for by these.
base_package=$(dpkg-query -W -f='${Version}' qt6-base-dev)
imageformats_package=$(dpkg-query -W -f='${source:Version}' qt6-image-formats-plugins)
base_upstream=${base_package%-*}
imageformats_upstream=${imageformats_package%-*}
qt_version=${base_upstream%%+*}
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
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ &&
        ! grep -qs '^deb-src' /etc/apt/sources.list; then
        # The sources of the suites this machine installs from.
        { sed -n 's/^deb /deb-src /p' /etc/apt/sources.list 2>/dev/null || true; } \
            >/etc/apt/sources.list.d/tarvelo-src.list
        for sources in /etc/apt/sources.list.d/debian.sources; do
            [ -f "$sources" ] && sed 's/^Types: deb$/Types: deb-src/' "$sources" \
                >/etc/apt/sources.list.d/tarvelo-src.sources
        done
        apt-get update -qq
    fi
    # apt verifies the tarballs against the signed .dsc files.
    [ -d "qt6-base-$base_upstream" ] || apt-get source -qq "qt6-base=$base_package"

    if [ ! -f "$prefix/.qtbase-complete" ]; then
        rm -rf "$prefix"
        mkdir -p "$cache/build-qtbase-$key" # kept until installed: an interrupted build resumes
        cd "$cache/build-qtbase-$key"
        "$cache/src/qt6-base-$base_upstream/configure" -prefix "$prefix" "${qtbase_options[@]}" \
            -- "${cmake_options[@]}"
        cmake --build . --parallel "$jobs"
        cmake --install .
        touch "$prefix/.qtbase-complete"
        rm -rf "$cache/build-qtbase-$key"
    fi

    cd "$cache/src"
    if [ ! -d "qt6-imageformats-$imageformats_upstream" ] &&
        ! apt-get source -qq "qt6-imageformats=$imageformats_package"; then
        # An archive mirror may lack this release's source of the module (seen with Debian 13's
        # 6.8.2). Debian 12's source of it, 6.4.2, builds against a newer Qt: it is taken from
        # Debian 12's signed index, read into a folder of its own, so this machine's apt state
        # is left as it is.
        lists="$cache/src/apt-bookworm"
        mkdir -p "$lists/lists/partial" "$lists/cache"
        echo "deb-src $(debian_mirror) bookworm main" >"$lists/sources.list"
        apt_bookworm=(-o "Dir::Etc::SourceList=$lists/sources.list" -o Dir::Etc::SourceParts=/dev/null
                      -o "Dir::State::Lists=$lists/lists" -o "Dir::Cache=$lists/cache")
        apt-get "${apt_bookworm[@]}" update -qq
        apt-get "${apt_bookworm[@]}" source -qq qt6-imageformats=6.4.2-1
        imageformats_upstream=6.4.2
    fi
    if [ "$imageformats_upstream" = 6.4.2 ] && [ "$qt_version" != 6.4.2 ]; then
        # qfloat16's constructor from float is explicit since Qt 6.5.
        sed -i 's/const qfloat16 fp_mask = 1.0f;/const qfloat16 fp_mask(1.0f);/' \
            "qt6-imageformats-6.4.2/src/plugins/imageformats/tiff/qtiffhandler.cpp"
    fi

    # Modules find the Qt they extend through the toolchain file.
    export TARVELO_WINDOWS_QT="$prefix"
    rm -rf "$cache/build-qtimageformats-$key"
    mkdir -p "$cache/build-qtimageformats-$key"
    cd "$cache/build-qtimageformats-$key"
    # WebP and TIFF from Qt's bundled copies; none of the formats the app does not take (the
    # JPEG 2000 reader left Qt after 6.4, so it is turned off only where it exists).
    sources="$cache/src/qt6-imageformats-$imageformats_upstream"
    imageformats_options=(-qt-webp -qt-tiff)
    for feature in jasper mng; do
        grep -rqs "qt_feature(\"$feature\"" "$sources" --include=configure.cmake &&
            imageformats_options+=("-no-feature-$feature")
    done
    "$prefix/bin/qt-configure-module" "$sources" "${imageformats_options[@]}" -- "${cmake_options[@]}"
    cmake --build . --parallel "$jobs"
    cmake --install .
    rm -rf "$cache/build-qtimageformats-$key"
)
exec 1>&4 2>&4

echo "Qt for Windows built in $(($(date +%s) - started)) s" | tee -a "$log"
touch "$prefix/.complete"
echo "$prefix" >&3
