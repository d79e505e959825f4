#!/usr/bin/env bash
# Random input into the real Tarvelo window (soak.py) on a private X display, inside a private
# network namespace in which the photo hosts' names lead to a local stand-in that answers
# every other photograph with one of the ways a photo host fails (slow, silent, cut short,
# oversized, redirected in circles, ...) and the rest with real photographs, some slowly.
# Needs root (the namespace); without it, says so and skips (exit 77).
#
#   run.sh OUTDIR PHOTO_SERVER [SOAK OPTION...] -- APP [ARG...]
# e.g. run.sh out build/debug/tests/tarvelo_photo_server --minutes 2 -- build/debug/tarvelo
#      run.sh out ... --seed 1234 -- build/debug/tarvelo        (the same run again)
#      run.sh out ... --minutes 10 -- wine build/windows/folder/tarvelo.exe
# Under Wine the app runs in a fresh prefix in OUTDIR, with Qt's messages sent to stderr (a
# Windows program's go to the debugger otherwise), and the file dialog is Windows' own.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
out="$(realpath -m "$1")" # absolute: Wine takes no relative prefix
server="$2"
shift 2
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/../lib/photo_hosts.sh"
pictures=$(stand_in_photos)
photo_hosts_enter "$out" "$out" "$server" "$@"
source "$here/../lib/x11.sh"
app_pid="" photo_server_pid=""
trap '[ -n "$photo_server_pid" ] && kill "$photo_server_pid" 2>/dev/null; x11_cleanup' EXIT
x11_start "$out/xvfb.log"
photo_server_start "$server" --mode faults --pictures "$pictures"

# What the file dialog may be answered with: good pictures, damaged ones, and one not there.
choose="$out/choose"
mkdir -p "$choose" "$out/home"
cp "$pictures/landscape-1.jpg" "$choose/buena.jpg"
cp "$pictures/square-1.png" "$choose/buena.png"
head -c 3000 "$pictures/landscape-2.jpg" >"$choose/rota.jpg"
: >"$choose/vacia.png"
echo "no es una foto" >"$choose/texto.jpg"
"$convert" -size 7000x5000 xc:'#3a7bd5' "$choose/enorme.png"

export QT_FATAL_WARNINGS=1
options=()
if printf '%s\n' "$@" | grep -qx wine; then
    # Wine's crypt32 trusts the roots in /etc/ssl/certs, the stand-in's among them here. Wine
    # hands no QT_ variable to Windows programs: Qt's messages are sent to stderr through the
    # prefix's user environment. Three lines are Wine's, not the app's: Wine 8 has neither
    # per-monitor DPI awareness v2 nor non-client DPI scaling, which Windows 10 has had since
    # 1703 and 1607, nor a device interface for a monitor, and Qt warns that it could not use
    # them; so warnings are not fatal there, and those lines are let through. So is the line
    # Wine's Schannel (over GnuTLS) prints itself when a photo host breaks off a TLS connection,
    # and Qt's warning that it cannot list Schannel's cipher suites (Wine's
    # BCryptEnumContextFunctions is a stub), and the line Wine's loader prints when Windows' file
    # dialog asks for the label of drive Z: (this machine's /), whose device it may not read.
    # Even an idle exe takes seconds to end under Wine after the close (Wine's own teardown), so
    # the exit may take 5 s there.
    source "$here/../lib/wine.sh"
    wine_prefix "$out/prefix"
    wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null 2>&1
    wineserver -w
    options=(--windows-paths --any-pid --close-limit 5
             --allow-stderr '^qt\.qpa\.window: QtWindows::DpiAwareness::PerMonitorVersion2 is not supported by current system\.$'
             --allow-stderr '^qt\.qpa\.screen: "Unable to open monitor interface to .*:" "Success\."$'
             --allow-stderr '^EnableNonClientDpiScaling\(\) failed for HWND .*\(Call not implemented\.\)$'
             --allow-stderr '^GnuTLS error: '
             --allow-stderr '^wine: Read access denied for device .*, FS volume label and serial are not available\.$'
             --allow-stderr '^qt\.tlsbackend\.schannel: Failed to enumerate ciphers$')
    trap '[ -n "$photo_server_pid" ] && kill "$photo_server_pid" 2>/dev/null; wine_stop; x11_cleanup' EXIT
fi
status=0
/usr/bin/python3 "$here/soak.py" --pictures "$choose" --home "$out/home" --out "$out" "${options[@]}" \
    "$@" || status=$?
echo "the stand-in photo hosts answered $(grep -vc listening "$out/requests.log" || true)" \
    "request(s); $(grep -c 'fault:' "$out/requests.log" || true) of the addresses asked for answer with a fault"
exit $status
