#!/usr/bin/env bash
# Photographs on a busy computer: "Comprar" to the first photograph on screen, in the real app
# under Xvfb with the stand-in photo hosts (tests/lib/photo_hosts.sh), while no other process,
# one per core and two per core keep the machine's cores busy (each a shell loop, as an
# ordinary busy program; on two cores: 0, 2 and 4). Runs interleaved (idle, one per core, two
# per core, idle, ...); prints the medians and their ratio to idle.
#   photos_under_load.sh [linux|windows]     (windows: build/windows/folder/tarvelo.exe under Wine)
# Needs root (a private network namespace).
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
platform="${1:-linux}"
runs="${RUNS:-5}"
out="$PWD/build/bench-load-$platform"
busy_pids=()
source bench/lib/figures.sh
source bench/lib/among_photo_hosts.sh
cleanup() {
    [ ${#busy_pids[@]} -gt 0 ] && kill "${busy_pids[@]}" 2>/dev/null
    photo_bench_cleanup
}
trap cleanup EXIT
case "$platform" in
linux) app=("${TARVELO_BENCH_APP:-$root/build/bench/tarvelo}") ;; # another build, to compare
windows) app=(wine "$root/build/windows/folder/tarvelo.exe") ;;
*) echo "unknown platform: $platform" >&2; exit 2 ;;
esac
photo_bench_enter "$platform" "$out" 1600x1200 "$@"

busy() { # busy N: N processes that never sleep
    local _
    for _ in $(seq "$1"); do
        bash -c 'while :; do :; done' &
        busy_pids+=($!)
    done
}
cores=$(nproc)
loads=(0 "$cores" $((2 * cores)))
for run in $(seq "$runs"); do
    for load in "${loads[@]}"; do
        busy "$load"
        ms=$(bench/first_photo.py "${app[@]}") || true
        if [ ${#busy_pids[@]} -gt 0 ]; then
            kill "${busy_pids[@]}" 2>/dev/null
            wait "${busy_pids[@]}" 2>/dev/null || true
            busy_pids=()
        fi
        echo "$ms" >>"$out/load-$load"
        echo "run $run, $load busy: $ms ms" >&2
    done
done

# The median of a load's times; "timeout" when none of its runs saw a photograph.
load_median() { if grep -qv timeout "$1"; then grep -v timeout "$1" | median; else echo timeout; fi; }
idle=$(load_median "$out/load-0")
printf '| "Comprar" to the first photograph on screen, %s, %s cores (median of %s, ms) | idle | %s busy processes | %s busy processes |\n|---|---|---|---|\n' \
    "$platform" "$cores" "$runs" "${loads[1]}" "${loads[2]}"
row="| time |"
ratios="| against idle |"
for load in "${loads[@]}"; do
    value=$(load_median "$out/load-$load")
    row="$row $value |"
    ratios="$ratios $(awk -v a="$value" -v b="$idle" 'BEGIN { if (a + 0 > 0 && b + 0 > 0) printf "%.2f×", a / b; else print "-" }') |"
done
echo "$row"
echo "$ratios"
