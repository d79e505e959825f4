#!/usr/bin/env bash
# Memory at rest over rounds of window sizes (bench_size_rounds), among the stand-in photo hosts
# (tests/lib/photo_hosts.sh): the same sizes every round, then new sizes every round, one
# process each, side by side in the table. Growth is the least-squares slope of resident memory
# from the fourth round on (the first rounds fill the caches).
#   size_rounds.sh [linux|windows] [ROUNDS] [SIZES_PER_ROUND]
#   (linux: the bench build; windows: the Windows build under Wine, after scripts/windows.sh.)
#   Needs root.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
platform="${1:-linux}"
rounds="${2:-15}"
per_round="${3:-30}"
out="$PWD/build/bench-size-rounds-$platform"
source bench/lib/figures.sh
source bench/lib/among_photo_hosts.sh
trap photo_bench_cleanup EXIT
case "$platform" in
linux) app=("$root/build/bench/bench/bench_size_rounds") ;;
windows)
    app=(wine "$root/build/windows/bench_size_rounds.exe") # MinGW puts every exe at the top
    if [ -z "${TARVELO_IN_NAMESPACE:-}" ]; then
        source scripts/lib/windows.sh
        windows_configure -DTARVELO_BUILD_BENCH=ON
        cmake --build --preset windows --target bench_size_rounds >/dev/null
    fi
    export WINEPATH="Z:$TARVELO_WINDOWS_QT/bin" # Qt's DLLs
    ;;
*) echo "unknown platform: $platform" >&2; exit 2 ;;
esac
# A screen that holds the largest window (Wine keeps a window within the screen).
photo_bench_enter "$platform" "$out" 4200x3200 "$@"

for sizes in same new; do
    echo "$sizes sizes: $rounds rounds of $per_round" >&2
    # Wine's Schannel prints a GnuTLS line for connections it ends; only the figures count.
    "${app[@]}" "$rounds" "$per_round" "$sizes" 2>"$out/$sizes.err" | tee "$out/$sizes" >&2
done

slope() { # MiB per 10 rounds, least squares over rounds 3 and on
    awk '$1 >= 3 { n++; x += $1; y += $2; xx += $1 * $1; xy += $1 * $2 }
         END { if (n > 1) printf "%.2f", (n * xy - x * y) / (n * xx - x * x) * 10 / 1024; else print "-" }' "$1"
}
printf '| %s, %s rounds of %s sizes | resident after round 1 / 3 / last (MiB) | growth per 10 rounds (MiB) |\n|---|---|---|\n' \
    "$platform" "$rounds" "$per_round"
for sizes in same new; do
    printf '| %s sizes each round | %s / %s / %s | %s |\n' "$sizes" \
        "$(mib "$(awk '$1 == 0 { print $2 }' "$out/$sizes")")" \
        "$(mib "$(awk '$1 == 2 { print $2 }' "$out/$sizes")")" \
        "$(mib "$(tail -n1 "$out/$sizes" | cut -d' ' -f2)")" "$(slope "$out/$sizes")"
done
