# Sourced by every entry point. Defines functions only.

# help_if_asked SCRIPT [ARG...]: when the first ARG is -h or --help, prints SCRIPT's opening
# comment (what it does and how to call it) and exits.
help_if_asked() {
    case "${2:-}" in
    -h | --help)
        sed -n '2,/^set -e/p' "$1" | sed '$d; s/^# \{0,1\}//'
        exit 0
        ;;
    esac
}
