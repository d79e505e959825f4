# Sourced by the scripts that run the real binary against stand-in photo hosts, without telling
# the app: the rest of the calling script runs in a private network and mount namespace in which
# the photo hosts' names lead to 127.0.0.1, where a stand-in answers with a certificate that is
# the one root trusted inside that namespace only: the photo CDN of photo_cdn.sh (nginx, as the
# real hosts behave) for the photographs, tarvelo_photo_server for the ways hosts fail. Needs
# root. Defines functions and one constant, the folder of the screens' sources.
source "$(dirname "${BASH_SOURCE[0]}")/photo_cdn.sh"
source "$(dirname "${BASH_SOURCE[0]}")/wine.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/cache.sh"
photo_hosts_app="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../src/app" && pwd)"

# photo_host_names: the hosts that the screens' photograph addresses name, once each.
photo_host_names() {
    grep -ohE 'https://[A-Za-z0-9.-]+' "$photo_hosts_app"/*.cpp | cut -c9- | sort -u
}

# stand_in_photos_make: the set-up's part (scripts/setup.sh): makes, once, the photographs the
# stand-in serves, kept in the cache between runs: real photographs cropped and scaled to the
# kinds and sizes of the real ones (1260 x 750 JPEG store photographs, 1280 x 1280 PNG product
# photographs), from Debian's mate-backgrounds package (GPL-2+), unpacked, not installed, and
# each again as WebP and AVIF.
stand_in_photos_make() {
    local pictures work n name nature
    pictures=$(tarvelo_cache stand-in-photos)
    [ ! -f "$pictures/ready" ] || return 0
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
    photo_cdn_formats "$pictures"
    touch "$pictures/ready"
    rm -rf "$work"
}

# stand_in_photos: prints the folder of the photographs the stand-in serves, or fails when the
# set-up has not made them.
stand_in_photos() {
    local pictures
    pictures=$(tarvelo_cache stand-in-photos)
    if [ ! -f "$pictures/ready" ]; then
        echo "FAIL: no stand-in photographs in $pictures (scripts/setup.sh debug makes them)" >&2
        return 1
    fi
    echo "$pictures"
}

# photo_hosts_enter OUTDIR "$@": the first time, empties OUTDIR and runs the calling script
# again inside a new namespace (this call does not return); inside, sets the namespace up.
# Without root there is no namespace: it says so and ends the script with status 77, which
# CTest counts as skipped.
photo_hosts_enter() {
    local dir="$1"
    shift
    if [ "$(id -u)" != 0 ]; then
        echo "SKIP: needs root (a private network namespace for the stand-in photo hosts)"
        exit 77
    fi
    if [ -z "${TARVELO_IN_NAMESPACE:-}" ]; then
        rm -rf "$dir"
        mkdir -p "$dir"
        exec env TARVELO_IN_NAMESPACE=1 unshare --net --mount "$0" "$@"
    fi
    local hosts
    hosts=$(photo_host_names)
    ip link set lo up
    echo "127.0.0.1 localhost" $hosts >"$dir/hosts"
    mount --bind "$dir/hosts" /etc/hosts
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -keyout "$dir/key.pem" -out "$dir/cert.pem" -subj /CN=tarvelo-photo-hosts \
        -addext "subjectAltName=$(echo $hosts | sed 's/^/DNS:/; s/ /,DNS:/g')" 2>/dev/null
    mount -t tmpfs none /etc/ssl/certs
    cp "$dir/cert.pem" "/etc/ssl/certs/$(openssl x509 -hash -noout -in "$dir/cert.pem").0"
    # A Windows program's sockets are made by its Wine server, in the server's network namespace.
    # One still running outside (a server outlives its last program by a few seconds) would
    # take the program's connections to the outside's 127.0.0.1: it ends here, and the program
    # starts its own, inside.
    wine_stop
    photo_hosts_dir="$dir"
}

# photo_server_start SERVER ARG...: the stand-in on port 443, its requests logged (one path a
# line) in $photo_hosts_dir/requests.log; sets photo_server_pid.
photo_server_start() {
    local server="$1"
    shift
    "$server" --port 443 --cert "$photo_hosts_dir/cert.pem" --key "$photo_hosts_dir/key.pem" "$@" \
        >"$photo_hosts_dir/requests.log" 2>&1 &
    photo_server_pid=$!
    for _ in $(seq 100); do grep -q listening "$photo_hosts_dir/requests.log" && return 0; sleep 0.1; done
    echo "the photo server did not start"
    cat "$photo_hosts_dir/requests.log"
    exit 1
}

# photo_cdn_hosts_start PICTURES: the photo CDN of photo_cdn.sh on port 443, serving PICTURES
# (stand_in_photos's folder); its log of requests is $photo_hosts_dir/cdn/access.log (one line
# a request: protocol, status, type served, address). Sets photo_cdn_pid.
photo_cdn_hosts_start() {
    photo_cdn_start "$photo_hosts_dir/cdn" 443 "$photo_hosts_dir/cert.pem" "$photo_hosts_dir/key.pem" "$1"
}
