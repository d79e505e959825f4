#!/usr/bin/env bash
# The end-to-end walk (run_e2e.sh) as a user with a network sees it: the photo hosts are a
# local stand-in serving real photographs (stand_in_photos in photo_hosts.sh).
#   with_photo_hosts.sh OUTDIR APP PHOTO_SERVER
set -euo pipefail
out="$1"
app="$2"
server="$3"
here="$(cd "$(dirname "$0")" && pwd)"
pictures="${XDG_CACHE_HOME:-$HOME/.cache}/tarvelo/stand-in-photos"
photo_server_pid=""
cleanup() {
    [ -n "$photo_server_pid" ] && kill "$photo_server_pid" 2>/dev/null
    return 0
}
trap cleanup EXIT

source "$here/photo_hosts.sh"
[ -n "${TARVELO_IN_NAMESPACE:-}" ] || stand_in_photos "$pictures"
photo_hosts_enter "$out" "$@"
photo_server_start "$server" --mode pictures --pictures "$pictures"
status=0
bash "$here/run_e2e.sh" "$out/walk" "$app" || status=$?
requests=$(grep -vc listening "$photo_hosts_dir/requests.log" || true)
echo "the stand-in photo hosts answered $requests request(s)"
[ "$requests" -ge 11 ] || { echo "FAIL: fewer requests than the eleven photographs"; status=1; }
exit $status
