#!/usr/bin/env bash
# Starts the built program: on the USB adapter when one is plugged in, otherwise on the
# simulated network (--simulate=auto, before the user's own arguments, which may name a
# network file with --simulate=FILE). Without a display it runs on a virtual one.
# Usage: scripts/launch-app.sh PATH/TO/TAVv5 [arguments...]
set -euo pipefail
program="$1"
shift
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a "$program" --simulate=auto "$@"
fi
exec "$program" --simulate=auto "$@"
