#!/usr/bin/env bash
# The accessibility walk: the real binary under Xvfb, read and driven over AT-SPI from outside
# the process by tests/e2e/accessibility_walk.py, the way a screen reader does. Starts its own
# session bus and accessibility bus, and turns accessibility on there as a screen reader does.
#   accessibility.sh OUTDIR APP
# (scripts/setup.sh installs what it needs: at-spi2-core, python3-pyatspi, dbus-x11.)
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
out="$1"
app="$2"
here="$(cd "$(dirname "$0")" && pwd)"
rm -rf "$out"
mkdir -p "$out"
source "$here/../lib/x11.sh"
app_pid=""
# The session bus below ends with the display.
cleanup() {
    [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
    x11_cleanup
    return 0
}
trap cleanup EXIT
x11_start "$out/xvfb.log"

# A private session bus.
eval "$(dbus-launch --sh-syntax)"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$out/at-spi.log" 2>&1 &
for _ in $(seq 50); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
    sleep 0.1
done
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:true >/dev/null

# A picture for the form to show, with a name to listen for.
photo="$out/zapatos rojos.png"
"$convert" -size 600x400 gradient:'#e0442f'-'#2f6fe0' "$photo"

"$app" >"$out/app.log" 2>&1 &
app_pid=$!
wait_for_window || { echo "FAIL: no window"; exit 1; }
status=0
/usr/bin/python3 "$here/accessibility_walk.py" "$app_pid" "$photo" "$window" || status=1
import -window "$window" "$out/last.png" || true
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""
if grep -v '^$' "$out/app.log" >/dev/null; then
    echo "FAIL: the app printed:"
    cat "$out/app.log"
    status=1
fi
exit $status
