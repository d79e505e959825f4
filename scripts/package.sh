#!/usr/bin/env bash
# Builds the release and packs it: build/release/tarvelo_<version>_amd64.deb (Debian 12 and
# its derivatives). Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages dpkg-dev file # dpkg-shlibdeps computes the package's dependencies
bash scripts/setup.sh release >&2
(cd build/release && cpack -G DEB >&2)
ls "$PWD"/build/release/tarvelo_*_amd64.deb
