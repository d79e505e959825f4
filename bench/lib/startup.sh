# Sourced by bench/run.sh and bench/windows.sh (after bench/lib/figures.sh): start-up measured
# side by side. Defines functions only.

# measure COMMAND...: prints "milliseconds peak_kb" for one run to its first painted frame.
measure() {
    local start end kb
    start=$(date +%s%N)
    kb=$("$@" 2>/dev/null | tr -d '\r' | awk '/peak_rss_kb/ { print $2 }')
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000)) $kb"
}

# interleave RUNS DIR BARE APP [RUNNER...]: warms both, then runs BARE and APP in turn RUNS
# times (A B A B ...); sets bare_ms, app_ms, bare_kb and app_kb to the medians.
interleave() {
    local runs="$1" dir="$2" bare="$3" app="$4"
    shift 4
    "$@" "$bare" >/dev/null 2>&1 || true
    "$@" "$app" >/dev/null 2>&1 || true
    : >"$dir/bare"
    : >"$dir/app"
    for _ in $(seq "$runs"); do
        measure "$@" "$bare" >>"$dir/bare"
        measure "$@" "$app" >>"$dir/app"
    done
    bare_ms=$(cut -d' ' -f1 "$dir/bare" | median); app_ms=$(cut -d' ' -f1 "$dir/app" | median)
    bare_kb=$(cut -d' ' -f2 "$dir/bare" | median); app_kb=$(cut -d' ' -f2 "$dir/app" | median)
}
