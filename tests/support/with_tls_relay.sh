#!/usr/bin/env bash
# Runs COMMAND with a TLS relay (tarvelo_tls_relay) started for it and named in
# TARVELO_TLS_RELAY, so that the suites' photo servers serve through it (support/https_server.h):
# under Wine, which cannot serve TLS, and on Linux to show the relay changes no answer.
#   with_tls_relay.sh RELAY COMMAND [ARG...]
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/help.sh" && help_if_asked "$0" "$@"
relay="$1"
shift
ports=$(mktemp)
"$relay" >"$ports" &
relay_pid=$!
trap 'kill "$relay_pid" 2>/dev/null; rm -f "$ports"' EXIT
for _ in $(seq 100); do [ -s "$ports" ] && break; sleep 0.1; done
[ -s "$ports" ] || { echo "the TLS relay did not start"; exit 1; }
TARVELO_TLS_RELAY="127.0.0.1:$(head -1 "$ports")" "$@"
