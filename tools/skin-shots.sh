#!/usr/bin/env bash
# Every window in every skin and both languages as it looks on a desktop: a real X server (Xvfb),
# a window manager (openbox) for the frames, each screen taken with ImageMagick's import.
#   tools/skin-shots.sh [BUILD_DIR] [OUTPUT_DIR]
# Needs xvfb, openbox and imagemagick; the build's tools/skeram-shots (ninja skeram-shots).
set -euo pipefail
build=${1:-build}
out=$(realpath -m "${2:-build/skin-shots}")
display=:$((200 + $$ % 500))
Xvfb "$display" -screen 0 1100x720x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=
trap 'kill $wm $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 1
# Russian formats, as the program's users see it: dates in full, decimal commas.
DISPLAY=$display QT_QPA_PLATFORM=xcb LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8 "$build/tools/skeram-shots" --skins "$out"
