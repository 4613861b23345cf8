#!/usr/bin/env bash
# Runs one test program on a virtual display of its own. Tests that run side by side on one
# display take the keyboard focus from each other's windows, and a menu closes when its program
# loses the focus; on a display of its own a test's windows keep what it gave them.
#
#   tests/own-display.sh <test program> [arguments...]
set -u
if ! command -v Xvfb >/dev/null; then
    exec "$@"
fi

number_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" 2>/dev/null &
server=$!
stop_server() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -f "$number_file"
}
trap stop_server EXIT
trap 'exit 143' TERM INT

# The server writes its display number once it takes connections.
for _ in $(seq 1 200); do
    if [ -n "$(tr -d '[:space:]' <"$number_file")" ] || ! kill -0 "$server" 2>/dev/null; then
        break
    fi
    sleep 0.05
done
display="$(tr -d '[:space:]' <"$number_file")"
if [ -z "$display" ]; then
    echo "own-display.sh: the virtual display did not start" >&2
    exit 1
fi

# The framework's debug build reports every property request for an atom this bare server lacks
# (no window manager); hundreds of those lines a test would hide what went wrong.
DISPLAY=":$display" "$@" 2> >(grep --line-buffered -v '^ERROR: X returned BadAtom (invalid Atom parameter)' >&2)
