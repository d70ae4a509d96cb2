#!/usr/bin/env bash
# Runs a command under an Xvfb of its own. The server picks a free display itself (-displayfd)
# and writes its number once it accepts connections, so two runs on one machine never race for
# the same display. -noreset: by default the server resets whenever its last client leaves, and
# drops the connections that arrive meanwhile, which aborted a test now and then when the
# tests running in parallel happened to finish together.
set -euo pipefail
screen="${QM_XVFB_SCREEN:-1600x1000x24}"
numfile="$(mktemp)"
log="$(mktemp)"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$numfile" 2>"$log" &
server=$!
cleanup() { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$numfile" "$log"; }
trap cleanup EXIT
for _ in $(seq 1 200); do
  [ -s "$numfile" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.05
done
[ -s "$numfile" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$numfile")"
unset XAUTHORITY
"$@"
