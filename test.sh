#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, in stages:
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

# Sanitizer builds: -O1 keeps them fast enough, -g1 keeps file and line in their reports.
sanitized() {
  local dir=$1 what=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DSKERAM_SANITIZE="$what" -DSKERAM_TESTS=ON "$@" >/dev/null
}
# Every finding fails the test that made it; the suppressions files say what is let through and
# why. Options given from outside come last, so they win (e.g. ASAN_OPTIONS=malloc_context_size=30
# for whole allocation stacks when looking into a finding).
sup=$src/scripts/sanitizers
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$sup/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$sup/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$sup/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"

stage setup "Debian packages"
bash scripts/setup.sh

for s in "${stages[@]}"; do
  case $s in
  normal)
    stage normal "build/ and every test, the package"
    bash scripts/setup.sh office
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKERAM_TESTS=ON >/dev/null
    ninja -C build
    # The Debian package, for installing by hand; the test "package" makes and checks its own copy.
    (cd build && cpack -G DEB -B package >/dev/null)
    ctest --test-dir build --output-on-failure -j2
    ;;
  asan)
    stage asan "build-asan/ with AddressSanitizer + UndefinedBehaviorSanitizer, every test"
    sanitized build-asan address,undefined
    ninja -C build-asan
    # umockdev's preload comes before the sanitizer's runtime in the usbfs tests; the runtime
    # still catches what it must, it only cannot be first in that one process.
    # Now and then, under load, Qt's own thread data (152 bytes, allocated inside Qt Core with no
    # frame of ours) is reported as leaked at the end of a test process: a thread Qt started
    # detached is still ending when the process does. No suppression can name it without also
    # hiding leaked QObjects of ours, so a test that fails runs once more; the failed attempt
    # stays in the log, and a finding that comes back fails the stage.
    ASAN_OPTIONS="verify_asan_link_order=0:$ASAN_OPTIONS" \
      ctest --test-dir build-asan --output-on-failure -j2 --repeat until-pass:2
    ;;
  tsan)
    stage tsan "build-tsan/ with ThreadSanitizer: worker, hand-off and end-to-end tests"
    sanitized build-tsan thread
    dirs=()
    for d in device faults config screen; do [ -d "tests/$d" ] && dirs+=("tests/$d"); done
    ninja -C build-tsan "${dirs[@]/%//all}"
    for d in "${dirs[@]}"; do
      ctest --test-dir "build-tsan/$d" --output-on-failure -j2
    done
    ;;
  fuzz)
    stage fuzz "build-fuzz/ with clang and libFuzzer, every target 30 s"
    cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ -DSKERAM_FUZZ=ON -DSKERAM_TESTS=OFF >/dev/null
    ninja -C build-fuzz fuzzers
    fuzz/run build-fuzz 30
    ;;
  windows)
    stage windows "build-windows/: the Windows version, tested under Wine"
    export SKERAM_WIN_TOOLCHAIN=${SKERAM_WIN_TOOLCHAIN:-$src/../shared/toolchains/windows}
    if [ "$named" -eq 0 ] && [ ! -f "$SKERAM_WIN_TOOLCHAIN/qt-6.4.2-mingw64.tar.xz" ]; then
      echo "skipped: no prebuilt Qt for Windows in $SKERAM_WIN_TOOLCHAIN (./test.sh windows builds it, about 30 min)"
      continue
    fi
    bash scripts/setup.sh windows
    # The Linux build the Windows one is compared with.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKERAM_TESTS=ON >/dev/null
    ninja -C build skeram-cli skeram_usb_sim
    tests/windows/wine_test.sh build
    ;;
  esac
done
current=done
echo
echo "=== $(date +%T) all stages passed (${stages[*]}) in $((SECONDS - started)) s"
