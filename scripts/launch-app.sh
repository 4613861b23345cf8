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

# The lines that say what runs: printed once the program has started (say_what_runs), so that
# from the first of them on a stop asked of this script reaches it.
standin_line=""
standin_error=""
display_line=""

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
        standin_line="The cloud stand-in runs on ${ready##* }; the account to log in with (e-mail address and password) is in $cloud_folder/account.json."
    else
        standin_error="The cloud stand-in did not start: the program runs without a cloud."
    fi
fi

say_what_runs() {
    [ -z "$standin_line" ] || echo "$standin_line"
    [ -z "$standin_error" ] || echo "$standin_error" >&2
    [ -z "$display_line" ] || echo "$display_line"
}

# True once process $1, started by this script, has become the program (till then it is a copy
# of this shell, whose traps would take the signal) and catches SIGTERM (its handler is in
# place): before, the signal's default action would end it without its shut-down. Builtins
# only, so no Ctrl+C can cut it short.
catches_sigterm() {
    local key mask
    [ "/proc/$1/exe" -ef "/proc/$$/exe" ] && return 1
    while read -r key mask; do
        [ "$key" = SigCgt: ] && (( 16#${mask: -4} & 16#4000 )) && return 0
    done 2>/dev/null < "/proc/$1/status"
    return 1
}

# Runs the program as a child and waits for it; a stop asked of this script (Ctrl+C in its
# terminal, kill PID, the terminal closed) is a stop asked of the program, once, as SIGTERM, as
# soon as the program can take it, however early it came. The program is in this script's
# process group, so a Ctrl+C reaches it too, but it starts with SIGINT ignored (as a background
# job of a script does, and so that none ends it before its shut-down can run) and takes one only
# once its handler is in place: the SIGTERM passed on ends it all the same. A closed terminal
# hangs up the whole group: the program takes its own SIGHUP as a quit, and the SIGTERM asks it
# no more than that. Either way the script waits for the program: a trapped signal interrupts
# `wait`; wait again until the program has really ended.
run_program() {
    stop_asked=false
    trap 'stop_asked=true' TERM HUP
    trap '' INT
    "$program" --simulate=auto "${cloud_arguments[@]}" "$@" &
    child=$!
    trap 'stop_asked=true' INT
    say_what_runs
    local passed_on=false
    while kill -0 "$child" 2>/dev/null; do
        if ! $stop_asked || $passed_on; then
            wait "$child" || true
        elif catches_sigterm "$child"; then
            passed_on=true
            kill -TERM "$child" 2>/dev/null || true
        else
            sleep 0.05 || true
        fi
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
display_line="No display found: the program runs on the virtual display :$display (Xvfb); stop it with Ctrl+C here or kill $$."

status=0
run_program "$@" || status=$?
exit "$status"
