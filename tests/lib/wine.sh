# Sourced by the scripts that run Windows programs under Wine. Defines functions only.

# wine_prefix DIR: makes DIR a ready Wine prefix (made if new) and the one Wine uses from now
# on, with no Mono or Gecko installer prompts, no menu entries written into this machine and no
# debug output.
wine_prefix() {
    export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    wineboot -i >/dev/null 2>&1
    wineserver -w
}

# wine_stop: ends the Wine server of the current prefix, and with it every program it runs, and
# waits until it has gone. Does nothing without a prefix; safe in a cleanup, and twice.
wine_stop() {
    [ -n "${WINEPREFIX:-}" ] || return 0
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}
