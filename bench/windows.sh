#!/usr/bin/env bash
# The Windows build's figures, under Wine on this machine: start to first painted frame and
# peak memory (working set) against a bare Qt window built with the same Qt, as medians of
# interleaved runs (A B A B ...), both loading Qt's DLLs from the toolchain; and the size of
# the package (the zip, and its folder unpacked) against the bare window's folder (its exe, the
# DLLs it imports and Qt's Windows platform plugin). Wine's own start-up is in both sides of
# each ratio.
#   bench/windows.sh        (after scripts/windows.sh package; RUNS=9 by default)
#   bench/windows.sh -h     this text
set -euo pipefail
source "$(dirname "$0")/../scripts/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
runs="${RUNS:-9}"
source scripts/lib/windows.sh
windows_configure -DTARVELO_BUILD_BENCH=ON
cmake --build --preset windows --target bench_bare_window bench_start >/dev/null
bin=build/windows # (MinGW builds put every exe at the top)
zip=$(ls build/windows/Tarvelo-*-win64.zip)

source tests/lib/x11.sh
source tests/lib/wine.sh
trap 'wine_stop; x11_cleanup' EXIT
x11_start /dev/null
wine_prefix "$x11_runtime/prefix"
export WINEPATH="Z:$TARVELO_WINDOWS_QT/bin" # Qt's DLLs, for both programs

source bench/lib/figures.sh
source bench/lib/startup.sh
interleave "$runs" "$x11_runtime" "$bin/bench_bare_window.exe" "$bin/bench_start.exe" wine

# Bytes of the bare window's folder: what a package of it would hold, stripped as the app's is.
bare_bytes=$(python3 - "$bin/bench_bare_window.exe" "$TARVELO_WINDOWS_QT" <<'EOF'
import os, subprocess, sys, tempfile
sys.path.insert(0, "tests/windows")
from check_package import imports
exe, qt = sys.argv[1:]
files, todo = set(), [exe, os.path.join(qt, "plugins/platforms/qwindows.dll")]
while todo:
    path = todo.pop()
    if path not in files:
        files.add(path)
        todo += [os.path.join(qt, "bin", d) for d in imports(path)
                 if os.path.exists(os.path.join(qt, "bin", d))]
def stripped(path):
    with tempfile.TemporaryDirectory() as work:
        out = os.path.join(work, "stripped")
        subprocess.run(["x86_64-w64-mingw32-strip", "--strip-unneeded", "-o", out, path], check=True)
        return os.path.getsize(out)
print(sum(stripped(f) for f in files))
EOF
)
unpacked=$(mktemp -d)
unzip -q "$zip" -d "$unpacked"
app_bytes=$(find "$unpacked" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
rm -rf "$unpacked"

printf '| figure (Windows build, under Wine) | bare Qt window | Tarvelo | ratio |\n|---|---|---|---|\n'
printf '| start to first painted frame (median of %s, ms) | %s | %s | %s× |\n' "$runs" "$bare_ms" "$app_ms" "$(ratio "$app_ms" "$bare_ms")"
printf '| peak working set at that point (MiB) | %s | %s | %s× |\n' "$(mib "$bare_kb")" "$(mib "$app_kb")" "$(ratio "$app_kb" "$bare_kb")"
printf '| folder (MiB) | %s | %s | %s× |\n' "$(mib $((bare_bytes / 1024)))" \
    "$(mib $((app_bytes / 1024)))" "$(ratio "$app_bytes" "$bare_bytes")"
printf '| zip (MiB) | - | %s | - |\n' "$(mib $(($(stat -c %s "$zip") / 1024)))"
