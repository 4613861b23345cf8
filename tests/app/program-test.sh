#!/usr/bin/env bash
# Runs the built program as a user would, on a temporary HOME, and checks what it shows and
# logs. Every wait is bounded; whatever the test started is ended with it.
#   program-test.sh direct PROGRAM            (on a virtual display of its own)
#   program-test.sh launch PROGRAM LAUNCHER   (runs LAUNCHER without DISPLAY)
#   program-test.sh launch-stops PROGRAM LAUNCHER   (the same, stopped early or killed)
#   program-test.sh run PROGRAM SCRIPTS NETWORK.json
#       (the run command of a checkout whose program is built, from another folder, without DISPLAY)
set -uo pipefail
mode="$1"
program="$2"
launcher="${3:-}"
network_file="${4:-}"

home="$(mktemp -d)"
started=()
# Not this script's children: one that has ended may wait as a zombie for its reaper.
alive() { local state; state="$(ps -o stat= -p "$1" 2>/dev/null)"; [ -n "$state" ] && [ "${state:0:1}" != Z ]; }
any_alive() { [ "$#" -gt 0 ] && ps -o stat= -p "$(IFS=,; echo "$*")" | grep -qv '^Z'; }
# Whatever the test started is asked to stop as a user stops it (SIGTERM: a launcher then ends
# its program, display and cloud stand-in), also when the test fails or is stopped midway; what
# still runs 30 s later is killed.
cleanup() {
    local pid
    # And what the launchers stopped early ran (noted as each was stopped).
    while read -r pid; do started+=("$pid"); done < <(cat "$home"/*.children 2>/dev/null)
    for pid in "${started[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for _ in $(seq 300); do any_alive "${started[@]}" || break; sleep 0.1; done
    for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() { echo "FAIL: $*"; [ -f "$log" ] && { echo "--- log:"; cat "$log"; }; exit 1; }
# The log of the program run with HOME $1.
log_of() { echo "$1/.local/state/Hovrin/tav5.log"; }
log="$(log_of "$home")"
title='TAV  5.1.1 [ New ]'

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
    local seconds="$1"; shift
    for _ in $(seq $((seconds * 10))); do "$@" && return 0; sleep 0.1; done
    return 1
}
windows_titled() { xwininfo -root -tree 2>/dev/null | grep -cF "\"$title\""; }
has_window() { [ "$(windows_titled)" -ge 1 ]; }
log_has() { [ -f "$log" ] && grep -qF "$1" "$log"; }
last_line_is_shutdown() { [ "$(grep -v '^\s*$' "$log" | tail -n 1 | cut -c1-13)" = "shutdown at: " ]; }

# Waits up to 30 s for $1 to end, with any status; $2 says after what.
ended() {
    for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$1" 2>/dev/null && fail "still running 30 s after $2"
    wait "$1"
}

# As ended, and checks it ended with status 0.
ended_with_0() {
    local status
    ended "$1" "$2"; status=$?
    [ "$status" -eq 0 ] || fail "exit status $status after $2"
}

# As ended_with_0, and the program's shut-down was the last it logged.
ended_cleanly() {
    ended_with_0 "$1" "$2"
    last_line_is_shutdown || fail "\"shutdown at: \" is not the last log line after $2"
}

# Ends the program with SIGTERM to $2 and checks it quits cleanly; $1 is the pid to wait for.
terminate_and_check() {
    kill -TERM "$2" || fail "no process to stop"
    ended_cleanly "$1" SIGTERM
}

# The settings the shut-down saves: the window's place, which nothing stores earlier.
settings_saved() { grep -qF '"Window_Width"' "$1/.config/Hovrin/TAVv5.cfg" 2>/dev/null; }

# Starts the launcher without DISPLAY on HOME $1 (made here), writing to $2, in a session of
# its own as from a terminal of its own (a Ctrl+C there reaches its process group; SIGINT at
# its default action, not ignored as in a background job of this script); sets outer and
# child once the program logs its network.
launch() {
    mkdir -p "$1"
    HOME="$1" setsid env -u DISPLAY --default-signal=INT "$launcher" "$program" > "$2" 2>&1 &
    outer=$!
    started+=("$outer")
    log="$(log_of "$1")"
    wait_for 60 log_has "No USB adapter found: using the simulated network." \
        || fail "no simulated-network line in the log: $(cat "$2")"
    child="$(pgrep -P "$outer" -x TAVv5 | head -n 1)"
    [ -n "$child" ] || fail "the program is not the launcher's child"
    started+=("$child")
}
# The virtual display the launcher names in $1; waits for the window on it.
window_on_named_display() {
    line="$(grep -F "No display found: the program runs on the virtual display :" "$1")"
    [ -n "$line" ] || fail "no virtual-display line: $(cat "$1")"
    display="$(sed -n 's/^.*virtual display \(:[0-9]*\).*$/\1/p' <<<"$line")"
    has_window_on() { DISPLAY="$display" xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\""; }
    wait_for 60 has_window_on || fail "no window titled \"$title\" on display $display"
}

case "$mode" in
direct)
    # A display of its own: windows of tests running beside this one carry the same title.
    display_file="$home/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    started+=("$!")
    wait_for 30 test -s "$display_file" || fail "no virtual display"
    export DISPLAY=":$(head -n 1 "$display_file")"

    # Starts the program on the simulated network with HOME $1, made here, writing to $1.out;
    # sets running to its pid.
    start_with_home() {
        mkdir -p "$1"
        HOME="$1" "$program" --simulate > "$1.out" 2>&1 &
        running=$!
        started+=("$running")
    }

    # A bad network file: its error, exit status 2, nothing started.
    echo '{ "devices": [' > "$home/bad.json"
    HOME="$home" timeout 60 "$program" "--simulate=$home/bad.json" > "$home/bad.out" 2> "$home/bad.err"
    status=$?
    [ "$status" -eq 2 ] || fail "bad network file: exit status $status"
    [ -s "$home/bad.err" ] || fail "bad network file: nothing on standard error"
    [ -f "$log" ] && fail "bad network file: the program started"
    grep -qF "shutdown at: " "$home/bad.err" && fail "bad network file: a shut-down line for a run that never began"

    # Cloud settings that are no object: their error, exit status 2, nothing started.
    echo '[ "servicesHost" ]' > "$home/cloud.json"
    HOME="$home" timeout 60 "$program" --simulate "--cloud=$home/cloud.json" > "$home/cloud.out" 2> "$home/cloud.err"
    status=$?
    [ "$status" -eq 2 ] || fail "cloud settings that are no object: exit status $status"
    [ -s "$home/cloud.err" ] || fail "cloud settings that are no object: nothing on standard error"
    [ -f "$log" ] && fail "cloud settings that are no object: the program started"

    HOME="$home" "$program" --simulate > "$home/first.out" 2>&1 &
    first=$!
    started+=("$first")
    wait_for 60 has_window || fail "no window titled \"$title\""

    HOME="$home" timeout 60 "$program" --simulate > "$home/second.out" 2>&1
    status=$?
    [ "$status" -eq 0 ] || fail "second launch: exit status $status"
    grep -qF "shutdown at: " "$home/second.out" && fail "second launch: a shut-down line for a run that never began"
    wait_for 30 log_has "Resuming UI" || fail "the first instance did not log \"Resuming UI\""
    [ "$(windows_titled)" -eq 1 ] || fail "$(windows_titled) windows after the second launch"
    handed_over="TAV is already running with the settings in $home/.config/Hovrin: its window was brought to the front."
    [ "$(grep -cxF "$handed_over" "$home/second.out")" -eq 1 ] \
        || fail "second launch: not the one hand-over line: $(cat "$home/second.out")"

    # Another settings folder (another HOME) is another program: it starts beside the first.
    start_with_home "$home/other"
    other=$running
    other_log="$(log_of "$home/other")"
    wait_for 60 grep -qF "TAV starting..." "$other_log" 2>/dev/null \
        || fail "a start with another HOME did not run: $(cat "$home/other.out")"
    two_windows() { [ "$(windows_titled)" -eq 2 ]; }
    wait_for 60 two_windows || fail "$(windows_titled) windows with two settings folders"
    log="$other_log" terminate_and_check "$other" "$other"

    terminate_and_check "$first" "$first"

    # On the USB adapter the cloud settings are not read (the file above is no object): one line.
    HOME="$home" "$program" "--cloud=$home/cloud.json" > "$home/hardware.out" 2>&1 &
    hardware=$!
    started+=("$hardware")
    wait_for 60 log_has "Not on the simulated network: the cloud settings $home/cloud.json are not used." \
        || fail "no line for cloud settings on the USB adapter"
    [ "$(grep -c "the cloud settings" "$log")" -eq 1 ] || fail "more than one line for the cloud settings"
    terminate_and_check "$hardware" "$hardware"

    # Ctrl+C, then at once a SIGTERM on top, and more until the program is gone: once its
    # shut-down has begun it finishes it, settings saved.
    quit_home="$home/quit"
    start_with_home "$quit_home"
    quitting=$running
    log="$(log_of "$quit_home")"
    wait_for 60 has_window || fail "no window titled \"$title\" for the quit: $(cat "$home/quit.out")"
    kill -INT "$quitting" || fail "no process to stop"
    for _ in $(seq 3000); do
        kill -TERM "$quitting" 2>/dev/null || break
        sleep 0.01
    done
    ended_cleanly "$quitting" "SIGINT and SIGTERM"
    settings_saved "$quit_home" || fail "the settings were not saved after SIGINT and SIGTERM"

    # The terminal it ran in closed: its hang-up (SIGHUP) is a quit like SIGTERM, and what the
    # program still writes, into a pipe whose reader went with the terminal, neither ends nor
    # stalls it.
    hup_home="$home/hang-up"
    mkdir -p "$hup_home"
    mkfifo "$home/hang-up.pipe"
    cat "$home/hang-up.pipe" > "$home/hang-up.out" &
    reader=$!
    started+=("$reader")
    HOME="$hup_home" "$program" --simulate > "$home/hang-up.pipe" 2>&1 &
    hung_up=$!
    started+=("$hung_up")
    log="$(log_of "$hup_home")"
    wait_for 60 log_has "Simulated device:" || fail "the program did not start for the hang-up"
    wait_for 60 has_window || fail "no window titled \"$title\" for the hang-up"
    kill -KILL "$reader"
    kill -HUP "$hung_up" || fail "no process to hang up"
    ended_cleanly "$hung_up" "SIGHUP with its output's reader gone"
    settings_saved "$hup_home" || fail "the settings were not saved after SIGHUP"
    ;;
launch)
    launch "$home" "$home/launch.out"
    log_has "TAV starting..." || fail "no \"TAV starting...\" in the log"

    # The cloud stand-in runs beside it, and the program was handed its settings.
    standin="$(pgrep -P "$outer" -x cloud-standin | head -n 1)"
    [ -n "$standin" ] || fail "no cloud stand-in beside the program"
    started+=("$standin")
    cloud_file="$(tr '\0' '\n' < "/proc/$child/cmdline" | sed -n 's/^--cloud=//p')"
    [ -n "$cloud_file" ] || fail "the program was not given --cloud"
    grep -qF '"servicesHost"' "$cloud_file" || fail "no cloud settings in $cloud_file"
    account_file="$(dirname "$cloud_file")/account.json"
    grep -qF "the account to log in with (e-mail address and password) is in $account_file." "$home/launch.out" \
        || fail "the launcher does not name the account file $account_file: $(cat "$home/launch.out")"

    # The launcher names the virtual display, and the window is on it.
    window_on_named_display "$home/launch.out"
    grep -qF "stop it with Ctrl+C here or kill $outer" <<<"$line" || fail "the line does not say how to stop it: $line"

    # Stopped as that line says: kill PID, SIGTERM to the launcher alone.
    terminate_and_check "$outer" "$outer"
    settings_saved "$home" || fail "the settings were not saved after kill $outer"
    kill -0 "$child" 2>/dev/null && fail "the program outlived the launcher"
    kill -0 "$standin" 2>/dev/null && fail "the cloud stand-in outlived the program"
    [ -e "$cloud_file" ] && fail "the cloud stand-in's folder was left behind"

    # Ctrl+C in the launcher's terminal: SIGINT to its whole process group, the program too.
    ctrl_home="$home/ctrl-c"
    launch "$ctrl_home" "$home/ctrl-c.out"
    window_on_named_display "$home/ctrl-c.out"
    kill -INT -- "-$outer" || fail "no process group to stop"
    ended_cleanly "$outer" Ctrl+C
    settings_saved "$ctrl_home" || fail "the settings were not saved after Ctrl+C"
    kill -0 "$child" 2>/dev/null && fail "the program outlived the launcher after Ctrl+C"

    # Its terminal hung up: SIGHUP to its whole process group, the program too, which the
    # launcher started with SIGHUP ignored; the launcher passes the stop on once, waits for the
    # program and ends the cloud stand-in after it.
    hup_home="$home/hang-up"
    launch "$hup_home" "$home/hang-up.out"
    window_on_named_display "$home/hang-up.out"
    standin="$(pgrep -P "$outer" -x cloud-standin | head -n 1)"
    [ -n "$standin" ] || fail "no cloud stand-in beside the program for the hang-up"
    started+=("$standin")
    kill -HUP -- "-$outer" || fail "no process group to hang up"
    ended_cleanly "$outer" "SIGHUP to the launcher's process group"
    settings_saved "$hup_home" || fail "the settings were not saved after SIGHUP"
    kill -0 "$child" 2>/dev/null && fail "the program outlived the launcher after SIGHUP"
    kill -0 "$standin" 2>/dev/null && fail "the cloud stand-in outlived the program after SIGHUP"

    # The same from a terminal that is closed: an interactive shell on a pseudo-terminal of its
    # own (script) runs the launcher, and the terminal goes; the shell, hung up, hangs up its job,
    # whose output goes to the closed terminal from then on.
    tty_home="$home/terminal"
    mkdir -p "$tty_home"
    mkfifo "$home/keys"
    HOME="$tty_home" SHELL=/bin/sh env -u DISPLAY script -q -c 'exec bash --norc --noprofile -i' /dev/null \
        < "$home/keys" > "$home/terminal.out" 2>&1 &
    terminal=$!
    started+=("$terminal")
    exec 7>"$home/keys"   # the keyboard stays open until the terminal goes
    printf '%q %q\n' "$launcher" "$program" >&7
    log="$(log_of "$tty_home")"
    wait_for 60 log_has "No USB adapter found: using the simulated network." \
        || fail "the launcher did not start the program in the terminal: $(cat "$home/terminal.out")"
    window_on_named_display "$home/terminal.out"
    shell="$(pgrep -P "$terminal" | head -n 1)"
    outer="$(pgrep -P "$shell" | head -n 1)"
    [ -n "$outer" ] || fail "no launcher in the terminal"
    child="$(pgrep -P "$outer" -x TAVv5 | head -n 1)"
    standin="$(pgrep -P "$outer" -x cloud-standin | head -n 1)"
    [ -n "$child" ] && [ -n "$standin" ] || fail "no program and cloud stand-in under the launcher in the terminal"
    started+=("$outer" "$child" "$standin")
    kill -KILL "$terminal"
    exec 7>&-
    for _ in $(seq 300); do alive "$outer" || break; sleep 0.1; done
    alive "$outer" && fail "the launcher still runs 30 s after its terminal closed"
    last_line_is_shutdown || fail "\"shutdown at: \" is not the last log line after the terminal closed"
    settings_saved "$tty_home" || fail "the settings were not saved after the terminal closed"
    alive "$child" && fail "the program outlived the launcher after the terminal closed"
    alive "$standin" && fail "the cloud stand-in outlived the program after the terminal closed"

    # What the launcher passes on, noted by a stand-in for the program: kill PID goes on as one
    # SIGINT, and stops on top (a Ctrl+C, which reaches the program itself too, kill PID again, a
    # hang-up), however often they come, ask no more.
    record="$home/signals"
    cat > "$home/note-signals" <<'NOTER'
#!/usr/bin/perl
# Notes each SIGINT and SIGTERM in the file RECORD names; ends once RECORD.end exists (or after
# a minute, should the test have failed before).
use strict;
use warnings;
my $record = $ENV{RECORD};
my $latest = time + 60;
sub note { open (my $file, '>>', $record) or die; print $file "$_[0]\n"; close $file; }
$SIG{INT} = sub { note ('INT') };
$SIG{TERM} = sub { note ('TERM') };
note ('up');
select (undef, undef, undef, 0.02) until -e "$record.end" || time > $latest;
NOTER
    chmod +x "$home/note-signals"
    # A cloud stand-in that notes its signals too: a Ctrl+C must leave it up for the program's
    # shut-down (which may still cancel a cloud job), until the launcher ends it after the program.
    cat > "$home/note-cloud-signals" <<'NOTER'
#!/usr/bin/perl
use strict;
use warnings;
my $record = "$ENV{RECORD}.cloud";
sub note { open (my $file, '>>', $record) or die; print $file "$_[0]\n"; close $file; }
$SIG{INT} = sub { note ('INT') };
$SIG{TERM} = sub { note ('TERM'); exit 0 };
open (my $settings, '>', "$ARGV[0]/cloud.json") or die; print $settings "{}\n"; close $settings;
$| = 1;
print "cloud-standin ready on 127.0.0.1:1\n";
note ('up');
select (undef, undef, undef, 0.02) while 1;
NOTER
    chmod +x "$home/note-cloud-signals"
    # A display named: the launcher starts nothing but the program and the cloud stand-in.
    RECORD="$record" DISPLAY=:0 TAV_CLOUD_STANDIN="$home/note-cloud-signals" \
        setsid env --default-signal=INT "$launcher" "$home/note-signals" > "$home/noted.out" 2>&1 &
    outer=$!
    started+=("$outer")
    noted() { [ "$(grep -cx "$1" "$record" 2>/dev/null)" -ge "$2" ]; }
    wait_for 30 noted up 1 || fail "the signal-noting stand-in did not start: $(cat "$home/noted.out")"
    kill -TERM "$outer" || fail "no launcher for the stand-in"
    wait_for 30 noted INT 1 || fail "kill PID was not passed on to the stand-in"
    kill -INT -- "-$outer" || fail "no process group for the stand-in"
    wait_for 30 noted INT 2 || fail "the stand-in did not get the Ctrl+C"
    kill -TERM "$outer"
    kill -HUP "$outer"
    touch "$record.end"
    ended_with_0 "$outer" "the launcher's program ended with 0"
    [ "$(tr '\n' ' ' < "$record")" = "up INT INT " ] \
        || fail "the program got, in order: $(tr '\n' ' ' < "$record")(expected: up INT INT)"
    [ "$(tr '\n' ' ' < "$record.cloud")" = "up TERM " ] \
        || fail "the cloud stand-in got, in order: $(tr '\n' ' ' < "$record.cloud")(expected: up TERM)"
    ;;
launch-stops)
    # Stops in the launcher's first moments, before the program may have started or be able to
    # take them: each ends everything as a later one does, status 0, "shutdown at: " last in the
    # log, settings saved, nothing left running, in every run. A Ctrl+C at once after its display
    # line (five runs); a hang-up (its terminal closed) from its first line on, at moments 10 ms
    # apart; a Ctrl+C from its first line on when it started with SIGTERM ignored, as some task
    # runners start their jobs (the program keeps it ignored); and stops before its first line
    # (below). The runs go side by side, each launcher in a session of its own writing into a
    # pipe that is read here.
    # Copies the lines of launcher $1; $4 ms after the first that begins with $3, sends SIG$2 to
    # its process group and notes what the launcher then runs (program, display, cloud stand-in)
    # in $5.
    stop_after_line() {
        local line stopped=false
        while IFS= read -r line; do
            printf '%s\n' "$line"
            if ! $stopped && [[ "$line" == "$3"* ]]; then
                stopped=true
                [ "$4" -eq 0 ] || sleep "$(printf '0.%03d' "$4")"
                kill "-$2" -- "-$1"
                pgrep -P "$1" > "$5"
            fi
        done
    }
    early_runs=()
    # Starts run $1: the launcher with env's options $5..., stopped as stop_after_line $2 $3 $4 says.
    start_early_run() {
        local run="$1" signal="$2" line_start="$3" ms="$4"
        shift 4
        mkdir -p "$home/$run"
        mkfifo "$home/$run.pipe"
        HOME="$home/$run" setsid env -u DISPLAY --default-signal=INT "$@" "$launcher" "$program" \
            > "$home/$run.pipe" 2>&1 &
        early_runs+=("$run:$!")
        started+=("$!")
        stop_after_line "$!" "$signal" "$line_start" "$ms" "$home/$run.children" \
            < "$home/$run.pipe" > "$home/$run.out" &
        started+=("$!")
    }
    for run in 1 2 3 4 5; do start_early_run "ctrl-c-$run" INT "No display found: " 0; done
    for ms in 0 10 20 30 40 50 60 70 80 90 100; do start_early_run "hang-up-$ms" HUP "" "$ms"; done
    for ms in 0 30 60; do start_early_run "sigterm-ignored-$ms" INT "" "$ms" --ignore-signal=TERM; done
    # A hang-up, a Ctrl+C or a SIGTERM (to the process group, which only the launcher takes then)
    # while the launcher starts its watcher or the program (TAV_LAUNCH_TEST_PAUSE holds it there
    # a second). The program's start goes on, and the stop with it; before the watcher runs,
    # nothing else does: the launcher just ends, and its watcher with it.
    declare -A before_program=()
    for signal in HUP INT TERM; do
        start_early_run "program-start-$signal" "$signal" "Pausing as the program starts" 0 TAV_LAUNCH_TEST_PAUSE=program
        start_early_run "watcher-start-$signal" "$signal" "Pausing as the watcher starts" 0 TAV_LAUNCH_TEST_PAUSE=watcher
        before_program["watcher-start-$signal"]="$signal"
    done
    # A stop while the launcher sends its watcher a line, its standard output on the watcher's
    # pipe meanwhile (TAV_LAUNCH_TEST_PAUSE holds it there a second, in each line). Lines 1 to 4
    # (the cloud stand-in's folder and process, the display's file and process) come before the
    # program starts: a hang-up, a Ctrl+C or a SIGTERM ends the launcher as above. Line 5 names
    # the program's child, just started: a hang-up or a Ctrl+C (a SIGTERM to the process group
    # is no way to stop it, as it would reach the program too) is taken by the program, or ends
    # that child before it runs the program, and the launcher as above.
    declare -A program_just_started=()
    for line in 1 2 3 4 5; do
        for signal in HUP INT TERM; do
            run="watcher-line-$line-$signal"
            if [ "$line" -lt 5 ]; then
                before_program[$run]="$signal"
            elif [ "$signal" != TERM ]; then
                program_just_started[$run]="$signal"
            else
                continue
            fi
            start_early_run "$run" "$signal" "Pausing as line $line goes to the watcher:" 0 TAV_LAUNCH_TEST_PAUSE=watcher-lines
        done
    done
    # With SIGTERM ignored from the start, a Ctrl+C while the cloud stand-in starts, before it can
    # take the launcher's SIGTERM: the launcher ends, and the stand-in with it once it has started.
    # This stand-in is slow to start: it says so in the run's output, and starts the real one two
    # seconds later.
    cat > "$home/slow-standin" <<'STANDIN'
#!/usr/bin/perl
# Not held up should the test have gone: its output is a pipe that may have lost its reader.
use Fcntl;
if (sysopen (my $output, $ENV{SAY_STARTING_TO}, O_WRONLY | O_NONBLOCK)) { print $output "The cloud stand-in starts\n"; close $output; }
select (undef, undef, undef, 2);
exec { $ENV{REAL_STANDIN} } $ENV{REAL_STANDIN}, @ARGV or die;
STANDIN
    chmod +x "$home/slow-standin"
    start_early_run standin-start INT "The cloud stand-in starts" 0 --ignore-signal=TERM \
        "TAV_CLOUD_STANDIN=$home/slow-standin" "REAL_STANDIN=$(dirname "$program")/../../sim/cloud-standin" \
        "SAY_STARTING_TO=$home/standin-start.pipe"
    before_program[standin-start]=INT
    # What is left of run $run (launcher $outer): in its session, or noted when it was stopped.
    left_of_run() {
        ps -o pid=,stat=,args= -s "$outer" | awk '$2 !~ /^Z/'
        while read -r pid; do
            alive "$pid" && ps -o pid=,args= -p "$pid"
        done < "$home/$run.children"
    }
    nothing_left_of_run() { [ -z "$(left_of_run)" ]; }
    for entry in "${early_runs[@]}"; do
        run="${entry%:*}"
        outer="${entry##*:}"
        wait_for 60 test -e "$home/$run.children" || fail "run $run: never stopped: $(cat "$home/$run.out")"
        log="$(log_of "$home/$run")"
        launcher_status=0
        ended "$outer" "run $run" || launcher_status=$?
        # A program that never logged never ran: its child ended before it could.
        [ -z "${program_just_started[$run]:-}" ] || [ -e "$log" ] || before_program[$run]="${program_just_started[$run]}"
        if [ -n "${before_program[$run]:-}" ]; then
            # The launcher ends as the stop's signal ends it: status 128 plus the signal's number.
            signal_status=$((128 + $(kill -l "${before_program[$run]}")))
            [ "$launcher_status" -eq "$signal_status" ] \
                || fail "run $run: exit status $launcher_status, not $signal_status"
            [ -e "$log" ] && fail "run $run: the program started"
            # A watcher left alone ends once it sees the launcher gone.
            wait_for 30 nothing_left_of_run || fail "run $run: left running 30 s after the launcher ended: $(left_of_run)"
            continue
        fi
        [ "$launcher_status" -eq 0 ] || fail "exit status $launcher_status after run $run"
        last_line_is_shutdown || fail "\"shutdown at: \" is not the last log line after run $run"
        settings_saved "$home/$run" || fail "run $run: the settings were not saved"
        nothing_left_of_run || fail "run $run: left running: $(left_of_run)"
    done

    # The launcher killed with SIGKILL, which it cannot trap: what it started ends all the same,
    # the program as on a Ctrl+C (settings saved, "shutdown at: " last in the log), then its
    # display and cloud stand-in, so no later start hands over to a window nobody sees.
    killed_home="$home/killed"
    launch "$killed_home" "$home/killed.out"
    window_on_named_display "$home/killed.out"
    display_server="$(pgrep -P "$outer" -x Xvfb | head -n 1)"
    standin="$(pgrep -P "$outer" -x cloud-standin | head -n 1)"
    [ -n "$display_server" ] && [ -n "$standin" ] || fail "no display and cloud stand-in under the launcher to kill"
    started+=("$display_server" "$standin")
    kill -KILL "$outer"
    wait "$outer" 2>/dev/null
    left_of_killed() {
        ps -o pid=,stat=,args= -s "$outer" | awk '$2 !~ /^Z/'
        for pid in "$display_server" "$standin"; do alive "$pid" && ps -o pid=,args= -p "$pid"; done
    }
    nothing_left_of_killed() { [ -z "$(left_of_killed)" ]; }
    wait_for 30 nothing_left_of_killed || fail "left running 30 s after the launcher was killed: $(left_of_killed)"
    last_line_is_shutdown || fail "\"shutdown at: \" is not the last log line after the launcher was killed"
    settings_saved "$killed_home" || fail "the settings were not saved after the launcher was killed"
    ;;
run)
    # A checkout whose build folder is configured and whose program is built (the program under
    # test); cmake is a stand-in that notes its arguments.
    checkout="$home/checkout"
    mkdir -p "$checkout/scripts" "$checkout/build/app/src/app" "$home/bin" "$home/elsewhere"
    cp "$launcher/run-app.sh" "$launcher/launch-app.sh" "$checkout/scripts/"
    printf '#!/bin/sh\n' > "$checkout/scripts/install-deps.sh"
    ln -s "$program" "$checkout/build/app/src/app/TAVv5"
    echo "CMAKE_GENERATOR:INTERNAL=Ninja" > "$checkout/build/app/CMakeCache.txt"
    printf '#!/bin/sh\necho "$*" >> "%s"\n' "$home/cmake-calls" > "$home/bin/cmake"
    chmod +x "$checkout/scripts/install-deps.sh" "$home/bin/cmake"
    cp "$network_file" "$home/elsewhere/net.json"

    cd "$home/elsewhere" || fail "no folder to run from"
    HOME="$home" PATH="$home/bin:$PATH" env -u DISPLAY "$checkout/scripts/run-app.sh" --simulate=net.json \
        > "$home/run.out" 2>&1 &
    outer=$!
    started+=("$outer")
    wait_for 60 log_has "Simulated network: $home/elsewhere/net.json" \
        || fail "the network file was not taken from the caller's folder: $(cat "$home/run.out")"
    for device in "V810A, unique id 0x10A001" "T630A, unique id 0x10A002" "U740A, unique id 0x10B003"; do
        log_has "Simulated device: $device" || fail "device \"$device\" not listed"
    done
    grep -q -- "-S" "$home/cmake-calls" && fail "configured again with a build folder there: $(cat "$home/cmake-calls")"
    child="$(pgrep -P "$outer" -x TAVv5 | head -n 1)"
    [ -n "$child" ] || fail "the program is not the run command's child"
    started+=("$child")
    terminate_and_check "$outer" "$child"
    ;;
*)
    echo "unknown mode $mode"; exit 1 ;;
esac
echo PASS
