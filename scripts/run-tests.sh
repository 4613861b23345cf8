#!/usr/bin/env bash
# Installs what is missing, builds every test with the sanitizers and runs them all with ctest;
# then builds the test programs of the layers where threads meet once more with ThreadSanitizer
# and runs them again there. At the end it prints the processor time of each stage and of the
# whole command, and then ctest's closing lines once more, so that the run still ends with them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Let ccache share objects between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs="$(nproc)"

# GUI tests need a display; a virtual one is started when none is there. The first argument is
# how many tests run at once.
run_ctest() {
    local test_jobs="$1"
    shift
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        # -noreset: the server stays up while no test is connected, so a test connecting just
        # as the last one leaves never meets a server that is resetting.
        xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j"$test_jobs" "$@"
    else
        ctest --output-on-failure -j"$test_jobs" "$@"
    fi
}

# Ninja starts a target's compiling before the libraries it links are done, which keeps both
# cores of a small machine busy. Clang compiles the sanitized code in about 60% of GCC's time
# (the release program is still built by GCC). A build folder made earlier with another
# generator or compiler is made anew.
configure() {
    local folder="$1"
    shift
    if [ -f "$folder/CMakeCache.txt" ] && { ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$folder/CMakeCache.txt" \
        || ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' "$folder/CMakeCache.txt"; }; then
        rm -rf "$folder"
    fi
    cmake -S . -B "$folder" -G Ninja -DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)" \
        -DCMAKE_BUILD_TYPE=Debug -DTAV_BUILD_TESTS=ON -DTAV_BUILD_BENCH=OFF "$@"
}

# ---- processor time ----
# bash's `times`, run in this shell (not in a subshell, which would count only its own), gives
# the user and system time of every finished process the command waited for: children,
# grandchildren and so on. Sets cpu_user and cpu_system, in seconds.
times_file="$(mktemp)"
cpu_times() {
    times >"$times_file"
    read -r cpu_user cpu_system < <(awk 'NR == 2 {
        split ($1, u, /[ms]/); split ($2, s, /[ms]/)
        printf "%.1f %.1f\n", u[1] * 60 + u[2], s[1] * 60 + s[2] }' "$times_file")
}
stage_names=()
stage_seconds=()
cpu_times
stage_start="$(awk -v u="$cpu_user" -v s="$cpu_system" 'BEGIN { print u + s }')"
end_stage() {
    cpu_times
    local now
    now="$(awk -v u="$cpu_user" -v s="$cpu_system" 'BEGIN { print u + s }')"
    stage_names+=("$1")
    stage_seconds+=("$(awk -v a="$now" -v b="$stage_start" 'BEGIN { print a - b }')")
    stage_start="$now"
}

ctest_log="$(mktemp)"
trap 'rm -f "$ctest_log" "$times_file"' EXIT

# Runs ctest in the build folder with that many tests at once, its output also kept for the
# closing lines.
run_stage_tests() {
    local status=0
    (cd "$1" && run_ctest "$2") 2>&1 | tee "$ctest_log" || status=$?
    return "$status"
}

finish() {
    local status="$1" line="" i
    cpu_times
    echo
    for i in "${!stage_names[@]}"; do
        line+="${line:+, }${stage_names[$i]} $(awk -v s="${stage_seconds[$i]}" 'BEGIN { printf "%.1f", s / 60 }')"
    done
    echo "Processor time (CPU-minutes, user + system): ${line}"
    awk -v u="$cpu_user" -v s="$cpu_system" \
        'BEGIN { printf "Processor time of the whole test command: %.1f CPU-minutes (user %.1f, system %.1f)\n", (u + s) / 60, u / 60, s / 60 }'
    # ctest's closing lines (the result, the failed tests, the total time), which CI reads last.
    echo
    sed -n '/tests passed, .* tests failed out of/,$p' "$ctest_log"
    exit "$status"
}

# The benchmarks are no test: they are built when asked (bench/README.md).
configure build/test -DTAV_SANITIZE=ON
cmake --build build/test -j"$jobs"
end_stage "AddressSanitizer build"
status=0
# Many window and road tests wait on the simulated studio's timing part of their time: two tests
# more than there are cores keep the cores busy meanwhile.
run_stage_tests build/test $((jobs + 2)) || status=$?
end_stage "its tests"
[ "$status" -eq 0 ] || finish "$status"

# A data race fails the test that ran into it (the tests set TSAN_OPTIONS=halt_on_error=1).
# This build makes and runs the test programs of the layers where threads meet and of the
# windows that start workers (TAV_THREAD_TEST_TARGETS in cmake/TavTargets.cmake).
configure build/tsan -DTAV_THREAD_SANITIZER=ON
cmake --build build/tsan -j"$jobs" --target thread_tests
end_stage "ThreadSanitizer build"
# The thread sanitizer's runtime keeps its tests busy throughout: one test a core.
run_stage_tests build/tsan "$jobs" || status=$?
end_stage "its tests"
finish "$status"
