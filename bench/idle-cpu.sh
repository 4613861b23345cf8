#!/usr/bin/env bash
# The program's CPU share, in percent of one core, while it sits idle on the default simulated
# network: started on a temporary HOME, left to settle (splash screen gone, devices online),
# then measured from the kernel's count of its CPU time over the period. The threads that used
# the most are listed after it.
#   bench/idle-cpu.sh [PATH/TO/TAVv5 [SECONDS]]    (build/app/src/app/TAVv5, 30 s)
# Without a display the program runs on a virtual one of its own.
set -euo pipefail
checkout="$(cd "$(dirname "$0")/.." && pwd)"
program="${1:-$checkout/build/app/src/app/TAVv5}"
seconds="${2:-30}"
settle_seconds=10

home="$(mktemp -d)"
started=()
cleanup() {
    for pid in "${started[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$home"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$home/display" >/dev/null 2>&1 &
    started+=("$!")
    for _ in $(seq 100); do [ -s "$home/display" ] && break; sleep 0.1; done
    [ -s "$home/display" ] || { echo "The virtual display (Xvfb) did not start." >&2; exit 1; }
    export DISPLAY=":$(head -n 1 "$home/display")"
fi

HOME="$home" "$program" --simulate >/dev/null 2>&1 &
pid=$!
started=("$pid" "${started[@]}")
log="$home/.local/state/Hovrin/tav5.log"
for _ in $(seq 300); do [ -f "$log" ] && grep -q "^Simulated network: " "$log" && break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null || { echo "The program did not start." >&2; exit 1; }
sleep "$settle_seconds"

ticks_per_second="$(getconf CLK_TCK)"
# User and system time of a process or thread, in clock ticks (the fields after the name).
cpu_ticks() { sed 's/^.*) //' "$1" | awk '{ print $12 + $13 }'; }
declare -A before=()
for task in /proc/"$pid"/task/*; do before[${task##*/}]="$(cpu_ticks "$task/stat")"; done
total_before="$(cpu_ticks /proc/"$pid"/stat)"
sleep "$seconds"
kill -0 "$pid" 2>/dev/null || { echo "The program ended during the measurement." >&2; exit 1; }
total_after="$(cpu_ticks /proc/"$pid"/stat)"

awk -v t="$((total_after - total_before))" -v hz="$ticks_per_second" -v s="$seconds" \
    'BEGIN { printf "Idle CPU over %d s on the default simulated network: %.2f%% of one core\n", s, 100 * t / hz / s }'
# The threads' list is told after the measurement: a thread that used no time (or ended since)
# is left out, and none of it changes the script's status.
for task in /proc/"$pid"/task/*; do
    id="${task##*/}"
    now="$(cpu_ticks "$task/stat" 2>/dev/null)" || continue
    name="$(cat "$task/comm" 2>/dev/null)" || continue
    used=$(( now - ${before[$id]:-0} ))
    if [ "$used" -gt 0 ]; then printf '%8d %s\n' "$used" "$name"; fi
done | sort -rn | awk -v hz="$ticks_per_second" -v s="$seconds" \
    'NR <= 5 { name = $2; for (i = 3; i <= NF; ++i) name = name " " $i; printf "  %-18s %.2f%%\n", name, 100 * $1 / hz / s }'
