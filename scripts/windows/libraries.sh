#!/usr/bin/env bash
# Cross-builds, for 64-bit Windows with MinGW-w64, the libraries Qt links instead of its own
# bundled copies: each from the Debian source package that sources.py unpacked, with Debian's
# patches, as a DLL installed into PREFIX. The GCC runtime and winpthreads are linked into each
# DLL, so a DLL needs nothing but Windows' own DLLs and its siblings here, and none of them
# exports the runtime's functions (--exclude-libs: a DLL without an export list exports all
# it holds, and two such copies would clash in the DLLs that link both).
#
#   scripts/windows/libraries.sh PREFIX MANIFEST    (MANIFEST: what sources.py wrote)
#
# Only what Qt and its image readers use is built: no tools, tests, docs or optional codecs.
set -euo pipefail
source "$(dirname "$0")/../lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/../.."
source scripts/lib/windows.sh
prefix=$1 manifest=$2
jobs=$(nproc)
mkdir -p "$prefix"
toolchain=$PWD/cmake/toolchains/mingw-w64.cmake

# build PACKAGE CMAKE_OPTION...: configures, builds and installs one source package (from
# the CMake project in $project when it is set).
# A package already installed is skipped; one whose build stopped resumes where it was.
build() {
    local package=$1 source build
    shift
    [ ! -f "$prefix/.$package-complete" ] || return 0
    source=${project:-$(windows_source_dir "$manifest" "$package")}
    build="$prefix/build-$package"
    echo "--- $package"
    cmake -S "$source" -B "$build" -G Ninja --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DTARVELO_WINDOWS_QT="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF \
        "-DCMAKE_SHARED_LINKER_FLAGS=-static -Wl,--exclude-libs,ALL -s" "$@" >"$build.log" 2>&1 ||
        { tail -30 "$build.log"; return 1; }
    cmake --build "$build" --parallel "$jobs" >>"$build.log" 2>&1 || { tail -30 "$build.log"; return 1; }
    cmake --install "$build" >>"$build.log" 2>&1 || { tail -30 "$build.log"; return 1; }
    rm -rf "$build" "$build.log"
    touch "$prefix/.$package-complete"
}

project=$PWD/scripts/windows/zlib build zlib -DZLIB_SOURCE="$(windows_source_dir "$manifest" zlib)"

build libpng1.6 -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF

build libjpeg-turbo -DENABLE_SHARED=ON -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF \
    -DCMAKE_ASM_NASM_COMPILER=nasm -DREQUIRE_SIMD=ON

# Qt shapes text with HarfBuzz itself and reads only the system's and the app's own fonts.
build freetype -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON

build harfbuzz -DHB_HAVE_FREETYPE=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF \
    -DHB_HAVE_GOBJECT=OFF -DHB_BUILD_SUBSET=OFF -DHB_BUILD_UTILS=OFF \
    "-DCMAKE_SHARED_LINKER_FLAGS=-static -static-libstdc++ -Wl,--exclude-libs,ALL -s"

# Qt's regular expressions use the 16-bit library. PCRE2's own CMake package describes a
# MinGW DLL without its import library, which CMake refuses: without it, Qt finds the library
# and its headers itself.
build pcre2 -DBUILD_STATIC_LIBS=OFF -DPCRE2_BUILD_PCRE2_8=OFF -DPCRE2_BUILD_PCRE2_16=ON \
    -DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF
rm -f "$prefix/cmake/pcre2-config.cmake" "$prefix/cmake/pcre2-config-version.cmake"

build double-conversion

build libwebp -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
    -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF

build tiff -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dcxx=OFF \
    -Djbig=OFF -Dlerc=OFF -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Djpeg=ON -Dzlib=ON
