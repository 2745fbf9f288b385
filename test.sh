#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in stages (each one a configure,
# build and test preset of CMakePresets.json, so `ctest --preset asan` repeats a stage's tests):
#   normal  the build in build/ and every test, with the package checks; LibreOffice Calc is
#           installed for it (the .xls export and the workbook as Calc prints it)
#   asan    the whole build with AddressSanitizer + UndefinedBehaviorSanitizer, every test
#   tsan    the worker, hand-off and end-to-end tests with ThreadSanitizer
#   fuzz    every fuzz target for a short while (clang, libFuzzer)
#   windows the Windows version cross-built into build-windows/ and tested under Wine against the
#           Linux build (tests/windows/wine_test.sh). The full run includes it only when the
#           prebuilt Qt for Windows is at hand (../shared/toolchains/windows/ beside the checkout,
#           or the folder SKERAM_WIN_TOOLCHAIN names); asked for by name it also builds that Qt.
# `./test.sh` runs them all in that order; `./test.sh asan tsan` runs only the stages named.
# Each stage says when it starts; the first failure stops the run and names its stage.
set -Eeuo pipefail
cd "$(dirname "$0")"
src=$(pwd)

all_stages=(normal asan tsan fuzz windows)
stages=("${@:-${all_stages[@]}}")
named=$#
for s in "${stages[@]}"; do
  [[ " ${all_stages[*]} " == *" $s "* ]] || { echo "test.sh: no stage '$s' (stages: ${all_stages[*]})" >&2; exit 2; }
done

current=setup
started=$SECONDS
trap 'echo "test.sh: FAILED in stage $current (line $LINENO, after $((SECONDS - started)) s)" >&2' ERR
stage() {
  current=$1
  echo
  echo "=== $(date +%T) [$((SECONDS - started)) s] stage $1: $2"
}
export QT_QPA_PLATFORM=offscreen

# The sanitizer and fuzz presets set ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS and TSAN_OPTIONS for
# their builds and tests: every finding fails the test that made it, the suppressions files in
# scripts/sanitizers/ say what is let through and why. Options given from outside come last, so
# they win (e.g. ASAN_OPTIONS=malloc_context_size=30 for whole allocation stacks when looking into
# a finding).

stage setup "Debian packages"
bash scripts/setup.sh

for s in "${stages[@]}"; do
  case $s in
  normal)
    stage normal "build/ and every test, the package"
    bash scripts/setup.sh office
    cmake --preset normal >/dev/null
    cmake --build --preset normal
    # The Debian package, for installing by hand; the test "package" makes and checks its own copy.
    (cd build && cpack -G DEB -B package >/dev/null)
    ctest --preset normal
    ;;
  asan)
    stage asan "build-asan/ with AddressSanitizer + UndefinedBehaviorSanitizer, every test"
    cmake --preset asan >/dev/null
    cmake --build --preset asan
    # The test preset lets umockdev's preload come before the sanitizer's runtime in the usbfs
    # tests (verify_asan_link_order=0); the runtime still catches what it must, it only cannot be
    # first in that one process.
    # Qt's own thread data (152 bytes, made in QThread's constructor) can be reported as leaked
    # at the end of a test process: a thread Qt started detached is still ending when the process
    # does. The usual source, the global thread pool, is ended by the tests' main() before the
    # process ends. No suppression can name the report without also hiding leaked QObjects of
    # ours, so for any other such thread the preset runs a test that fails again, up to three
    # runs in all; the failed attempts stay in the log, and a finding that comes back every time
    # fails the stage, as a leak of ours does.
    ctest --preset asan
    ;;
  tsan)
    stage tsan "build-tsan/ with ThreadSanitizer: worker, hand-off and end-to-end tests"
    # The presets build the test folders device, faults, config and screen and pick their
    # tests by label.
    cmake --preset tsan >/dev/null
    cmake --build --preset tsan
    ctest --preset tsan
    ;;
  fuzz)
    stage fuzz "build-fuzz/ with clang and libFuzzer, every target 30 s"
    cmake --preset fuzz >/dev/null
    cmake --build --preset fuzz
    # One test: fuzz/run over every target, for SKERAM_FUZZ_SECONDS (30) each.
    ctest --preset fuzz
    ;;
  windows)
    stage windows "build-windows/: the Windows version, tested under Wine"
    export SKERAM_WIN_TOOLCHAIN=${SKERAM_WIN_TOOLCHAIN:-$src/../shared/toolchains/windows}
    if [ "$named" -eq 0 ] && [ ! -f "$SKERAM_WIN_TOOLCHAIN/qt-6.4.2-mingw64.tar.xz" ]; then
      echo "skipped: no prebuilt Qt for Windows in $SKERAM_WIN_TOOLCHAIN (./test.sh windows builds it, about 30 min)"
      continue
    fi
    bash scripts/setup.sh windows
    # The Linux build the Windows one is compared with: build/ of the normal stage.
    cmake --preset normal >/dev/null
    cmake --build --preset normal --target skeram-cli skeram_usb_sim
    tests/windows/wine_test.sh build
    ;;
  esac
done
current=done
echo
echo "=== $(date +%T) all stages passed (${stages[*]}) in $((SECONDS - started)) s"
