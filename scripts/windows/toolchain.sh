#!/usr/bin/env bash
# Builds, once, everything the Windows exe links against and prints its prefix (stdout is that
# line and nothing else): Qt as DLLs for 64-bit Windows (MinGW-w64), its image readers, and the
# libraries Qt uses in place of its bundled copies, all from Debian's source packages (the newest
# revision whose files the mirror serves, checked against Debian's signed indexes), with Qt's
# build tools built for this machine from the same Qt source. The prefix also holds the
# components' licences and their list (share/components/), for the package's bill of materials.
#
#   scripts/windows/toolchain.sh        build (or find) the toolchain, print its prefix
#   scripts/windows/toolchain.sh -h     this text
#
# The result is kept under ~/.cache/tarvelo/, keyed by every Debian package's version, by the
# compilers' versions and by the files that make the build: a new Debian revision makes the
# next build a new toolchain. A build that stops resumes at the step it was in.
set -euo pipefail
source "$(dirname "$0")/../lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/../.."
root=$PWD
exec 3>&1 1>&2 # stdout is the answer; everything else goes to stderr
source scripts/lib/packages.sh
source scripts/lib/cache.sh
source scripts/lib/windows.sh
cache=$(tarvelo_cache)
jobs=$(nproc)

# Qt and its image readers, then what they link.
packages=(qt6-base qt6-imageformats zlib libpng1.6 libjpeg-turbo freetype harfbuzz pcre2
    double-conversion libwebp tiff)
# Built packages whose files the build takes as they are: the Windows headers of mingw-w64 12.
built=(mingw-w64-common)
# The current stable release first; the one before it where the mirror lacks a package's files.
suites=(trixie bookworm)

mkdir -p "$cache/windows-sources"
python3 scripts/windows/sources.py --state "$cache/windows-sources/apt" \
    "${suites[@]/#/--suite=}" --mirror "$(debian_mirror)" --dest "$cache/windows-sources" \
    --manifest "$cache/windows-sources/manifest.json" "${built[@]/#/--binary=}" "${packages[@]}"

key=$( (
    python3 -c 'import json, sys
for p in json.load(open(sys.argv[1])):
    print(p["package"], p["version"], p.get("dsc_sha256") or p["deb_sha256"])' \
        "$cache/windows-sources/manifest.json"
    x86_64-w64-mingw32-g++-posix --version | head -n1
    g++ --version | head -n1
    cat scripts/windows/toolchain.sh scripts/windows/libraries.sh \
        scripts/windows/zlib/CMakeLists.txt cmake/toolchains/mingw-w64.cmake \
        src/memory/large_blocks_windows.cpp
) | sha256sum | cut -c1-12)
prefix="$cache/windows-$key"
# The components' licences and list, for the package's bill of materials (cheap: made anew).
collect() {
    python3 "$root/scripts/bom.py" collect --sources "$prefix/sources.json" \
        --dest "$prefix/share/components"
}
if [ -f "$prefix/.complete" ]; then
    collect
    echo "$prefix" >&3
    exit 0
fi

log="$prefix.log"
echo "Building the Windows toolchain into $prefix (once; log: $log)"
started=$(date +%s)
mkdir -p "$prefix"
cp "$cache/windows-sources/manifest.json" "$prefix/sources.json"
exec 4>&2 >>"$log" 2>&1
echo "=== $(date)"
trap 'exec 2>&4; tail -40 "$log" >&2' ERR

# Each step is done once; a step that stopped resumes in its build folder.
step() { [ -f "$prefix/.$1-complete" ]; }
in_build_dir() { mkdir -p "$prefix/build-$1" && cd "$prefix/build-$1"; }
configured() { [ -f CMakeCache.txt ] && [ -f build.ninja ]; }
build_and_install() {
    cmake --build . --parallel "$jobs"
    cmake --install .
    cd "$prefix"
    rm -rf "$prefix/build-$1"
    touch "$prefix/.$1-complete"
}

if ! step libraries; then
    bash scripts/windows/libraries.sh "$prefix" "$prefix/sources.json"
    touch "$prefix/.libraries-complete"
fi

# Qt's build tools for this machine (moc, rcc, uic, syncqt...), from the same Qt source. Qt's
# unity build (sources compiled in batches) roughly halves the time of this step and the next.
qtbase=$(windows_source_dir "$prefix/sources.json" qt6-base)
host="$prefix/host"
if ! step host-qt; then
    in_build_dir host-qt
    configured || "$qtbase/configure" -prefix "$host" -release -unity-build -no-gui -no-widgets \
        -no-dbus -no-icu -no-opengl -no-openssl -no-feature-network -no-feature-xml \
        -no-feature-sql -no-feature-testlib -no-feature-concurrent \
        -nomake examples -nomake tests -nomake benchmarks -- -Wno-dev
    build_and_install host-qt
fi

