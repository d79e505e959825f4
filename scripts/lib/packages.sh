# Sourced by the scripts; defines functions only. Everything it prints goes to stderr, so a
# script whose stdout is its answer (a path, a prefix) can call it freely.

# ensure_packages NAME...: installs from Debian whatever is missing.
ensure_packages() {
    local missing=() package sudo=""
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Installing: ${missing[*]}" >&2
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    # Services among them (the web server the tests start themselves) are installed, not
    # started: Debian's packages start them unless a policy says no.
    local policy=/usr/sbin/policy-rc.d own_policy=""
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
        $sudo chmod 755 "$policy"
        own_policy=1
    fi
    {
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    } >&2 || { [ -z "$own_policy" ] || $sudo rm -f "$policy"; return 1; }
    [ -z "$own_policy" ] || $sudo rm -f "$policy"
}

# debian_codename: the release this machine runs (bookworm, trixie, ...).
debian_codename() {
    (. /etc/os-release && echo "${VERSION_CODENAME:?}")
}

# debian_mirror: the Debian archive this machine's apt uses.
debian_mirror() {
    local mirror
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [ -n "$mirror" ] || mirror=$(awk '/^deb / { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
    echo "${mirror:-http://deb.debian.org/debian}"
}

# What the scripts install, one list each (the names, on one line):
# build_packages: building the app (and the build machine's tools of the Windows build).
build_packages() {
    echo g++ cmake ninja-build pkg-config \
        qt6-base-dev qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n libgl-dev \
        fonts-dejavu-core fonts-material-design-icons-iconfont
}

# test_packages: the tests. A local TLS server's certificate, a real X display for the
# end-to-end runs, clang with the sanitizer runtime of the release's default version (for the
# fuzzer), a debugger for the stacks of an app that a check finds crashed or hung, a web server
# that stands in for the photo hosts with the encoders of the formats it offers, a screen
# reader's side of AT-SPI for the accessibility walk, GNOME's platform theme (the GTK one) for
# the keyboard suite under each desktop, the package check's validators and minimal root, and
# unzip for the Windows package. No test installs anything itself.
test_packages() {
    echo openssl xvfb xauth xdotool imagemagick x11-utils clang libclang-rt-dev \
        python3 python3-xlib iproute2 gdb nginx webp libavif-bin \
        at-spi2-core python3-pyatspi dbus-x11 qt6-gtk-platformtheme \
        desktop-file-utils appstream lintian debootstrap unzip
}

# windows_packages: the Windows build on top of build_packages: MinGW-w64 (posix threads), nasm
# for libjpeg-turbo, Debian's source tools for the toolchain's sources, Wine and NSIS.
windows_packages() {
    echo g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64 nasm dpkg-dev perl \
        python3 wine64 wine nsis zip
}
