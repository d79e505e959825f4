# Sourced by the end-to-end scripts: a private Xvfb display and the helpers that read and drive
# it. Sets DISPLAY and XDG_RUNTIME_DIR, and stops the display (and $app_pid, if set) on exit.
convert=/usr/bin/convert

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

x11_start() { # x11_start LOGFILE
    local n
    display=""
    for n in $(seq 90 140); do
        if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
    done
    [ -n "$display" ] || { echo "no free X display"; exit 1; }
    Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >"$1" 2>&1 &
    xvfb=$!
    export DISPLAY="$display"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "Xvfb did not start"
    exit 1
}

app_pid=""
x11_cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$runtime"
}
trap x11_cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# The window of the app started as $app_pid, once it is mapped: its id in $window, its size
# in $WIDTH and $HEIGHT. (By its process: a busy X server may still list the window of an app
# that has just exited.)
wait_for_window() {
    window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Tarvelo$' | head -n1)
    [ -n "$window" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
}
pixel() { # pixel FILE X Y → hex colour
    "$convert" "$1" -format "%[hex:u.p{$2,$3}]" info: | cut -c1-6
}
# The vertical middle of the run of colour HEX in column X of FILE.
find_in_column() {
    local file="$1" x="$2" hex="$3"
    "$convert" "$file" -crop "1x100000+$x+0" +repage txt:- |
        awk -v want="#$hex" 'toupper($3) == toupper(want) { split($1, p, /[,:]/); y[n++] = p[2] }
                             END { if (n) print y[int(n / 2)]; }'
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.8; }
# Where "Comprar" is on the welcome screen in FILE: sets buy_x and buy_y.
find_buy_button() {
    buy_x=$((WIDTH / 2 - WIDTH * 5 / 200 - WIDTH * 20 / 100))
    buy_y=$(find_in_column "$1" "$buy_x" 212121)
}
