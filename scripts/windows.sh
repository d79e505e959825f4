#!/usr/bin/env bash
# Builds Tarvelo for 64-bit Windows on this Debian machine (12 or 13), cross-compiled with
# MinGW-w64 against Qt's DLLs built once from Debian's sources (scripts/windows/toolchain.sh):
# the test suites, and build/windows/folder/, the app as it ships (tarvelo.exe, Qt's DLLs and
# plugins, the licences, the bill of materials), which the packages hold as a zip and an
# installer.
#
#   scripts/windows.sh           build
#   scripts/windows.sh test      build, package, then run the suites, the package's checks and
#                                the end-to-end walk under Wine, and the installer
#   scripts/windows.sh package   build, then make the installer and the portable zip; refuses
#                                a set that has an advisory unfixed or a component older than
#                                the newest revision Debian lists (scripts/bom.py check)
#   scripts/windows.sh -h        this text
set -euo pipefail
source "$(dirname "$0")/lib/help.sh" && help_if_asked "$0" "$@"
cd "$(dirname "$0")/.."
action="${1:-build}"

source scripts/lib/packages.sh
if [ "$action" = test ]; then
    ensure_packages $(build_packages) $(windows_packages) $(test_packages)
    source tests/lib/photo_hosts.sh
    stand_in_photos_make
else
    ensure_packages $(build_packages) $(windows_packages)
fi

# Tools that run here, on the build machine: the icon writer, and for the tests the maker of
# their certificates, the relay that serves TLS for them (Wine cannot) and the stand-in photo
# hosts of the walk.
cmake -S . -B build/host-tools -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
cmake --build build/host-tools --target tarvelo_icon_tool tarvelo_make_certificates tarvelo_tls_relay \
    tarvelo_photo_server

source scripts/lib/windows.sh
windows_configure
cmake --build --preset windows
# The folder that ships, as it ships: the exe, Qt's DLLs and plugins, licences, bill of materials.
rm -rf build/windows/folder
cmake --install build/windows --prefix build/windows/folder >/dev/null

case "$action" in
build) ;;
test)
    (cd build/windows && cpack -G "NSIS;ZIP")
    bash tests/windows/run.sh
    ;;
package)
    python3 scripts/bom.py check --sbom build/windows/folder/sbom.spdx.json \
        --advisories packaging/windows/advisories.tsv --newer-listed fail
    (cd build/windows && cpack -G "NSIS;ZIP")
    ;;
*) echo "unknown action: $action" >&2; exit 2 ;;
esac
