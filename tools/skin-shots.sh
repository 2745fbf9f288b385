#!/usr/bin/env bash
# Every window in every skin and both languages as it looks on a desktop, each screen taken with
# ImageMagick's import.
#   tools/skin-shots.sh [BUILD_DIR] [OUTPUT_DIR]
# Needs xvfb, openbox and imagemagick; the build's tools/skeram-shots (ninja skeram-shots).
set -euo pipefail
build=${1:-build}
out=$(realpath -m "${2:-build/skin-shots}")
. "$(dirname "$0")/desktop.sh"
on_desktop "$build/tools/skeram-shots" --skins "$out"