# Qt's DLLs and plugins follow the exe's policy for large blocks (src/memory/): Qt allocates
# the pictures, and a block one module maps must be one that every other module can free.
policy="$prefix/large_blocks_windows.o"
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -c "$root/src/memory/large_blocks_windows.cpp" -o "$policy"
wrap="-Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free $policy"
# Qt builds with the stack protector; before mingw-w64 11 (Debian 12) its functions are GCC's
# libssp, which the compiler links in (like the rest of the runtime) when told at link time.
ssp=""
[ ! -f "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libssp.a)" ] || ssp=-fstack-protector-strong
wrap="$wrap $ssp"
# Qt remembers the toolchain file it was built with: a copy that outlives this checkout.
cp "$root/cmake/toolchains/mingw-w64.cmake" "$prefix/mingw-w64.cmake"
# The C and C++ runtimes go into each DLL and exe: the folder needs nothing but Windows' DLLs.
windows_cmake=(
    "-DCMAKE_TOOLCHAIN_FILE=$prefix/mingw-w64.cmake"
    "-DTARVELO_WINDOWS_QT=$prefix" "-DCMAKE_PREFIX_PATH=$prefix"
    "-DCMAKE_SHARED_LINKER_FLAGS=-static $wrap" "-DCMAKE_MODULE_LINKER_FLAGS=-static $wrap"
    "-DCMAKE_EXE_LINKER_FLAGS=-static $ssp"
    -Wno-dev
)
# Debian 12's mingw-w64 (10) declares too few of the UI Automation interfaces that Qt's Windows
# accessibility implements, and one of its headers does not compile as C++: Qt's build takes the
# four UI Automation headers of mingw-w64 12 (Debian 13's mingw-w64-common) before the system's.
uia="$prefix/uia-headers"
mkdir -p "$uia"
cp "$(windows_source_dir "$prefix/sources.json" mingw-w64-common)"/usr/share/mingw-w64/include/uiautomation*.h "$uia/"
# Debian's source leaves out the wintab.h that tablet input needs; the widgets, dialogs and text
# formats below the app never shows (inputdialog stays: the Windows style includes its header).
# Stack clash protection makes Debian 12's MinGW GCC fail (an internal error in its SEH code),
# and Windows has no need of it: MinGW probes every large stack frame (___chkstk_ms) already.
unused_features=(
    mdiarea dockwidget calendarwidget datetimeedit lcdnumber undocommand undoview wizard
    colordialog fontdialog errormessage progressdialog splashscreen dial whatsthis toolbox
    keysequenceedit fontcombobox tablewidget treewidget listwidget pdf textodfwriter
    textmarkdownreader textmarkdownwriter sessionmanager sctp
)
unused_features=("${unused_features[@]/#/-no-feature-}")
if ! step qtbase; then
    in_build_dir qtbase
    configured || "$qtbase/configure" -prefix "$prefix" -shared -release -optimize-size -unity-build \
        -platform linux-g++ -xplatform win32-g++ -qt-host-path "$host" \
        -nomake examples -nomake tests -nomake benchmarks \
        -schannel -no-openssl -no-icu -no-opengl -no-dbus -no-feature-vulkan \
        -system-zlib -system-libpng -system-libjpeg -system-pcre -system-harfbuzz \
        -system-freetype -system-doubleconversion \
        -no-feature-sql -no-feature-printsupport -no-feature-xml \
        -no-feature-tabletevent "${unused_features[@]}" -no-feature-stack_clash_protection \
        -- "${windows_cmake[@]}" "-DCMAKE_CXX_FLAGS=-isystem $uia"
    build_and_install qtbase
fi

# The readers' source may be older than Qt's (the newest whose files the mirror holds). Qt 6.4's
# TIFF reader copy-initialises a qfloat16 from a float, which Qt 6.8 refuses where the compiler
# has a native 16-bit float (GCC 13 and later on x86-64, as Debian 13's): that one line is
# direct-initialised, in a copy of the source, the same value either way.
if ! step qtimageformats; then
    readers="$prefix/source-qtimageformats"
    rm -rf "$readers"
    cp -a "$(windows_source_dir "$prefix/sources.json" qt6-imageformats)" "$readers"
    sed -i 's/^\( *const qfloat16 fp_mask\) = 1\.0f;$/\1(1.0f);/' \
        "$readers/src/plugins/imageformats/tiff/qtiffhandler.cpp"
    in_build_dir qtimageformats
    configured || "$prefix/bin/qt-configure-module" "$readers" \
        -no-feature-jasper -no-feature-mng -system-webp -system-tiff \
        -- "${windows_cmake[@]}" -DQT_NO_PACKAGE_VERSION_CHECK=TRUE
    build_and_install qtimageformats
    rm -rf "$readers"
fi

exec 1>&4 2>&4
echo "The Windows toolchain built in $(($(date +%s) - started)) s" | tee -a "$log"
touch "$prefix/.complete"
collect
echo "$prefix" >&3
