#!/usr/bin/env bash
# Installs every Debian package that building, running and testing skeram needs.
# Idempotent: installs only what is missing and runs `apt-get update` only then.
#   scripts/setup.sh           the Linux build and its tests
#   scripts/setup.sh office    also LibreOffice Calc without a display, for the tests of the .xls
#                              export and of the workbook as Calc prints it (large: about 80 MB to
#                              download, 250 MB installed; test.sh's normal stage asks for it)
#   scripts/setup.sh windows   also the Windows cross-build and Wine (large: only when asked)
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkgconf
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-svg-dev libgl-dev
  libxlsxwriter-dev libusb-dev libusb-0.1-4
  # run: texts of Qt's own dialogs, fonts the windows name (Tahoma, Verdana, Courier New)
  qt6-translations-l10n qt6-qpa-plugins fonts-dejavu-core fonts-liberation2
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev poppler-utils unzip imagemagick xauth xvfb python3
  locales # localedef: the tests run the tools under Russian and German locales
  umockdev libumockdev-dev
  # packaging checks
  desktop-file-utils appstream dpkg-dev file
  lintian devscripts # devscripts: hardening-check
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
)
for extra in "$@"; do
  case $extra in
  office) packages+=(libreoffice-calc-nogui) ;;
  # the Windows version (scripts/windows/build.sh) and its test under Wine
  windows) packages+=(g++-mingw-w64-x86-64-posix nsis wine64 zip xz-utils) ;;
  *) echo "setup.sh: no package set '$extra' (sets: office, windows)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
