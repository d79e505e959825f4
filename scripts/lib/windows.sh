# Sourced by the scripts that build for Windows (from the project's root). Defines functions only.

# windows_configure [CMAKE_ARG...]: gets the Windows toolchain (scripts/windows/toolchain.sh,
# built once), exports its prefix as TARVELO_WINDOWS_QT and configures the windows preset with
# it; a build folder made against another toolchain starts again from a fresh cache.
windows_configure() {
    local cached fresh=()
    TARVELO_WINDOWS_QT="$(bash scripts/windows/toolchain.sh)"
    export TARVELO_WINDOWS_QT
    cached=$(sed -n 's/^TARVELO_WINDOWS_QT:[A-Z]*=//p' build/windows/CMakeCache.txt 2>/dev/null || true)
    [ -z "$cached" ] || [ "$cached" = "$TARVELO_WINDOWS_QT" ] || fresh=(--fresh)
    cmake --preset windows "${fresh[@]}" "$@" >/dev/null
}

# windows_source_dir MANIFEST PACKAGE: where scripts/windows/sources.py unpacked PACKAGE, as its
# MANIFEST records it.
windows_source_dir() {
    python3 -c 'import json, sys
print(next(p["source_dir"] for p in json.load(open(sys.argv[1])) if p["package"] == sys.argv[2]))' \
        "$1" "$2"
}
