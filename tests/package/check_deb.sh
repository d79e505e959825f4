#!/usr/bin/env bash
# Checks the .deb as a user of this machine's Debian release meets it: its metadata passes the
# validators and its bill of materials names what it depends on; in a brand-new root of the same
# release it installs with apt (pulling what it needs), `tarvelo` from PATH reaches the welcome
# screen with its icon on the window, it holds only the expected files, and a purge leaves
# nothing. This machine's own packages are never
# touched: the root is a copy of a minimal one made once with debootstrap and kept in
# ~/.cache/tarvelo/package-root/, and every mount it needs lives in a private mount namespace
# that ends with this script.
#   check_deb.sh PACKAGE.deb OUTDIR
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
deb="$(realpath "$1")"
out="$(realpath -m "$2")"
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../scripts/lib/packages.sh"
source "$here/../../scripts/lib/cache.sh"
if [ "$(id -u)" -ne 0 ]; then
    echo "check_deb.sh needs root (debootstrap, chroot, a mount namespace): skipped"
    exit 0
fi

if [ -z "${TARVELO_IN_PACKAGE_NAMESPACE:-}" ]; then
    exec env TARVELO_IN_PACKAGE_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"
fi

source "$here/../lib/x11.sh"
export LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive
cache=$(tarvelo_cache package-root)
codename=$(debian_codename)
base="$cache/$codename"
root="$out/root"
failures=0
app_pid=""
mounts=()

cleanup() {
    local i
    x11_cleanup
    [ -n "$app_pid" ] && wait "$app_pid" 2>/dev/null
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" 2>/dev/null || true; done
    # Only a root with nothing mounted in it is removed.
    if [ -d "$root" ] && ! findmnt -rn -o TARGET | grep -q "^$root/"; then
        rm -rf --one-file-system "$root"
    fi
}
trap cleanup EXIT
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

rm -rf --one-file-system "$out"
mkdir -p "$out"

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
# Its bill of materials names each package of its Depends field.
sbom="$unpacked/usr/share/doc/tarvelo/sbom.spdx.json"
if [ -f "$sbom" ]; then
    missing=$(comm -23 <(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/[ |].*//' | sort -u) \
        <(python3 -c 'import json, sys
print("\n".join(p["name"] for p in json.load(open(sys.argv[1]))["packages"][1:]))' "$sbom" | sort -u))
    [ -z "$missing" ] && pass "the bill of materials names every dependency" ||
        fail "the bill of materials leaves out: $missing"
else
    fail "no bill of materials in usr/share/doc/tarvelo"
fi

# 2. A brand-new Debian root of this release: made once, copied for every run.
if [ ! -f "$base/.complete" ]; then
    echo "making a minimal Debian $codename root for the package check (once)..."
    rm -rf --one-file-system "$base"
    mkdir -p "$cache"
    debootstrap --variant=minbase "$codename" "$base" "$(debian_mirror)" >"$cache/$codename.log" 2>&1 ||
        { tail -20 "$cache/$codename.log"; exit 1; }
    printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$base/etc/hosts"
    touch "$base/.complete"
fi
cp -a "$base" "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc" && mounts+=("$root/proc")
mount --bind /dev "$root/dev" && mounts+=("$root/dev")
# What an earlier run downloaded, so that apt fetches only what changed since.
mkdir -p "$cache/archives-$codename"
cp "$cache/archives-$codename"/*.deb "$root/var/cache/apt/archives/" 2>/dev/null || true
cp "$deb" "$root/tmp/"

# 3. Install, run, list, purge, in that root.
{ in_root apt-get update -qq && in_root apt-get install -y -qq "/tmp/$(basename "$deb")"; } \
    >"$out/install.log" 2>&1 && pass "apt-get install (in a new $codename root)" ||
    { fail "apt-get install"; cat "$out/install.log"; exit 1; }
cp -n "$root"/var/cache/apt/archives/*.deb "$cache/archives-$codename/" 2>/dev/null || true
in_root sh -c 'command -v tarvelo' >/dev/null && pass "tarvelo is on PATH" || fail "tarvelo is not on PATH"

in_root dpkg -L tarvelo | sort >"$out/files.txt"
unexpected=$(grep -vE "^/(\.|usr|usr/bin|usr/bin/tarvelo|usr/libexec|usr/libexec/tarvelo|usr/libexec/tarvelo/tarvelo-decoder|usr/share|usr/share/applications|usr/share/applications/$id\.desktop|usr/share/metainfo|usr/share/metainfo/$id\.metainfo\.xml|usr/share/icons(/hicolor(/[0-9]+x[0-9]+|/scalable)?(/apps(/$id\.(png|svg))?)?)?|usr/share/doc|usr/share/doc/tarvelo|usr/share/doc/tarvelo/(copyright|changelog\.gz|sbom\.spdx\.json)|usr/share/man|usr/share/man/man1|usr/share/man/man1/tarvelo\.1\.gz)$" "$out/files.txt" || true)
[ -z "$unexpected" ] && pass "dpkg -L lists only the expected files" || fail "unexpected files: $unexpected"

# The display is this machine's; the app in the root reaches it through X's abstract socket
# (the same network namespace).
x11_start "$out/xvfb.log"
mkdir -m 700 "$root/tmp/runtime"
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LC_ALL=C.UTF-8 DISPLAY="$DISPLAY" \
    XDG_RUNTIME_DIR=/tmp/runtime tarvelo >"$out/app.log" 2>&1 &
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
    cat "$out/app.log"
fi
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""

in_root apt-get purge -y -qq tarvelo >"$out/purge.log" 2>&1 && pass "apt-get purge" || fail "apt-get purge"
left=""
while read -r path; do
    [ -d "$root$path" ] && continue # shared folders stay
    [ -e "$root$path" ] && left="$left $path"
done <"$out/files.txt"
[ -z "$left" ] && pass "the purge left no file behind" || fail "left behind:$left"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all package checks passed"
