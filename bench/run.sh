#!/usr/bin/env bash
# Builds the benchmarks (release) and prints the start-up table: each figure is the median of
# interleaved runs (A B A B ...) against the bare Qt window measured in the same session.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${RUNS:-9}"
bash scripts/setup.sh bench >/dev/null
bin=build/bench/bench
runtime=$(mktemp -d); chmod 700 "$runtime"; export XDG_RUNTIME_DIR="$runtime"
display=":$((130 + RANDOM % 50))"
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$runtime"' EXIT
export DISPLAY="$display" QT_QPA_PLATFORM=xcb
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

measure() { # prints "milliseconds peak_kb"
    local start end rss
    start=$(date +%s%N)
    rss=$("$1" | awk '/peak_rss_kb/ { print $2 }')
    end=$(date +%s%N)
    echo "$(((end - start) / 1000000)) $rss"
}
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

"$bin/bench_bare_window" >/dev/null; "$bin/bench_start" >/dev/null # warm the file cache
: >"$runtime/bare"; : >"$runtime/app"
for _ in $(seq "$runs"); do
    measure "$bin/bench_bare_window" >>"$runtime/bare"
    measure "$bin/bench_start" >>"$runtime/app"
done
bare_ms=$(cut -d' ' -f1 "$runtime/bare" | median); app_ms=$(cut -d' ' -f1 "$runtime/app" | median)
bare_kb=$(cut -d' ' -f2 "$runtime/bare" | median); app_kb=$(cut -d' ' -f2 "$runtime/app" | median)
strip -o "$runtime/tarvelo" build/bench/tarvelo
size_kb=$(($(stat -c %s "$runtime/tarvelo") / 1024))

printf '| figure | bare Qt window | Tarvelo | ratio |\n|---|---|---|---|\n'
printf '| start to first painted frame (median of %s, ms) | %s | %s | %s× |\n' "$runs" "$bare_ms" "$app_ms" \
    "$(awk -v a="$app_ms" -v b="$bare_ms" 'BEGIN { printf "%.2f", a / b }')"
printf '| peak resident memory at that point (MiB) | %.1f | %.1f | %s× |\n' \
    "$(awk -v k="$bare_kb" 'BEGIN { print k / 1024 }')" "$(awk -v k="$app_kb" 'BEGIN { print k / 1024 }')" \
    "$(awk -v a="$app_kb" -v b="$bare_kb" 'BEGIN { printf "%.2f", a / b }')"
printf '| stripped release binary (KiB) | | %s | |\n' "$size_kb"
