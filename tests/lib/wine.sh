# Sourced by the scripts that run Windows programs under Wine. Defines functions only.

# wine_prefix DIR: makes DIR a ready Wine prefix (made if new) and the one Wine uses from now
# on, with no Mono or Gecko installer prompts, no menu entries written into this machine and no
# debug output.
wine_prefix() {
    export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    wineboot -i >/dev/null 2>&1
    wineserver -w
}
