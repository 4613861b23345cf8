#!/usr/bin/env bash
# Starts the built program: on the USB adapter when one is plugged in, otherwise on the
# simulated network (--simulate=auto, before the user's own arguments, which may name a
# network file with --simulate=FILE). Without a display it runs on a virtual one.
# The local cloud stand-in (cloud-standin, beside the build's sim folder, or TAV_CLOUD_STANDIN)
# runs in a temporary folder for as long as the program does; the program is handed its
# settings with --cloud and uses them only on the simulated network.
# A stop asked of this script (Ctrl+C, kill PID, its terminal closed) stops the program cleanly;
# should the script itself be killed (SIGKILL), its watcher does: nothing it started outlives it.
# Usage: scripts/launch-app.sh PATH/TO/TAVv5 [arguments...]
set -euo pipefail
program="$1"
shift

# A pause of builtins only: a read, with a time-out, of a pipe that never carries data.
exec {idle}<> <(:)
pause() { read -r -t "$1" -u "$idle" || true; }

# For the launcher's tests only: with TAV_LAUNCH_TEST_PAUSE naming a moment of the start
# ("watcher", "program", or "watcher-lines": each line to the watcher, as it is written), the
# script says so on standard error ($2, if given, says what it does then) and pauses there for
# a second, so that a test can send a stop in that moment.
test_pause() {
    [ "${TAV_LAUNCH_TEST_PAUSE:-}" = "$1" ] || return 0
    echo "Pausing as ${2:-the $1 starts} (TAV_LAUNCH_TEST_PAUSE)." >&2
    pause 1
}

# True while process $1 runs (one that has ended and waits for its reaper does not).
running() {
    local stat
    read -r stat 2>/dev/null < "/proc/$1/stat" || return 1
    stat="${stat##*) }"
    [ "${stat:0:1}" != Z ]
}

# True while process $1 still runs this script: a child started to run the program, until it
# does (its command line is this script's till then). Builtins only.
mapfile -d '' -t arguments < "/proc/$$/cmdline"
script_command_line="${arguments[*]}"
runs_this_script() {
    local arguments
    mapfile -d '' -t arguments 2>/dev/null < "/proc/$1/cmdline" || return 1
    [ "${arguments[*]}" = "$script_command_line" ]
}

# True once process $1 catches SIGINT (its handler is in place). Till then SIGINT is ignored
# there, as this script starts the program (below), and would be lost; so would it while the
# child still runs this script, whose handlers it has at first. Builtins only, so no Ctrl+C can
# cut it short.
catches_sigint() {
    local key mask
    ! runs_this_script "$1" || return 1
    while read -r key mask; do
        [ "$key" = SigCgt: ] && (( 16#${mask: -1} & 2 )) && return 0
    done 2>/dev/null < "/proc/$1/status"
    return 1
}

# Waits until the program $1 has ended; once a stop is asked (stop_asked), passes it on, once,
# as SIGINT as soon as the program catches it. SIGINT is the quit signal it takes whatever it
# started with: a SIGTERM or SIGHUP ignored then stays ignored (under nohup, or a task runner
# that starts its jobs with SIGTERM ignored). It polls, never in `wait`: a trapped signal that
# interrupts `wait` just as the program ends leaves its end unrecorded, and a later `wait` for
# it would wait for every other child.
await_program() {
    local passed_on=false
    while running "$1"; do
        if $stop_asked && ! $passed_on && catches_sigint "$1"; then
            passed_on=true
            kill -INT "$1" 2>/dev/null || true
        fi
        pause 0.1
    done
}

# Ends what this script started, once the script has gone, however it went (also by SIGKILL,
# which no trap sees): the program stopped as on a Ctrl+C, then each process to end (the cloud
# stand-in, the virtual display) with SIGTERM, then the temporary files. It learns them, a line
# each, through a pipe that only this script holds open (its other children close it), so the
# pipe's end is the script's. The script's exit waits for it.
watch_over_the_script() {
    local key value program_pid="" ended=() files=() pid
    while read -r key value; do
        case "$key" in
            program) program_pid="$value" ;;
            end) ended+=("$value") ;;
            file) files+=("$value") ;;
        esac
    done
    stop_asked=true
    [ -z "$program_pid" ] || await_program "$program_pid"
    for pid in "${ended[@]}"; do
        if kill -TERM "$pid" 2>/dev/null; then
            while running "$pid"; do pause 0.05; done
        fi
    done
    rm -rf "${files[@]}"
}
# The stops asked of this script are its own to pass on: the watcher ignores them. It sets
# that itself: this script never ignores a stop, which would then be lost.
exec {watch}> >(trap '' INT TERM HUP; watch_over_the_script > /dev/null 2>&1)
watcher=$!
test_pause watcher
# Sends the watcher line $1. While it does, standard output is the watcher's pipe.
told=0
tell_watcher() {
    told=$((told + 1))
    { echo "$1"; test_pause watcher-lines "line $told goes to the watcher: $1"; } >&"$watch"
}
# Its end waits for the watcher. The cloud stand-in's input is closed first: it ends the
# stand-in should the watcher's SIGTERM have come too early to be taken (before the stand-in
# blocks it, with SIGTERM ignored from the start).
# shellcheck disable=SC2317 # run by the trap
end_of_script() {
    local standin_input="${STANDIN[1]:-}" fd
    # A child this script has just started runs this trap too when a stop comes before it has
    # reset its traps; it must not wait there for the watcher, which waits for this script.
    [ "$BASHPID" = "$$" ] || return 0
    # A stop that ends the script while it sends the watcher a line leaves that redirection in
    # place: standard output on the watcher's pipe, and any copy of it kept to be restored (by a
    # redirection within). Each goes, or the pipe would never end for the watcher.
    for fd in "/proc/$$/fd/"*; do
        fd="${fd##*/}"
        if [ "$fd" = "$watch" ] || [ ! "/proc/$$/fd/$fd" -ef "/proc/$$/fd/$watch" ]; then
            continue
        elif [ "$fd" = 1 ]; then
            exec > /dev/null
        else
            exec {fd}>&-
        fi
    done
    exec {watch}>&-
    [ -z "$standin_input" ] || exec {standin_input}>&-
    while running "$watcher"; do pause 0.05; done
}
trap end_of_script EXIT

