#!/usr/bin/env bash
# A long run of seeded random input into the real app (tests/soak/), with its figures: actions
# per minute, memory at the start, after the warm-up and at the end, growth per 10 minutes
# after the warm-up, the longest time the window did not answer the window manager's ping.
#   soak.sh [linux|windows] [MINUTES] [SOAK OPTION...]
#   (linux: the release build; windows: build/windows/folder/tarvelo.exe under Wine.) Needs root.
# The app runs with its own photograph caches (48 MiB as downloaded, 128 MiB decoded): random
# input takes most of an hour to fill them, so in a shorter run the growth after the warm-up is
# partly the caches filling, not only what a leak would add.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
platform="${1:-linux}"
minutes="${2:-30}"
shift $(($# > 2 ? 2 : $#))
bash scripts/setup.sh bench >/dev/null
case "$platform" in
linux) app=(build/bench/tarvelo) ;;
windows) app=(wine build/windows/folder/tarvelo.exe) ;;
*) echo "unknown platform: $platform" >&2; exit 2 ;;
esac
out="build/bench-soak-$platform"
bash tests/soak/run.sh "$out" build/bench/tests/tarvelo_photo_server --minutes "$minutes" "$@" \
    -- "${app[@]}" | tee "$out.log"
