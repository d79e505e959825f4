#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, each part in a throw-away Wine prefix, on a private
# X display: the package's checks (tests/windows/check_package.py), the QtTest suites (ctest
# --preset windows), the end-to-end walk of tarvelo.exe from the unpacked zip, driven by real
# input, and the installer (install silently, start, uninstall, nothing left).
# Called by scripts/windows.sh test, after the build and the packages; TARVELO_WINDOWS_QT names
# the toolchain.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/../.."
root=$PWD
out="$root/build/windows/wine-artifacts"
rm -rf "$out"
mkdir -p "$out"
# The same locale whatever this machine's is.
export LC_ALL=C.UTF-8

source tests/lib/x11.sh
source tests/lib/wine.sh
prefixes=$(mktemp -d)
trap 'wine_stop; rm -rf "$prefixes"; x11_cleanup' EXIT
# A screen large enough for the looks' largest window at 200 % (1440 x 900 at 2880 x 1800).
x11_start "$out/xvfb.log" 3200x2000
new_prefix() { wine_prefix "$prefixes/$1"; } # new_prefix NAME: a fresh Wine prefix

failures=0

# The package as a user gets it: the zip, unpacked into a fresh folder. It holds every DLL that
# its exe, DLLs and plugins import, except Windows' own; the versions its libraries carry are
# those its bill of materials names, and they pass the advisory table.
unzip -q build/windows/Tarvelo-*-win64.zip -d "$out/zip"
package=$(echo "$out"/zip/Tarvelo-*-win64)
check_package() {
    python3 tests/windows/check_package.py "$1" /usr/lib/x86_64-linux-gnu/wine/x86_64-windows \
        "$TARVELO_WINDOWS_QT"
}
check_package "$package" || failures=$((failures + 1))
# And the same checks fail on a copy that lacks a DLL Wine also has (zlib1.dll), and on one whose
# bill of materials names another libpng than the one built in.
faulty="$out/zip/faulty"
cp -r "$package" "$faulty" && rm "$faulty/zlib1.dll"
if check_package "$faulty" >"$out/faulty-dll.log" || ! grep -q "imports zlib1.dll" "$out/faulty-dll.log"; then
    echo "FAIL: the package check did not name the missing zlib1.dll"
    failures=$((failures + 1))
fi
rm -rf "$faulty" && cp -r "$package" "$faulty"
sed -i 's/"versionInfo": "1\.6\.[0-9]*"/"versionInfo": "1.6.0"/' "$faulty/sbom.spdx.json"
if check_package "$faulty" >"$out/faulty-version.log" ||
    ! grep -q "holds libpng1.6 .*says 1.6.0" "$out/faulty-version.log"; then
    echo "FAIL: the package check did not see that libpng's version is not the listed one"
    failures=$((failures + 1))
fi
rm -rf "$faulty"

new_prefix suites
build/host-tools/tests/tarvelo_make_certificates "$out/certificates"
# Wine's Schannel cannot serve TLS: the suites' photo servers answer in plain HTTP and a Linux
# relay holds their TLS ports, so the exe's Schannel is the client of every photo case.
# Offscreen, Qt reads fonts from a folder: this machine's DejaVu, as Wine sees it. Every case
# must run here as on Linux: a skipped one is a failure. The looks at each scale are kept in
# $out/looks.
TARVELO_TEST_CERTIFICATES="Z:$out/certificates" TARVELO_SUITE_LOG="$out/suites.log" \
    TARVELO_LOOK_SHOTS="Z:$out/looks" \
    QT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/dejavu \
    bash tests/support/with_tls_relay.sh build/host-tools/tests/tarvelo_tls_relay \
    ctest --preset windows --output-on-failure || failures=$((failures + 1))
skipped=$(cat "$out/suites.log" 2>/dev/null | grep -c '^SKIP' || true)
if [ "$skipped" -gt 0 ]; then
    echo "FAIL: $skipped case(s) skipped under Wine:"
    grep -A1 '^SKIP' "$out/suites.log"
    failures=$((failures + 1))
fi
wine_stop

new_prefix e2e
# A picture in a folder whose name has a space and accents, as Windows sees it.
pictures="$WINEPREFIX/drive_c/users/Public/Fotos de él"
mkdir -p "$pictures"
/usr/bin/convert -size 900x600 gradient:'#e0442f'-'#2f6fe0' "$pictures/foto de prueba.jpg"
# The walk among the stand-in photo hosts, as on Linux: the photographs come through Schannel
# (Wine's crypt32 trusts the stand-in's root, put into /etc/ssl/certs inside the namespace).
# The exe's sockets are made by its Wine server: photo_hosts_enter ends one still running
# outside, so that the exe's starts inside the namespace.
PHOTO='C:\users\Public\Fotos de él\foto de prueba.jpg' \
    bash tests/e2e/with_photo_hosts.sh "$out/e2e" wine "$package/tarvelo.exe" || failures=$((failures + 1))
wine_stop

new_prefix installer
bash tests/windows/check_installer.sh "$out/installer" || failures=$((failures + 1))
wine_stop

if [ "$failures" -gt 0 ]; then
    echo "$failures Windows part(s) failed"
    exit 1
fi
echo "all Windows checks passed"
