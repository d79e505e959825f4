#!/usr/bin/env bash
# The end-to-end walk (run_e2e.sh) as a user with a network sees it: the photo hosts are a
# local stand-in serving real photographs, cropped and scaled here to the kinds and sizes of
# the real ones (1260 x 750 JPEG store photographs, 1280 x 1280 PNG product photographs). The
# photographs come from Debian's mate-backgrounds package (GPL-2+), unpacked, not installed,
# and kept in ~/.cache/tarvelo/stand-in-photos.
#   with_photo_hosts.sh OUTDIR APP PHOTO_SERVER
set -euo pipefail
out="$1"
app="$2"
server="$3"
here="$(cd "$(dirname "$0")" && pwd)"
pictures="${XDG_CACHE_HOME:-$HOME/.cache}/tarvelo/stand-in-photos"
work="" photo_server_pid=""
cleanup() {
    [ -n "$work" ] && rm -rf "$work"
    [ -n "$photo_server_pid" ] && kill "$photo_server_pid" 2>/dev/null
    return 0
}
trap cleanup EXIT

if [ -z "${TARVELO_IN_NAMESPACE:-}" ] && [ ! -f "$pictures/ready" ]; then
    # Outside the namespace: Debian's archive is reachable here only.
    source "$here/../../scripts/packages.sh"
    ensure_packages imagemagick
    work=$(mktemp -d)
    (cd "$work" && { apt-get download -qq mate-backgrounds 2>/dev/null ||
        { apt-get update -qq && apt-get download -qq mate-backgrounds; }; })
    dpkg-deb -x "$work"/mate-backgrounds_*.deb "$work/unpacked"
    nature="$work/unpacked/usr/share/backgrounds/mate/nature"
    rm -rf "$pictures"
    mkdir -p "$pictures"
    n=0
    for name in Garden GreenMeadow Wood Dune Storm RainDrops; do
        n=$((n + 1))
        /usr/bin/convert "$nature/$name.jpg" -resize '1260x750^' -gravity center -extent 1260x750 \
            -quality 85 "$pictures/landscape-$n.jpg"
    done
    n=0
    for name in LadyBird YellowFlower FreshFlower TwoWings Aqua; do
        n=$((n + 1))
        /usr/bin/convert "$nature/$name.jpg" -resize '1280x1280^' -gravity center -extent 1280x1280 \
            "$pictures/square-$n.png"
    done
    touch "$pictures/ready"
    rm -rf "$work" # before the namespace below replaces this process
    work=""
fi

source "$here/photo_hosts.sh"
photo_hosts_enter "$out" "$@"
photo_server_start "$server" --mode pictures --pictures "$pictures"
status=0
bash "$here/run_e2e.sh" "$out/walk" "$app" || status=$?
requests=$(grep -vc listening "$photo_hosts_dir/requests.log" || true)
echo "the stand-in photo hosts answered $requests request(s)"
[ "$requests" -ge 11 ] || { echo "FAIL: fewer requests than the eleven photographs"; status=1; }
exit $status
