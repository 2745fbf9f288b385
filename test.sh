#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKERAM_TESTS=ON >/dev/null
ninja -C build
# The Debian package, for installing by hand; the test "package" makes and checks its own copy.
(cd build && cpack -G DEB -B package >/dev/null)
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j2
