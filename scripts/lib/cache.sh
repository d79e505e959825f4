# Sourced by the scripts. Defines functions only.

# tarvelo_cache [NAME]: the folder where the scripts keep what they make once and use again
# (the Windows toolchain, the package check's minimal root, the stand-in photographs):
# $TARVELO_CACHE, or ~/.cache/tarvelo; with NAME, that entry's folder in it.
tarvelo_cache() {
    echo "${TARVELO_CACHE:-$HOME/.cache/tarvelo}${1:+/$1}"
}