# The lines that say what runs: printed once the program has started (say_what_runs), so that
# from the first of them on a stop asked of this script reaches it.
standin_line=""
standin_error=""
display_line=""

cloud_arguments=()
standin="${TAV_CLOUD_STANDIN:-$(dirname "$program")/../../sim/cloud-standin}"
if [ -x "$standin" ]; then
    cloud_folder="$(mktemp -d)"
    tell_watcher "file $cloud_folder"
    # Its standard input is a pipe this script holds: should the script die, the stand-in ends too.
    # It runs in a session of its own, so a Ctrl+C in the terminal leaves it up while the program
    # shuts down (a cloud job is still cancelled at the service); it is ended afterwards.
    coproc STANDIN { exec setsid "$standin" "$cloud_folder" 2>/dev/null {watch}>&- {idle}>&-; }
    tell_watcher "end $STANDIN_PID"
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

# Runs the program as a child and waits for it; a stop asked of this script (Ctrl+C in its
# terminal, kill PID, the terminal closed) is a stop asked of the program, however early it
# came (see await_program). The program is in this script's process group, so a Ctrl+C and a
# hang-up reach it too, but it starts with SIGINT and SIGHUP ignored (as a background job of a
# script starts with SIGINT ignored), so that neither ends it before its shut-down can run: it
# takes SIGINT once its handler is in place, and keeps SIGHUP ignored, as under nohup; the stop
# passed on ends it all the same. The child ignores them before it runs the program; this
# script notes them throughout. The lines that say what runs come once the program runs: a stop
# before may end the child before it does, and with it this script.
run_program() {
    stop_asked=false
    trap 'stop_asked=true' INT TERM HUP
    test_pause program
    { trap '' INT HUP; exec "$program" --simulate=auto "${cloud_arguments[@]}" "$@" {watch}>&- {idle}>&-; } &
    child=$!
    tell_watcher "program $child"
    while running "$child" && runs_this_script "$child"; do pause 0.01; done
    ! running "$child" || say_what_runs
    await_program "$child"
    # Bash has noted its end once `kill -0` fails: `wait` then only reads that note.
    while kill -0 "$child" 2>/dev/null; do pause 0.01; done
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
tell_watcher "file $display_file"
setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 {watch}>&- {idle}>&- &
tell_watcher "end $!"
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    pause 0.1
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
