#!/usr/bin/env bash
# The main window with the statistics panel as it looks on a desktop, the screen taken with
# ImageMagick's import.
#   tools/statistics-shot.sh [BUILD_DIR] [OUTPUT.png]
# Needs xvfb, openbox and imagemagick; the build's tools/skeram-shots (ninja skeram-shots).
set -euo pipefail
build=${1:-build}
out=$(realpath -m "${2:-docs/screenshots/statistics.png}")
. "$(dirname "$0")/desktop.sh"
on_desktop "$build/tools/skeram-shots" --statistics "$out"
echo "written: $out"
