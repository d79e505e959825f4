#!/usr/bin/env bash
# Runs a suite on a real X display as a desktop's session has it: XDG_CURRENT_DESKTOP set, so
# that Qt takes that desktop's platform theme (GNOME's is the GTK one, KDE's Qt's own), or
# none set, as under a bare window manager.
#
#   tests/support/with_desktop.sh GNOME|KDE|none COMMAND...
#   tests/support/with_desktop.sh -h
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
desktop=$1
shift
source "$(dirname "$0")/../lib/x11.sh"
trap x11_cleanup EXIT
log=$(mktemp)
x11_start "$log"
export QT_QPA_PLATFORM=xcb
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
if [ "$desktop" = none ]; then
    unset XDG_CURRENT_DESKTOP
else
    export XDG_CURRENT_DESKTOP="$desktop"
fi
"$@"
