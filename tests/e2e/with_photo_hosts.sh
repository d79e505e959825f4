#!/usr/bin/env bash
# The end-to-end walk (run_e2e.sh) as a user with a network sees it: the photo hosts are a
# stand-in that behaves as the real ones do (photo_cdn.sh: nginx, which offers HTTP/2 and picks
# each picture's format from the request's Accept header), serving real photographs
# (stand_in_photos in photo_hosts.sh). After the walk, the photographs on the catalog and on a
# profile must be the ones served, pixel for pixel at a small scale (not just "not the
# placeholder"); every address must have been asked for once only (the catalog's second visit
# shows what it has); the protocol and the formats the app got are printed.
#   with_photo_hosts.sh OUTDIR APP [ARG...]
#   e.g. with_photo_hosts.sh out build/debug/tarvelo
#        with_photo_hosts.sh out wine build/windows/folder/tarvelo.exe
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
out="$1"
shift
app=("$@")
here="$(cd "$(dirname "$0")" && pwd)"
photo_cdn_pid=""
cleanup() {
    [ -n "$photo_cdn_pid" ] && kill "$photo_cdn_pid" 2>/dev/null
    return 0
}
trap cleanup EXIT

source "$here/../lib/photo_hosts.sh"
pictures=$(stand_in_photos)
photo_hosts_enter "$out" "$out" "$@"
photo_cdn_hosts_start "$pictures"
status=0
bash "$here/run_e2e.sh" "$out/walk" "${app[@]}" || status=$?

# What the hosts served: one line a request (protocol, status, type, address).
log="$photo_hosts_dir/cdn/access.log"
requests=$(wc -l <"$log")
addresses=$(awk '{ print $4 }' "$log" | sort -u | wc -l)
echo "the stand-in photo hosts answered $requests request(s) for $addresses address(es):"
awk '{ print "  " $1 " " $2 " " $3 }' "$log" | sort | uniq -c
[ "$addresses" -ge 11 ] || { echo "FAIL: fewer addresses than the eleven photographs"; status=1; }
[ "$requests" -eq "$addresses" ] ||
    { echo "FAIL: an address was asked for again (a second visit must show what the app holds)"; status=1; }
# Every photograph in the first format the app asks for, which this stand-in has for each.
awk '$2 != 200 || $3 != "image/webp"' "$log" | grep . &&
    { echo "FAIL: a photograph was not served as WebP"; status=1; }
# Where the TLS offers HTTP/2 (OpenSSL on Linux), the app takes it, as from the real hosts.
if [ "${app[0]}" != wine ]; then
    awk '$1 != "HTTP/2.0"' "$log" | grep . && { echo "FAIL: a request not over HTTP/2"; status=1; }
fi

# served SHOT REGION CROP GLOB WHAT: the part REGION (WxH+X+Y) of the screenshot SHOT must be
# one of the pictures GLOB, cropped to CROP (the part of it that REGION shows): both are
# brought down to 16 x 16 and compared; the closest must differ by under 5 % (RMS; the grey
# placeholder is 9 % from the palest picture). A region a few pixels off (fonts differ between
# systems) is looked for 24 pixels up and down.
served() {
    local shot="$1" region="$2" crop="$3" glob="$4" what="$5" size x y dy best=1 name="" picture
    local offsets="0 -4 4 -8 8 -12 12 -16 16 -20 20 -24 24"
    size="${region%%+*}" x="${region#*+}" y="${x#*+}" x="${x%%+*}"
    for dy in $offsets; do
        "$convert" "$shot" -crop "$size+$x+$((y + dy))" +repage -resize '16x16!' "$out/shown$dy.png"
    done
    for picture in $glob; do
        "$convert" "$picture" -crop "$crop" +repage -resize '16x16!' "$out/served.png"
        for dy in $offsets; do
            rmse=$(/usr/bin/compare -metric RMSE "$out/shown$dy.png" "$out/served.png" null: 2>&1 |
                sed -n 's/.*(\(.*\))/\1/p' || true)
            if awk -v a="$rmse" -v b="$best" 'BEGIN { exit !(a < b) }'; then
                best="$rmse" name="$(basename "$picture")"
            fi
        done
    done
    rm -f "$out"/served.png "$out"/shown*.png
    if awk -v a="$best" 'BEGIN { exit !(a < 0.05) }'; then
        echo "ok: $what shows the served $name (RMS difference $best)"
    else
        echo "FAIL: $what shows none of the served pictures (closest: $name, $best)"
        status=1
    fi
}
convert=/usr/bin/convert
catalog=$(ls "$out"/walk/[0-9][0-9]-catalog.png)
profile=$(ls "$out"/walk/[0-9][0-9]-profile.png)
# In a 1280 x 800 window: the first row's three store photographs (373 x 410, the middle of a
# 1260 x 750 photograph), 20 pixels in from their edges; the profile's own photograph (the
# whole of one, 336 x 200) and the first row of its products (332 x 250, the middle of a
# 1280 x 1280 picture; the top 177 rows in view), 10 pixels in.
again=$(ls "$out"/walk/[0-9][0-9]-catalog-again.png)
for column in 71 469 866; do
    served "$catalog" 333x370+$column+213 609x677+326+37 "$pictures/landscape-*.jpg" \
        "the catalog's card at x $column"
    served "$again" 333x370+$column+213 609x677+326+37 "$pictures/landscape-*.jpg" \
        "the catalog's card at x $column, second visit"
done
served "$profile" 316x180+20+82 1185x675+37+37 "$pictures/landscape-*.jpg" "the profile's photograph"
for column in 84 479 874; do
    served "$profile" 312x157+$column+633 1203x605+38+197 "$pictures/square-*.png" \
        "the profile's product at x $column"
done
exit $status
