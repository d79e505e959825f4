# Sourced, from the project's root, by the benchmarks that run an app among the stand-in photo
# hosts (tests/lib/photo_hosts.sh), on Linux or under Wine. Defines functions, and root (the
# project's folder); the caller's cleanup calls photo_bench_cleanup.
#   source bench/lib/among_photo_hosts.sh; trap photo_bench_cleanup EXIT
#   photo_bench_enter PLATFORM OUTDIR SCREEN "$@"
root=$PWD
source tests/lib/x11.sh
source tests/lib/photo_hosts.sh
source tests/lib/wine.sh
photo_cdn_pid=""

# photo_bench_enter PLATFORM OUTDIR SCREEN "$@": the first time, builds the bench preset and the
# stand-in's photographs, then runs the calling script again inside the namespace (this call
# does not return); inside, starts a display of SCREEN (WIDTHxHEIGHT), a Wine prefix for
# windows, and the photo hosts' stand-in.
photo_bench_enter() {
    local platform="$1" out="$2" screen="$3" pictures
    shift 3
    # The build and the stand-in's photographs, outside the namespace, where Debian's archive
    # is reachable.
    [ -n "${TARVELO_IN_NAMESPACE:-}" ] || bash scripts/setup.sh bench >/dev/null
    photo_hosts_enter "$out" "$@"
    x11_start "$out/xvfb.log" "$screen"
    export LC_ALL=C.UTF-8
    if [ "$platform" = windows ]; then
        # Wine's crypt32 trusts the roots in /etc/ssl/certs, the stand-in's among them here.
        wine_prefix "$x11_runtime/prefix"
    fi
    pictures=$(stand_in_photos)
    photo_cdn_hosts_start "$pictures"
}

photo_bench_cleanup() {
    [ -n "$photo_cdn_pid" ] && kill "$photo_cdn_pid" 2>/dev/null
    wine_stop
    x11_cleanup
    return 0
}
