#!/usr/bin/env bash
# Installs what is missing, builds every test with the sanitizers and runs them all with ctest;
# then builds the test programs of the layers where threads meet once more with ThreadSanitizer
# and runs them again there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Let ccache share objects between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs="$(nproc)"

# GUI tests need a display; a virtual one is started when none is there.
run_ctest() {
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
        # -noreset: the server stays up while no test is connected, so a test connecting just
        # as the last one leaves never meets a server that is resetting.
        xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j"$jobs" "$@"
    else
        ctest --output-on-failure -j"$jobs" "$@"
    fi
}

# Ninja starts a target's compiling before the libraries it links are done, which keeps both
# cores of a small machine busy. A build folder made earlier with another generator is made anew.
configure() {
    local folder="$1"
    shift
    if [ -f "$folder/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$folder/CMakeCache.txt"; then
        rm -rf "$folder"
    fi
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAV_BUILD_TESTS=ON -DTAV_BUILD_BENCH=OFF "$@"
}

# The benchmarks are no test: they are built when asked (bench/README.md).
configure build/test -DTAV_SANITIZE=ON
cmake --build build/test -j"$jobs"
(cd build/test && run_ctest)

# A data race fails the test that ran into it (the tests set TSAN_OPTIONS=halt_on_error=1).
# This build makes and runs the test programs of the layers where threads meet and of the
# windows that start workers (TAV_THREAD_TEST_TARGETS in cmake/TavTargets.cmake).
configure build/tsan -DTAV_THREAD_SANITIZER=ON
cmake --build build/tsan -j"$jobs" --target thread_tests
(cd build/tsan && run_ctest)
