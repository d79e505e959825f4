#!/usr/bin/env bash
# Takes the Linux screenshots of the README and docs/ again: runs the two end-to-end walks of
# the debug build (with the photo hosts' stand-in, and without any network for the failure look)
# and copies their screenshots into docs/.
set -euo pipefail
source "$(dirname "$0")/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
bash scripts/setup.sh debug >/dev/null
ctest --test-dir build/debug -R '^(e2e|e2e_photos)$' --output-on-failure
walk=build/debug/tests/e2e-photos/walk
offline=build/debug/tests/e2e-artifacts
# Screenshots are numbered by step; they are taken here by name.
cp "$walk"/[0-9][0-9]-welcome.png docs/welcome.png
cp "$walk/welcome-800x1000.png" docs/welcome-portrait.png
cp "$walk"/[0-9][0-9]-catalog.png docs/catalog.png
cp "$walk"/[0-9][0-9]-profile-scrolled.png docs/profile.png
cp "$walk"/[0-9][0-9]-sell-form.png docs/sell-form.png
cp "$walk"/[0-9][0-9]-picture-chosen.png docs/sell-form-picture.png
cp "$offline"/[0-9][0-9]-catalog.png docs/catalog-offline.png
echo "screenshots copied into docs/"
