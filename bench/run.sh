#!/usr/bin/env bash
# Builds the benchmarks (release) and prints the tables: start-up as the median of interleaved
# runs (A B A B ...) against a bare Qt window; the in-process suite (pushes against a bare page
# switch, photographs, UI stalls, the grid at scale, idle cost, steady memory, network faults) as medians
# of five runs; the decoder helper against decoding in process.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
runs="${RUNS:-9}"
bash scripts/setup.sh bench >/dev/null
bin=build/bench/bench
source tests/lib/x11.sh
trap x11_cleanup EXIT
x11_start /dev/null
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
runtime="$x11_runtime"

source bench/lib/figures.sh
source bench/lib/startup.sh
interleave "$runs" "$runtime" "$bin/bench_bare_window" "$bin/bench_start"
strip -o "$runtime/tarvelo" build/bench/tarvelo
size_kb=$(($(stat -c %s "$runtime/tarvelo") / 1024))

# The in-process suite, five runs; each figure is the median over the runs.
for run in 1 2 3 4 5; do
    "$bin/bench_app" 2>/dev/null >"$runtime/app-$run" || { echo "bench_app failed"; exit 1; }
done
fig() { cat "$runtime"/app-* | awk -v k="$1" '$1 == k { print $2 }' | median; }

printf '| figure | bare Qt window | Tarvelo | ratio |\n|---|---|---|---|\n'
printf '| start to first painted frame (median of %s, ms) | %s | %s | %s× |\n' "$runs" "$bare_ms" "$app_ms" \
    "$(ratio "$app_ms" "$bare_ms")"
printf '| peak resident memory at that point (MiB) | %s | %s | %s× |\n' \
    "$(mib "$bare_kb")" "$(mib "$app_kb")" "$(ratio "$app_kb" "$bare_kb")"
printf '| stripped release binary (KiB) | | %s | |\n' "$size_kb"
base=$(fig push_baseline_ms)
for screen in catalog profile sell; do
    value=$(fig "push_${screen}_ms")
    printf '| push: click to first frame, %s (ms) | %.1f | %.1f | %s× |\n' "$screen" "$base" "$value" "$(ratio "$value" "$base")"
done
large=$(fig large_baseline_ms)
printf '| 4000 × 3000 window, catalog repaint with its photographs (ms) | %.1f | %.1f | %s× |\n' "$large" \
    "$(fig large_catalog_repaint_ms)" "$(ratio "$(fig large_catalog_repaint_ms)" "$large")"
printf '| 4000 × 3000 window, push to a profile (ms) | %.1f | %.1f | %s× |\n' "$large" \
    "$(fig large_push_profile_ms)" "$(ratio "$(fig large_push_profile_ms)" "$large")"
printf '\n| figure | value |\n|---|---|\n'
printf '| photographs, catalog: six 1260×750 JPEGs from request to painted (ms) | %.0f |\n' "$(fig photos_catalog_ms)"
printf '| photographs, profile: store photo + five 1280×1280 PNGs (ms) | %.0f |\n' "$(fig photos_profile_ms)"
printf '| requests on the first visit / on the second | %.0f / %.0f |\n' "$(fig photos_requests_first)" "$(fig photos_requests_second)"
printf '| store photographs ready in the first frame of the second visit | %.0f of 6 |\n' "$(fig photos_ready_first_frame_second)"
printf '| longest UI stall while the photographs download and decode (ms) | %.0f |\n' "$(fig photos_stall_ms)"
printf '| 24-megapixel picture chosen: shown after (ms) / longest UI stall (ms) | %.0f / %.0f |\n' \
    "$(fig picture24mp_shown_ms)" "$(fig picture24mp_stall_ms)"
for count in 10 1000 100000; do
    printf '| grid with %s entries: first frame / scrolling frame (ms) / memory (KiB) | %.1f / %.2f / %.0f |\n' "$count" \
        "$(fig "scale_${count}_first_ms")" "$(fig "scale_${count}_frame_ms")" "$(fig "scale_${count}_memory_kb")"
