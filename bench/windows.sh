#!/usr/bin/env bash
# The Windows build's figures, under Wine on this machine: the size of tarvelo.exe, and start
# to first painted frame and peak memory (working set) against a bare static Qt window built
# with the same Qt, as medians of interleaved runs (A B A B ...). Wine's own start-up is in
# both sides of each ratio.  Run after scripts/windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${RUNS:-9}"
TARVELO_WINDOWS_QT="$(bash scripts/windows-qt.sh)"
export TARVELO_WINDOWS_QT
cmake --preset windows -DTARVELO_BUILD_BENCH=ON >/dev/null
cmake --build --preset windows --target bench_bare_window bench_start >/dev/null
bin=build/windows # (MinGW builds put every exe at the top)

source tests/e2e/x11.sh
trap 'wineserver -k 2>/dev/null || true; x11_cleanup' EXIT
x11_start /dev/null
export WINEDEBUG=-all WINEPREFIX="$x11_runtime/prefix"
wineboot -i >/dev/null 2>&1
wineserver -w

source bench/startup.sh
interleave "$runs" "$x11_runtime" "$bin/bench_bare_window.exe" "$bin/bench_start.exe" wine
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

printf '| figure (Windows build, under Wine) | bare static Qt window | Tarvelo | ratio |\n|---|---|---|---|\n'
printf '| start to first painted frame (median of %s, ms) | %s | %s | %s× |\n' "$runs" "$bare_ms" "$app_ms" "$(ratio "$app_ms" "$bare_ms")"
printf '| peak working set at that point (MiB) | %s | %s | %s× |\n' "$(mib "$bare_kb")" "$(mib "$app_kb")" "$(ratio "$app_kb" "$bare_kb")"
printf '| stripped exe (MiB) | %s | %s | %s× |\n' \
    "$(mib $(($(stat -c %s "$bin/bench_bare_window.exe") / 1024)))" \
    "$(mib $(($(stat -c %s build/windows/tarvelo.exe) / 1024)))" \
    "$(ratio "$(stat -c %s build/windows/tarvelo.exe)" "$(stat -c %s "$bin/bench_bare_window.exe")")"
