#!/usr/bin/env bash
# Builds the picture-decoding fuzzer (the fuzz preset: clang, libFuzzer, ASan, UBSan) and runs
# it for a bounded time on a small seed corpus of valid pictures made here, plus every input
# that once failed it (fuzz/regressions/, tried at the start of every run); then the fuzzer of
# the app's side of the decoder helper's protocol for a third of that time, with its own
# regressions (fuzz/reply-regressions/).
# Usage: fuzz/run.sh [SECONDS]
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
seconds="${1:-60}"
work=build/fuzz
mkdir -p "$work/corpus"
cmake --preset fuzz >/dev/null # the fuzz preset's build folder is $work
cmake --build --preset fuzz
fuzzer="$work/fuzz/tarvelo_image_fuzzer"

# Seeds: one small valid picture per format the app accepts.
convert=/usr/bin/convert
for format in jpg png gif bmp tif webp; do
    [ -s "$work/corpus/seed.$format" ] ||
        "$convert" -size 48x32 gradient:'#e0442f'-'#2f6fe0' "$work/corpus/seed.$format" 2>/dev/null || true
done
ls "$work/corpus" | sed 's/^/seed: /'

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
"$fuzzer" "$work/corpus" fuzz/regressions -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$work/" -print_final_stats=1 2>&1 | tail -n 25
# The app's side of the decoder helper's protocol, a third of that time: its input is small.
mkdir -p "$work/reply-corpus"
"$work/fuzz/tarvelo_reply_fuzzer" "$work/reply-corpus" fuzz/reply-regressions -max_total_time=$((seconds / 3 + 1)) \
    -timeout=10 -rss_limit_mb=2048 -max_len=4096 -artifact_prefix="$work/reply-" \
    -print_final_stats=1 2>&1 | tail -n 12
