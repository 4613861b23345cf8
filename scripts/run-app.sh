#!/usr/bin/env bash
# Installs what is missing, builds the program and runs it (see scripts/launch-app.sh for
# which network it uses).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Let ccache share objects between checkouts in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build/app -DCMAKE_BUILD_TYPE=Release -DTAV_SANITIZE=OFF -DTAV_BUILD_TESTS=OFF
cmake --build build/app -j"$(nproc)"
exec scripts/launch-app.sh build/app/src/app/TAVv5 "$@"
