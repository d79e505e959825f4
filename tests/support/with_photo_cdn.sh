#!/usr/bin/env bash
# Runs COMMAND with a stand-in photo CDN (photo_cdn.sh: Debian's nginx, which picks each
# picture's format from Accept and offers HTTP/2) on a free local port, its certificate made
# for 127.0.0.1 here: TARVELO_PHOTO_CDN names the port, TARVELO_PHOTO_CDN_DIR the folder with
# its certificate (cert.pem) and its log of requests (access.log). The suites' photographs from
# a real web server run against it.
#   with_photo_cdn.sh COMMAND [ARG...]
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../lib/photo_cdn.sh"
dir=$(mktemp -d)
photo_cdn_pid=""
trap '[ -z "$photo_cdn_pid" ] || kill "$photo_cdn_pid" 2>/dev/null; rm -rf "$dir"' EXIT
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -keyout "$dir/key.pem" -out "$dir/cert.pem" -subj /CN=tarvelo-photo-cdn \
    -addext "subjectAltName=IP:127.0.0.1" 2>/dev/null
mkdir "$dir/pictures"
# A blue picture of each kind, as the suites' own fixtures are.
/usr/bin/convert -size 1260x750 gradient:'#3a7bd5'-'#13294a' -quality 85 "$dir/pictures/landscape-1.jpg"
/usr/bin/convert -size 1280x1280 gradient:'#3a7bd5'-'#13294a' "$dir/pictures/square-1.png"
photo_cdn_formats "$dir/pictures"
# A port free a moment ago may be taken before nginx binds it: then another.
for attempt in 1 2 3; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    photo_cdn_start "$dir" "$port" "$dir/cert.pem" "$dir/key.pem" "$dir/pictures" && break
    [ "$attempt" -lt 3 ] || exit 1
done
TARVELO_PHOTO_CDN="$port" TARVELO_PHOTO_CDN_DIR="$dir" "$@"
