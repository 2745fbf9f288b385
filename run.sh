#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#   ./run.sh                 the program, talking to a real instrument through libusb 0.1
#   ./run.sh --simulate      the program against the built-in instrument simulator
#   ./run.sh FILE.skr        opens an archive at start-up
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
# build/ as ./test.sh's normal stage configures it (CMakePresets.json), building only what the
# program needs: the two share their objects and neither reconfigures the other's folder.
cmake --preset normal >/dev/null
cmake --build --preset program
exec build/bin/skeram "$@"
