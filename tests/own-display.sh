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

# The server writes its display number to the pipe once it takes connections; the read ends
# there, or with nothing when the server ended first. Without GLX the server does not load the
# software OpenGL renderer at each of the hundreds of starts: nothing of ours draws with it.
pipe_folder="$(mktemp -d)"
mkfifo "$pipe_folder/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -extension GLX 3>"$pipe_folder/display" 2>/dev/null &
server=$!
stop_server() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$pipe_folder"
}
trap stop_server EXIT
trap 'exit 143' TERM INT

# A busy machine has kept a starting server from taking connections for over ten seconds.
start_limit_s=120
display=""
read -r -t "$start_limit_s" display <"$pipe_folder/display"
if [ -z "$display" ]; then
    if kill -0 "$server" 2>/dev/null; then
        echo "own-display.sh: the virtual display still took no connections after ${start_limit_s} s" >&2
    else
        wait "$server"
        echo "own-display.sh: the virtual display's server ended (status $?) before it took connections" >&2
    fi
    exit 1
fi

# The framework's debug build reports every property request for an atom this bare server lacks
# (no window manager); hundreds of those lines a test would hide what went wrong.
DISPLAY=":$display" "$@" 2> >(grep --line-buffered -v '^ERROR: X returned BadAtom (invalid Atom parameter)' >&2)
