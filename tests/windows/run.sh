#!/usr/bin/env bash
# Runs the Windows build's tests under Wine, each part in a throw-away Wine prefix, on a private
# X display: the QtTest suites (ctest --preset windows), the end-to-end walk of tarvelo.exe
# driven by real input, and the installer (install silently, start, uninstall, nothing left).
# Called by scripts/windows.sh test, after the build.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out="$root/build/windows/wine-artifacts"
rm -rf "$out"
mkdir -p "$out"
# No Mono or Gecko installer prompts, and no menu entries written into this machine; the same
# locale whatever this machine's is.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LC_ALL=C.UTF-8

source tests/e2e/x11.sh
prefixes=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$prefixes"; x11_cleanup' EXIT
# A screen large enough for the looks' largest window at 200 % (1440 x 900 at 2880 x 1800).
x11_start "$out/xvfb.log" 3200x2000
new_prefix() { # new_prefix NAME: a fresh Wine prefix, made ready
    export WINEPREFIX="$prefixes/$1"
    wineboot -i >/dev/null 2>&1
    wineserver -w
}

failures=0

# One file that runs on a bare Windows: it imports Windows' own DLLs and nothing else.
system_dlls='^(advapi32|authz|bcrypt|comdlg32|crypt32|d3d9|d3d11|dwmapi|dwrite|dxgi|gdi32|imm32|iphlpapi|kernel32|msvcrt|netapi32|ole32|oleaut32|secur32|setupapi|shcore|shell32|shlwapi|user32|userenv|uxtheme|version|winhttp|winmm|ws2_32|wtsapi32|api-ms-win-[a-z0-9-]+)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p build/windows/tarvelo.exe | awk '/DLL Name:/ { print tolower($3) }' | sort -u)
others=$(echo "$imports" | grep -vE "$system_dlls" || true)
if [ -z "$others" ]; then
    echo "ok: tarvelo.exe imports only Windows system DLLs ($(echo "$imports" | wc -l))"
else
    echo "FAIL: tarvelo.exe imports $others"
    failures=$((failures + 1))
fi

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
wineserver -k || true

new_prefix e2e
# A picture in a folder whose name has a space and accents, as Windows sees it.
pictures="$WINEPREFIX/drive_c/users/Public/Fotos de él"
mkdir -p "$pictures"
/usr/bin/convert -size 900x600 gradient:'#e0442f'-'#2f6fe0' "$pictures/foto de prueba.jpg"
# The walk among the stand-in photo hosts, as on Linux: the photographs come through Schannel
# (Wine's crypt32 trusts the stand-in's root, put into /etc/ssl/certs inside the namespace).
# The prefix's Wine server has ended: the walk's starts inside the namespace, where the exe's
# sockets are made.
PHOTO='C:\users\Public\Fotos de él\foto de prueba.jpg' \
    bash tests/e2e/with_photo_hosts.sh "$out/e2e" wine build/windows/tarvelo.exe || failures=$((failures + 1))
wineserver -k || true

new_prefix installer
bash tests/windows/check_installer.sh "$out/installer" || failures=$((failures + 1))
wineserver -k || true

if [ "$failures" -gt 0 ]; then
    echo "$failures Windows part(s) failed"
    exit 1
fi
echo "all Windows checks passed"
