#!/usr/bin/env bash
# Closes the real Tarvelo window while the catalog's photographs are still downloading, RUNS
# times, and checks that every run ends cleanly: exit status 0 and nothing printed (no
# sanitizer report, no Qt warning, which QT_FATAL_WARNINGS also turns into a failed exit).
#
# The app is not told about any test: it runs in a private network and mount namespace in
# which the photo hosts' names lead to 127.0.0.1, where a stand-in server (MODE: trickle, a
# byte at a time; silent, never answers) holds a certificate trusted inside that namespace only.
#
#   close_during_download.sh APP PHOTO_SERVER MODE RUNS OUTDIR
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
app="$1"
server="$2"
mode="$3"
runs="$4"
out="$5"
here="$(cd "$(dirname "$0")" && pwd)"

source "$here/../lib/photo_hosts.sh"
photo_hosts_enter "$out" "$@"
source "$here/../lib/x11.sh"
failures=0
app_pid="" photo_server_pid=""
trap '[ -n "$photo_server_pid" ] && kill "$photo_server_pid" 2>/dev/null; x11_cleanup' EXIT
x11_start "$out/xvfb.log"
photo_server_start "$server" --mode "$mode"

export QT_FATAL_WARNINGS=1
for run in $(seq "$runs"); do
    log="$out/app-$run.log"
    before=$(wc -l <"$out/requests.log") failed_before=$failures
    # A run of its own folder, where the system leaves a core file should the app crash.
    mkdir -p "$out/run-$run"
    (cd "$out/run-$run" && { ulimit -c unlimited 2>/dev/null || true; } && exec "$app") >"$log" 2>&1 &
    app_pid=$!
    if ! wait_for_window; then
        fail "run $run: no window"
        break
    fi
    xdotool windowactivate "$window" 2>/dev/null || true
    if [ -z "${buy_y:-}" ]; then
        x11_settled "$out/welcome.png" || fail "run $run: the window never settled"
        find_buy_button "$out/welcome.png"
        [ -n "$buy_y" ] || { fail "no Comprar button"; break; }
    fi
    xdotool mousemove --window "$window" "$buy_x" "$buy_y" click 1
    # Close once the downloads are under way, at a moment that differs from run to run.
    for _ in $(seq 200); do [ "$(wc -l <"$out/requests.log")" -gt "$before" ] && break; sleep 0.05; done
    [ "$(wc -l <"$out/requests.log")" -gt "$before" ] || fail "run $run: no photo was requested"
    sleep "0.$((RANDOM % 5))"
    if x11_close_app 30; then
        status=$app_status
    else
        fail "run $run: still running 30 s after its window was closed"
        command -v gdb >/dev/null &&
            gdb -p "$app_pid" -batch -ex "thread apply all bt" 2>/dev/null | grep -E '^(#|Thread)' >"$out/hung-$run.txt"
        kill -9 "$app_pid"
        status=0
        wait "$app_pid" || status=$?
        app_pid=""
    fi
    if [ "$status" -ne 0 ] || [ -s "$log" ]; then
        fail "run $run: exit status $status"
        sed 's/^/    /' "$log" | head -40
        core=$(find "$out/run-$run" -maxdepth 1 -name 'core*' | head -n1)
        if [ -n "$core" ] && command -v gdb >/dev/null; then
            echo "    where each thread was:"
            gdb -batch -ex "thread apply all bt 40" "$app" "$core" 2>/dev/null |
                grep -E '^(#|Thread)' | sed 's/^/    /' | head -150
        fi
    fi
    [ "$failures" -gt "$failed_before" ] || rm -rf "$out/run-$run" # kept only where it failed
done

echo "$runs runs with a $mode photo server: $failures failed check(s); close resent ${x11_close_resent:-0} time(s)"
[ "$failures" -eq 0 ]
