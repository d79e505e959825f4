#!/usr/bin/env bash
# Checks the .deb as a user of Debian 12 meets it: its metadata passes the validators, it
# installs with apt (pulling what it needs), `tarvelo` from PATH reaches the welcome screen
# with its icon on the window, it holds only the expected files, and a purge leaves nothing.
# Puts the machine back as it found it, also when a check fails midway.
#   check_deb.sh PACKAGE.deb OUTDIR
set -euo pipefail
deb="$(realpath "$1")"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/packages.sh"
ensure_packages desktop-file-utils appstream lintian xvfb xauth xdotool imagemagick x11-utils
rm -rf "$out"
mkdir -p "$out"
export DEBIAN_FRONTEND=noninteractive

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# 1. The validators, on the files as packed.
unpacked="$out/unpacked"
dpkg-deb -x "$deb" "$unpacked"
desktop=$(ls "$unpacked"/usr/share/applications/*.desktop)
metainfo=$(ls "$unpacked"/usr/share/metainfo/*.metainfo.xml)
id=$(basename "$desktop" .desktop)
desktop-file-validate "$desktop" && pass "desktop-file-validate" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$metainfo" && pass "appstreamcli validate" ||
    fail "appstreamcli validate"
[ "$(basename "$metainfo" .metainfo.xml)" = "$id" ] && grep -q "<id>$id</id>" "$metainfo" &&
    grep -q "^Icon=$id$" "$desktop" && [ -f "$unpacked/usr/share/icons/hicolor/scalable/apps/$id.svg" ] &&
    pass "one id everywhere: $id" || fail "the id differs between the files"
lintian --fail-on error --no-tag-display-limit "$deb" >"$out/lintian.txt" 2>&1 &&
    pass "lintian: no errors ($(grep -c '^W:' "$out/lintian.txt" || true) warnings)" ||
    { fail "lintian reports errors"; cat "$out/lintian.txt"; }

# 2. Install, run, list, purge, on this machine: first note what is there, to put it back.
if dpkg-query -W -f='${Status}' tarvelo 2>/dev/null | grep -q "install ok installed"; then
    echo "tarvelo is already installed here; not touching it"
    exit 1
fi
dpkg-query -W -f='${Package}\n' | sort >"$out/packages-before.txt"
restore() {
    apt-get purge -y -qq tarvelo >/dev/null 2>&1 || true
    dpkg-query -W -f='${Package}\n' | sort >"$out/packages-now.txt"
    local added
    added=$(comm -13 "$out/packages-before.txt" "$out/packages-now.txt" | tr '\n' ' ')
    [ -z "$added" ] || apt-get purge -y -qq $added >/dev/null 2>&1 || true
}
trap 'restore; [ -n "${app_pid:-}" ] && kill "$app_pid" 2>/dev/null; x11_cleanup 2>/dev/null || true' EXIT

apt-get install -y -qq "$deb" >"$out/install.log" 2>&1 && pass "apt-get install" ||
    { fail "apt-get install"; cat "$out/install.log"; exit 1; }
command -v tarvelo >/dev/null && pass "tarvelo is on PATH" || fail "tarvelo is not on PATH"

dpkg -L tarvelo | sort >"$out/files.txt"
unexpected=$(grep -vE "^/(\.|usr|usr/bin|usr/bin/tarvelo|usr/share|usr/share/applications|usr/share/applications/$id\.desktop|usr/share/metainfo|usr/share/metainfo/$id\.metainfo\.xml|usr/share/icons(/hicolor(/[0-9]+x[0-9]+|/scalable)?(/apps(/$id\.(png|svg))?)?)?|usr/share/doc|usr/share/doc/tarvelo|usr/share/doc/tarvelo/(copyright|changelog\.gz)|usr/share/man|usr/share/man/man1|usr/share/man/man1/tarvelo\.1\.gz)$" "$out/files.txt" || true)
[ -z "$unexpected" ] && pass "dpkg -L lists only the expected files" || fail "unexpected files: $unexpected"

source "$here/../e2e/x11.sh"
x11_start "$out/xvfb.log"
tarvelo >"$out/app.log" 2>&1 &
app_pid=$!
if wait_for_window; then
    pass "tarvelo from PATH shows its window"
    sleep 1
    import -window "$window" "$out/welcome.png"
    find_buy_button "$out/welcome.png"
    [ -n "$buy_y" ] && pass "the welcome screen shows Comprar" || fail "no welcome screen"
    # Read whole before matching: grep -q stops at the first hit, and under pipefail the
    # writer's SIGPIPE (the icons print as several KiB of text) would fail the check.
    icons=$(xprop -id "$window" _NET_WM_ICON)
    grep -q "Icon (128 x 128)" <<<"$icons" &&
        pass "the window carries the app icon" || fail "no icon on the window"
    class=$(xprop -id "$window" WM_CLASS)
    grep -q '"Tarvelo"' <<<"$class" &&
        pass "its window class matches StartupWMClass" || fail "window class: $class"
else
    fail "tarvelo showed no window"
fi
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""

apt-get purge -y -qq tarvelo >"$out/purge.log" 2>&1 && pass "apt-get purge" || fail "apt-get purge"
left=""
while read -r path; do
    [ -d "$path" ] && continue # shared folders stay
    [ -e "$path" ] && left="$left $path"
done <"$out/files.txt"
[ -z "$left" ] && pass "the purge left no file behind" || fail "left behind:$left"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all package checks passed"
