#!/usr/bin/env bash
# Installs what is missing and compiles the whole tree with GCC to check its warnings; builds
# every test with the sanitizers and runs them all with ctest; then builds the test programs of the
# layers where threads meet once more with ThreadSanitizer and runs them again there. At the end
# it prints the processor time of each stage and of the whole command (also when a stage fails),
# and then ctest's closing lines once more, so that the run still ends with them.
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

# A build folder made earlier with another generator or C++ compiler (the second argument, the
# compiler's file name) is made anew.
fresh_folder() {
    if [ -f "$1/CMakeCache.txt" ] && { ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$1/CMakeCache.txt" \
        || ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*/$2\$" "$1/CMakeCache.txt"; }; then
        rm -rf "$1"
    fi
}

# Ninja starts a target's compiling before the libraries it links are done, which keeps both
# cores of a small machine busy. Clang compiles the sanitized code in about 60% of GCC's time.
configure() {
    local folder="$1"
    shift
    fresh_folder "$folder" clang++
    cmake -S . -B "$folder" -G Ninja -DCMAKE_C_COMPILER="$(command -v clang)" -DCMAKE_CXX_COMPILER="$(command -v clang++)" \
        -DCMAKE_BUILD_TYPE=Debug -DTAV_BUILD_TESTS=ON -DTAV_BUILD_BENCH=OFF "$@"
}

# GCC, Debian's default compiler, builds the release program and any build that names no
# compiler: it compiles every file of ours once more, the tests' and the benchmarks' included,
# with its warnings as errors (the tests' build makes them so). A warning needs the compiling
# only (-fsyntax-only would miss the warnings of code generation, a missing return among them):
# no optimising and no debug information (no build type, as a plain `cmake -S . -B build`
# makes). Ninja would first link the helper programs that some test programs depend on, and with
# them compile the framework, whose files are compiled with warnings off: so only the generated
# sources are made through Ninja (which links and runs the resource generator, the one program
# this stage makes), and each other object is compiled by its own command; a failing one is
# printed whole with the file it compiled, and the rest still run.
check_with_gcc() {
    local folder=build/gcc targets objects batches runs batch_count batched_files=0
    fresh_folder "$folder" g++
    cmake -S . -B "$folder" -G Ninja -DCMAKE_C_COMPILER="$(command -v gcc)" -DCMAKE_CXX_COMPILER="$(command -v g++)" \
        -DCMAKE_BUILD_TYPE= -DTAV_BUILD_TESTS=ON -DTAV_BUILD_BENCH=ON -DTAV_WARNINGS_AS_ERRORS=ON \
        -DTAV_SANITIZE=OFF -DTAV_THREAD_SANITIZER=OFF
    targets="$(ninja -C "$folder" -t targets all)"
    # shellcheck disable=SC2046 # one file a word
    ninja -C "$folder" -j"$jobs" $(awk -F': ' '$2 == "CUSTOM_COMMAND" && $1 !~ /\.util$/ { print $1 }' <<<"$targets")
    # The generator's own file was compiled (with the same warnings) for the step above.
    objects="$(awk -F': ' '$2 ~ /^(C|CXX)_COMPILER__/ && $2 !~ /^CXX_COMPILER__(juce_modules|tav_binary_data_generator)_/ { print $1 }' <<<"$targets")"
    # A batch's source includes its files, one line each.
    batches="$(sed -n 's|^\(.*/Unity/unity_[^/]*\)\.o$|\1|p' <<<"$objects")"
    runs="$(grep -c . <<<"$objects")"
    batch_count="$(grep -c . <<<"$batches" || true)"
    if [ -n "$batches" ]; then
        batched_files="$(cd "$folder" && xargs -d '\n' cat <<<"$batches" | grep -c '^#include')"
    fi
    echo "Compiling $((runs - batch_count + batched_files)) files with GCC in $runs runs of the compiler" \
        "($batch_count of them batches of a target's files)"
    (cd "$folder" && xargs -d '\n' dirname <<<"$objects" | sort -u | xargs -d '\n' mkdir -p)
    # The precompiled headers first: the other objects load them.
    local status=0
    # shellcheck disable=SC2046 # one file a word
    compile_each "$folder" $(grep '\.gch$' <<<"$objects") || status=$?
    # shellcheck disable=SC2046 # one file a word
    compile_each "$folder" $(grep -v '\.gch$' <<<"$objects") || status=$?
    return "$status"
}

