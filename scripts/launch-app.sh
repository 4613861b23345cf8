#!/usr/bin/env bash
# Starts the built program: on the USB adapter when one is plugged in, otherwise on the
# simulated network (--simulate=auto, before the user's own arguments, which may name a
# network file with --simulate=FILE). Without a display it runs on a virtual one.
# Usage: scripts/launch-app.sh PATH/TO/TAVv5 [arguments...]
set -euo pipefail
program="$1"
shift

if [ -n "${DISPLAY:-}" ]; then
    exec "$program" --simulate=auto "$@"
fi

# The virtual display runs in a session of its own, so Ctrl+C in the terminal reaches the
# program (which stops cleanly and saves its setup) and not the display it draws on.
display_file="$(mktemp)"
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
display="$(head -n 1 "$display_file")"
if [ -z "$display" ]; then
    echo "The virtual display (Xvfb) did not start." >&2
    exit 1
fi
export DISPLAY=":$display"
echo "No display found: the program runs on the virtual display :$display (Xvfb); stop it with Ctrl+C here or kill $$."

"$program" --simulate=auto "$@" &
child=$!
# A stop asked of this script is a stop asked of the program.
trap 'kill -TERM "$child" 2>/dev/null || true' TERM INT HUP
# A trapped signal interrupts `wait`; wait again until the program has really ended.
while kill -0 "$child" 2>/dev/null; do
    wait "$child" || true
done
status=0
wait "$child" || status=$?
exit "$status"
