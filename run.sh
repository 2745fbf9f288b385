#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#   ./run.sh                 the program, talking to a real instrument through libusb 0.1
#   ./run.sh --simulate      the program against the built-in instrument simulator
#   ./run.sh FILE.skr        opens an archive at start-up
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKERAM_TESTS=OFF >/dev/null
ninja -C build skeram skeram-cli skeram_usb_sim
exec build/bin/skeram "$@"
