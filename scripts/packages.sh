# Sourced by the scripts; defines functions only. Everything it prints goes to stderr, so a
# script whose stdout is its answer (a path, a prefix) can call it freely.

# ensure_packages NAME...: installs from Debian whatever is missing.
ensure_packages() {
    local missing=() package sudo=""
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Installing: ${missing[*]}" >&2
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    # Services among them (the web server the tests start themselves) are installed, not
    # started: Debian's packages start them unless a policy says no.
    local policy=/usr/sbin/policy-rc.d own_policy=""
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | $sudo tee "$policy" >/dev/null
        $sudo chmod 755 "$policy"
        own_policy=1
    fi
    {
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    } >&2 || { [ -z "$own_policy" ] || $sudo rm -f "$policy"; return 1; }
    [ -z "$own_policy" ] || $sudo rm -f "$policy"
}

# debian_codename: the release this machine runs (bookworm, trixie, ...).
debian_codename() {
    (. /etc/os-release && echo "${VERSION_CODENAME:?}")
}

# debian_mirror: the Debian archive this machine's apt uses.
debian_mirror() {
    local mirror
    mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [ -n "$mirror" ] || mirror=$(awk '/^deb / { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
    echo "${mirror:-http://deb.debian.org/debian}"
}
