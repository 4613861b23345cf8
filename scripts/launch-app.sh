#!/usr/bin/env bash
# Starts the built program: on the USB adapter when one is plugged in, otherwise on the
# simulated network (--simulate=auto, before the user's own arguments, which may name a
# network file with --simulate=FILE). Without a display it runs on a virtual one.
# The local cloud stand-in (cloud-standin, beside the build's sim folder, or TAV_CLOUD_STANDIN)
# runs in a temporary folder for as long as the program does; the program is handed its
# settings with --cloud and uses them only on the simulated network.
# Usage: scripts/launch-app.sh PATH/TO/TAVv5 [arguments...]
set -euo pipefail
program="$1"
shift

cleanups=()
cleanup() {
    local step
    for step in "${cleanups[@]}"; do eval "$step" || true; done
}
trap cleanup EXIT

cloud_arguments=()
standin="${TAV_CLOUD_STANDIN:-$(dirname "$program")/../../sim/cloud-standin}"
if [ -x "$standin" ]; then
    cloud_folder="$(mktemp -d)"
    cleanups+=('rm -rf "$cloud_folder"')
    # Its standard input is a pipe this script holds: should the script die, the stand-in ends too.
    # It runs in a session of its own, so a Ctrl+C in the terminal leaves it up while the program
    # shuts down (a cloud job is still cancelled at the service); the clean-up ends it afterwards.
    coproc STANDIN { exec setsid "$standin" "$cloud_folder" 2>/dev/null; }
    standin_pid=$STANDIN_PID
    cleanups=('kill -TERM "$standin_pid" 2>/dev/null; wait "$standin_pid" 2>/dev/null' "${cleanups[@]}")
    if read -r -t 30 ready <&"${STANDIN[0]}" && [ -s "$cloud_folder/cloud.json" ]; then
        cloud_arguments=("--cloud=$cloud_folder/cloud.json")
        echo "The cloud stand-in runs on ${ready##* }; the account to log in with (e-mail address and password) is in $cloud_folder/account.json."
    else
        echo "The cloud stand-in did not start: the program runs without a cloud." >&2
    fi
fi

# Runs the program as a child and waits for it; a stop asked of this script is a stop asked of
# the program, and only once. The program is in this script's process group, so Ctrl+C in the
# terminal reaches it directly and SIGINT is not passed on; SIGTERM and SIGHUP (kill PID) come
# to this script alone and go on as one SIGTERM. A closed terminal hangs up the whole group: the
# program takes its own SIGHUP as a quit, and the SIGTERM passed on asks it no more than that.
# Either way the script waits for the program: a trapped signal interrupts `wait`; wait again
# until the program has really ended.
run_program() {
    "$program" --simulate=auto "${cloud_arguments[@]}" "$@" &
    child=$!
    stop_asked=false
    trap 'if ! $stop_asked; then stop_asked=true; kill -TERM "$child" 2>/dev/null || true; fi' TERM HUP
    trap '' INT
    while kill -0 "$child" 2>/dev/null; do
        wait "$child" || true
    done
    status=0
    wait "$child" || status=$?
    return "$status"
}

if [ -n "${DISPLAY:-}" ]; then
    status=0
    run_program "$@" || status=$?
    exit "$status"
fi

# The virtual display runs in a session of its own, so Ctrl+C in the terminal reaches the
# program (which stops cleanly and saves its setup) and not the display it draws on.
display_file="$(mktemp)"
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb=$!
cleanups=('kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; rm -f "$display_file"' "${cleanups[@]}")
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

status=0
run_program "$@" || status=$?
exit "$status"
