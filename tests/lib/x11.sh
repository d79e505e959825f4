# Sourced by the end-to-end scripts: a private Xvfb display and the helpers that read and drive
# it. Defines functions and constants only; the caller owns its one cleanup and calls
# x11_cleanup from it:
#   source x11.sh; failures=0; trap x11_cleanup EXIT; x11_start LOG
convert=/usr/bin/convert
x11_e2e="$(cd "$(dirname "${BASH_SOURCE[0]}")/../e2e" && pwd)" # its Python helpers

# x11_start LOGFILE [WIDTHxHEIGHT]: starts Xvfb (a screen of 1600 x 1200 by default) on a
# display number it picks itself and waits until it answers; sets and exports DISPLAY and
# XDG_RUNTIME_DIR (a private 0700 folder, $x11_runtime).
x11_start() {
    local _
    x11_runtime=$(mktemp -d)
    chmod 700 "$x11_runtime"
    export XDG_RUNTIME_DIR="$x11_runtime"
    unset WAYLAND_DISPLAY QT_QPA_PLATFORM
    # Xvfb writes the display's number to the given descriptor once it accepts clients. By
    # default it resets itself whenever its last client leaves, and refuses whoever connects
    # meanwhile: an app started as a helper like xdotool exits would then die with "could not
    # connect to display". The display lives as long as the script, so it never resets.
    # It listens on its abstract socket only, which belongs to the network namespace it runs in,
    # not on /tmp/.X11-unix/X<n>: the walks among the photo hosts run in namespaces of their own,
    # each display there picks its number only among its namespace's, and a second display of
    # the same number elsewhere would replace that file, taking the Python helpers (which try
    # the file first) to another display than xdotool's.
    Xvfb -displayfd 5 -screen 0 "${2:-1600x1200}x24" -nolisten tcp -nolisten unix -noreset \
        5>"$x11_runtime/display" >"$1" 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do
        if [ -s "$x11_runtime/display" ]; then
            export DISPLAY=":$(head -n1 "$x11_runtime/display")"
            xdpyinfo >/dev/null 2>&1 && return 0
        fi
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    echo "Xvfb did not start:"
    cat "$1"
    return 1
}