done
printf '| grid: 100,000 against 10, first frame / scrolling frame | %s× / %s× |\n' \
    "$(ratio "$(fig scale_100000_first_ms)" "$(fig scale_10_first_ms)")" \
    "$(ratio "$(fig scale_100000_frame_ms)" "$(fig scale_10_frame_ms)")"
printf '| QListView trial (icon mode, uniform sizes) against CardGridView, 100,000 entries: first frame / frame after a 10 px resize (ms) | %.1f / %.1f against %.1f / %.1f |\n' \
    "$(fig listview_100000_first_ms)" "$(fig listview_100000_resize_ms)" "$(fig cardgrid_100000_first_ms)" "$(fig cardgrid_100000_resize_ms)"
printf '| the same with 10 entries (ms) | %.1f / %.1f against %.1f / %.1f |\n' \
    "$(fig listview_10_first_ms)" "$(fig listview_10_resize_ms)" "$(fig cardgrid_10_first_ms)" "$(fig cardgrid_10_resize_ms)"
printf '| idle window, UI thread CPU (ms per s, median over nine heights across the scroll edge): bare window / catalog / profile | %.2f / %.2f / %.2f |\n' \
    "$(fig idle_baseline_cpu_ms_per_s)" "$(fig idle_catalog_cpu_ms_per_s)" "$(fig idle_profile_cpu_ms_per_s)"
printf '| idle window, repaints per second at any of those heights: catalog / profile | %.1f / %.1f |\n' \
    "$(fig idle_catalog_paints_per_s)" "$(fig idle_profile_paints_per_s)"
printf '| 500 push/pop cycles of each screen: memory growth (KiB), widgets, objects | %.0f, %+.0f, %+.0f |\n' \
    "$(fig steady_memory_growth_kb)" "$(fig steady_widgets_delta)" "$(fig steady_objects_delta)"
printf '\n| network fault (photograph served by a local server on its own thread) | longest UI stall (ms) | failure look shown within 3 s | resident memory growth (KiB) |\n|---|---|---|---|\n'
for fault in refused silent trickle announced_200mb unannounced_200mb reset redirect_loop \
    expired_certificate other_host_certificate json; do
    shown=$(fig "fault_${fault}_failure_shown")
    case "$shown" in 1) shown=yes ;; *) shown="not yet (still waiting, as it should)" ;; esac
    printf '| %s | %.0f | %s | %.0f |\n' "${fault//_/ }" "$(fig "fault_${fault}_stall_ms")" "$shown" \
        "$(fig "fault_${fault}_memory_kb")"
done

# The decoder helper against decoding in the app's process, three runs of 200 pictures each.
for run in 1 2 3; do
    QT_QPA_PLATFORM=offscreen "$bin/bench_decoder" 2>/dev/null >"$runtime/decoder-$run" ||
        { echo "bench_decoder failed"; exit 1; }
done
dfig() { cat "$runtime"/decoder-* | awk -v k="$1" '$1 == k { print $2 }' | median; }
printf '\n| photograph 1200 × 800 → 450 × 300 (median of 200, ms) | in the app'"'"'s process | in the confined helper | ratio |\n|---|---|---|---|\n'
for format in jpg webp png; do
    here=$(dfig "decode_${format}_in_process_ms") confined=$(dfig "decode_${format}_confined_ms")
    printf '| %s | %.2f | %.2f | %s× |\n' "$format" "$here" "$confined" "$(ratio "$confined" "$here")"
done
printf '| a helper'"'"'s start, spawn to ready (ms) | | %.1f | |\n' "$(dfig helper_start_ms)"
printf '| a helper'"'"'s resident memory after 600 pictures (MiB) | | %s | |\n' "$(mib "$(dfig helper_resident_kb)")"
