#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it (see scripts/launch-app.sh for
# which network it uses). Only the program is built; the benchmarks and tests have their own
# build folders (see tests/README.md and bench/README.md). The program runs in the caller's
# folder, so a relative --simulate=FILE names a file from there.
set -euo pipefail
checkout="$(cd "$(dirname "$0")/.." && pwd)"
build="$checkout/build/app"

"$checkout/scripts/install-deps.sh"
# Let ccache share objects between checkouts in different folders.
export CCACHE_BASEDIR="$checkout" CCACHE_NOHASHDIR=true
# Configured once, for Ninja, whose check of an up-to-date build takes a fraction of a second;
# later the build tool itself configures again when a CMake file changed. A build folder made
# earlier with another generator is made anew.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build/CMakeCache.txt"; then
    rm -rf "$build"
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "Configuring the build in $build"
    cmake -S "$checkout" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF -DTAV_BUILD_TESTS=OFF \
          -DTAV_BUILD_BENCH=OFF
fi
if [ ! -x "$build/src/app/TAVv5" ]; then
    echo "Building the program: the first build takes several minutes; later starts build only what changed."
fi
cmake --build "$build" -j"$(nproc)" --target TAVv5 cloud-standin
exec "$checkout/scripts/launch-app.sh" "$build/src/app/TAVv5" "$@"