# Compiles each object (after the build folder) by its own command, all cores at once.
compile_each() {
    local folder="$1"
    shift
    [ "$#" -gt 0 ] || return 0
    # shellcheck disable=SC2016 # the script's $1 is its argument
    ninja -C "$folder" -t commands -s "$@" | (cd "$folder" && xargs -d '\n' -n 1 -P "$jobs" sh -c '
        out="$(sh -c "$1" 2>&1)" || { printf "FAILED: %s\n%s\n" "${1##* -o }" "$out"; exit 1; }
        [ -z "$out" ] || printf "%s\n" "$out"' compile)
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
# A stage that fails ends the command here (set -e): the processor time is printed all the same.
running_stage="GCC compile"
finished=false
# shellcheck disable=SC2317 # run by the trap
on_exit() {
    local status=$?
    if ! "$finished"; then
        end_stage "$running_stage (failed)"
        print_processor_time
    fi
    rm -f "$ctest_log" "$times_file"
    exit "$status"
}
trap on_exit EXIT

# Runs ctest in the build folder with that many tests at once, its output also kept for the
# closing lines.
run_stage_tests() {
    local status=0
    (cd "$1" && run_ctest "$2") 2>&1 | tee "$ctest_log" || status=$?
    return "$status"
}

print_processor_time() {
    local line="" i
    cpu_times
    echo
    for i in "${!stage_names[@]}"; do
        line+="${line:+, }${stage_names[$i]} $(awk -v s="${stage_seconds[$i]}" 'BEGIN { printf "%.1f", s / 60 }')"
    done
    echo "Processor time (CPU-minutes, user + system): ${line}"
    awk -v u="$cpu_user" -v s="$cpu_system" \
        'BEGIN { printf "Processor time of the whole test command: %.1f CPU-minutes (user %.1f, system %.1f)\n", (u + s) / 60, u / 60, s / 60 }'
}

finish() {
    finished=true
    print_processor_time
    # ctest's closing lines (the result, the failed tests, the total time), which CI reads last.
    echo
    sed -n '/tests passed, .* tests failed out of/,$p' "$ctest_log"
    exit "$1"
}

# A GCC fault stops the command here, before the long test runs.
check_with_gcc
end_stage "GCC compile"

running_stage="AddressSanitizer build"
# The benchmarks are no test: GCC has compiled them above, nothing runs them (bench/README.md).
configure build/test -DTAV_SANITIZE=ON
cmake --build build/test -j"$jobs"
end_stage "AddressSanitizer build"
running_stage="its tests"
status=0
# Two tests more than there are cores: the window and road tests wait for part of their time.
# On two cores with the other cores busy, one test a core took a sixth longer (885 s against
# 750) for the same processor time.
run_stage_tests build/test $((jobs + 2)) || status=$?
end_stage "its tests"
[ "$status" -eq 0 ] || finish "$status"

# A data race fails the test that ran into it (the tests set TSAN_OPTIONS=halt_on_error=1).
# This build makes and runs the test programs of the layers where threads meet and of the
# windows that start workers (TAV_THREAD_TEST_TARGETS in cmake/TavTargets.cmake).
running_stage="ThreadSanitizer build"
configure build/tsan -DTAV_THREAD_SANITIZER=ON
cmake --build build/tsan -j"$jobs" --target thread_tests
end_stage "ThreadSanitizer build"
running_stage="its tests"
# The thread sanitizer's runtime keeps its tests busy throughout: one test a core.
run_stage_tests build/tsan "$jobs" || status=$?
end_stage "its tests"
finish "$status"
