#!/usr/bin/env bash
# The Windows installer, as a user meets it, in the current (fresh) Wine prefix: a silent
# install puts tarvelo.exe, its DLLs and its licences in Program Files, with Start-menu entries
# (the app, the licences) and an uninstaller Windows lists; the installed exe starts to the
# welcome screen; the uninstaller removes all of it.
#   check_installer.sh OUTDIR   (on the X display and Wine prefix of the caller)
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
out="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$out"
mkdir -p "$out"
installer=$(ls "$root"/build/windows/Tarvelo-*-win64.exe)
drive="$WINEPREFIX/drive_c"
install_dir="$drive/Program Files/Tarvelo"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarvelo"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvelo'

source "$root/tests/lib/x11.sh" # pass, fail and the window helpers: the display is the caller's
source "$root/tests/lib/wine.sh"
failures=0

wine "$installer" /S
wineserver -w
[ -f "$install_dir/tarvelo.exe" ] && pass "installed in Program Files" || fail "no Program Files\\Tarvelo\\tarvelo.exe"
[ -f "$menu/Tarvelo.lnk" ] && pass "a Start-menu shortcut" || fail "no Start-menu shortcut"
[ -f "$install_dir/licenses/README.txt" ] && [ -f "$install_dir/sbom.spdx.json" ] &&
    pass "the licences and the bill of materials installed" || fail "no licenses\\README.txt or sbom.spdx.json"
[ -f "$menu/Licencias de Tarvelo.lnk" ] && pass "a Start-menu entry for the licences" ||
    fail "no Start-menu entry for the licences"
wine reg query "$uninstall_key" >"$out/uninstall-key.txt" 2>&1 && grep -q UninstallString "$out/uninstall-key.txt" &&
    pass "an uninstaller registered with Windows" || fail "no uninstaller registered"

wine "C:\\Program Files\\Tarvelo\\tarvelo.exe" >"$out/app.log" 2>&1 &
app_pid=$!
if wait_for_window; then
    x11_settled "$out/welcome.png" || fail "the installed exe's window never settled"
    find_buy_button "$out/welcome.png"
    [ -n "$buy_y" ] && pass "the installed exe shows the welcome screen" || fail "no welcome screen"
else
    fail "the installed exe showed no window"
fi
kill "$app_pid" 2>/dev/null || true
wine_stop

wine "C:\\Program Files\\Tarvelo\\Uninstall.exe" /S
wineserver -w
# The uninstaller finishes from a copy of itself, which may start after the first wait ends.
for _ in $(seq 100); do [ -e "$install_dir" ] || break; sleep 0.1; wineserver -w; done
[ ! -e "$install_dir" ] && pass "the uninstaller removed Program Files\\Tarvelo" ||
    fail "left behind: $(find "$install_dir" | tr '\n' ' ')"
[ ! -e "$menu" ] && pass "the uninstaller removed the shortcuts" || fail "the Start-menu folder is still there"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "still registered" || pass "no longer registered"

[ "$failures" -eq 0 ] || { echo "$failures installer check(s) failed"; exit 1; }
echo "all installer checks passed"
