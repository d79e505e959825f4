#!/usr/bin/env bash
# Builds the release and packs it: build/release/tarvelo_<version>_amd64.deb, for the Debian
# release this machine runs. Its stdout is the package's path and nothing else (the build's
# output goes to stderr), so callers can write deb=$(bash scripts/package.sh).
set -euo pipefail
source "$(dirname "$0")/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
exec 3>&1 1>&2
source scripts/lib/packages.sh
ensure_packages dpkg-dev file # dpkg-shlibdeps computes the package's dependencies
bash scripts/setup.sh release
rm -f build/release/tarvelo_*_amd64.deb
(cd build/release && cpack -G DEB)
deb=$(ls "$PWD"/build/release/tarvelo_*_amd64.deb)
echo "$deb" >&3