# x11_cleanup: ends $app_pid (if set), the display and its runtime folder. Safe to call twice.
x11_cleanup() {
    [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    [ -n "${x11_runtime:-}" ] && rm -rf "$x11_runtime" || true
}

fail() { echo "FAIL: $*"; failures=$((${failures:-0} + 1)); }
pass() { echo "ok: $*"; }

# The window of the app started as $app_pid, once it is mapped: its id in $window, its size
# in $WIDTH and $HEIGHT. (By its process: a busy X server may still list the window of an app
# that has just exited.)
wait_for_window() {
    local _
    window=""
    for _ in $(seq 600); do
        # A window that goes between xdotool's listing and its question about it (Wine makes
        # and drops windows while a program starts) ends that search with an X error: ask again.
        window=$(timeout 5 xdotool search --onlyvisible --pid "$app_pid" --name '^Tarvelo$' \
            2>/dev/null | head -n1) || true
        [ -z "$window" ] || break
        sleep 0.1
    done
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
# differing A B: how many pixels differ between two pictures (999999 when they cannot be
# compared, as pictures of two sizes).
differing() {
    local n
    n=$(/usr/bin/compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1 || true)
    [[ "$n" =~ ^[0-9]+$ ]] && echo "$n" || echo 999999
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
# x11_other_window SIDE: the id of a window of $app_pid other than $window, shown, at least SIDE
# pixels each way (a dialog, not a tool tip), once there is one; fails after 20 s.
x11_other_window() {
    local candidate _
    for _ in $(seq 200); do
        for candidate in $(xdotool search --onlyvisible --pid "$app_pid" --class . 2>/dev/null); do
            [ "$candidate" != "$window" ] || continue
            eval "$(xdotool getwindowgeometry --shell "$candidate" | sed 's/^/OTHER_/')"
            [ "$OTHER_WIDTH" -ge "$1" ] && [ "$OTHER_HEIGHT" -ge "$1" ] && echo "$candidate" && return 0
        done
        sleep 0.1
    done
    return 1
}
# x11_wait_unmapped WINDOW [SECONDS]: returns once WINDOW is no longer shown; fails after
# SECONDS (20).
x11_wait_unmapped() {
    local _
    for _ in $(seq $((${2:-20} * 10))); do
        xwininfo -id "$1" 2>/dev/null | grep -q IsViewable || return 0
        sleep 0.1
    done
    return 1
}
# x11_sync: returns once the app has handled every event sent to $window so far (it answers
# the window manager's ping from its event loop); fails after 30 s.
x11_sync() { /usr/bin/python3 "$x11_e2e/ping_window.py" "$window" 30; }
# x11_settled FILE [WINDOW]: a grab of WINDOW ($window) into FILE once the app has handled its
# input and two grabs a quarter of a second apart are alike and not all black (a slide ends,
# photographs land, a window mapped but not yet drawn gets drawn). Alike: under 100 pixels
# differ, which a text caret's blink does (on a busy machine grabs come half a second apart or
# more, and every pair of them may straddle a blink). Fails, saying why, when the app does not
# answer or the window has not settled after 10 s; FILE then holds the last grab.
x11_settled() {
    local file="$1" target="${2:-$window}" previous _
    previous="$(dirname "$1")/settling-$$.png"
    if ! x11_sync; then
        import -window "$target" "$file"
        echo "$(basename "$file"): the app did not answer the window manager's ping within 30 s"
        return 1
    fi
    import -window "$target" "$previous"
    for _ in $(seq 40); do
        sleep 0.25
        import -window "$target" "$file"
        if [ "$(differing "$file" "$previous")" -lt 100 ] &&
            [ "$("$convert" "$file" -format '%[fx:maxima>0]' info:)" = 1 ]; then
            rm -f "$previous"
            return 0
        fi
        mv "$file" "$previous"
    done
    mv "$previous" "$file"
    echo "$(basename "$file"): the window was still changing (or all black) after 10 s"
    return 1
}
# x11_focus WINDOW: gives WINDOW the keyboard, as a window manager would, and waits until it
# has it; fails, saying so, when it has not within 10 s or the window is gone.
x11_focus() {
    timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null && return 0
    echo "window $1 did not get the keyboard focus (waited up to 10 s)"
    return 1
}

# x11_close_app SECONDS: closes $window as a window manager does when its close button is
# clicked (close_window.py) and waits up to SECONDS for $app_pid, a child of this shell, to
# end; then sets app_status to its exit status and clears app_pid. On a loaded machine the X
# server now and then never hands the app the message (its event log shows none arriving): as
# a user would, it closes again every 5 s while the window is still shown, and counts that in
# x11_close_resent. Fails, leaving the app running for the caller to look at, when it has not
# ended in time.
x11_close_app() {
    local tick
    app_status=""
    /usr/bin/python3 "$x11_e2e/close_window.py" "$window"
    for tick in $(seq $(($1 * 10))); do
        kill -0 "$app_pid" 2>/dev/null || break
        if [ $((tick % 50)) -eq 0 ] && xwininfo -id "$window" 2>/dev/null | grep -q IsViewable; then
            x11_close_resent=$((${x11_close_resent:-0} + 1))
            /usr/bin/python3 "$x11_e2e/close_window.py" "$window" 2>/dev/null || true
        fi
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && return 1
    app_status=0
    wait "$app_pid" || app_status=$?
    app_pid=""
}

# Where "Comprar" is on the welcome screen in FILE: sets buy_x and buy_y.
find_buy_button() {
    buy_x=$((WIDTH / 2 - WIDTH * 5 / 200 - WIDTH * 20 / 100))
    buy_y=$(find_in_column "$1" "$buy_x" 212121)
}
