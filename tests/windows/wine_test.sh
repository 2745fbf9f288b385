#!/usr/bin/env bash
# The Windows version under Wine, against the Linux build of the same checkout:
#   1. builds the zip and the installer (scripts/windows/build.sh) and unpacks the zip;
#   2. skeram-cli.exe --version;
#   3. downloads the demo archive through skeram-usb-sim.dll (and the Linux build through its
#      simulator): the two archive files must be the same bytes;
#   4. show, show --json, convert to text and back to binary, export .xlsx and .csv, report: the
#      same output as the Linux build (the same bytes; for the workbook the same sheet; for the
#      report the same pages and words); .xls through a stand-in for LibreOffice's soffice.exe
#      found through LibreOffice's registry key;
#   5. skeram.exe --check-start with the archive (also with the "windows" platform plugin on a
#      virtual X display), with --simulate and with SKERA_USB_LIBRARY;
#   6. installs the installer silently into Wine, for all users and then for the current user,
#      starts the installed program once, uninstalls it, and checks that no file, Start-menu entry
#      or registry key is left behind.
# Usage: tests/windows/wine_test.sh [LINUX_BUILD_DIR]   (default build/, built beforehand)
set -Eeuo pipefail
cd "$(dirname "$0")/../.."
src=$(pwd)
linux=$(cd "${1:-build}" && pwd)
out=${SKERAM_WIN_BUILD:-$src/build-windows}
started=$SECONDS
step() { echo "wine test: [$((SECONDS - started)) s] $*"; }
fail() {
  echo "wine test: FAILED: $*" >&2
  exit 1
}
trap 'fail "line $LINENO"' ERR

[ -x "$linux/bin/skeram-cli" ] || fail "no Linux build in $linux (bin/skeram-cli)"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || fail "$wine is missing; run: scripts/setup.sh windows"

step "building the Windows version"
bash scripts/windows/build.sh
version=$(sed -n 's/^project(skeram VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=skeram-$version-windows-x64

work=$out/wine-test
rm -rf "$work"
mkdir -p "$work/win" "$work/linux"
(cd "$work" && unzip -q "$out/$name.zip")
app=$work/$name

# A Wine prefix of our own, made afresh: no dialogs for Mono or Gecko, no window.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC
unset DISPLAY WAYLAND_DISPLAY
step "making the Wine prefix"
"$wine" wineboot -i >"$work/wineboot.log" 2>&1
wine() { "$wine" "$@"; }
# A Linux path as the Windows program spells it (Z:/work/...).
winpath() { wine winepath -w "$1" 2>/dev/null | tr -d '\r' | tr '\\' /; }
# Runs a Windows program to its end, every process it started included.
wine_wait() {
  "$wine" "$@"
  "$(dirname "$wine")/wineserver" -w
}

step "skeram-cli.exe --version"
[ "$(cd "$app" && wine ./skeram-cli.exe --version | tr -d '\r')" == "skeram-cli $version" ] || fail "--version"

step "downloading the demo archive through skeram-usb-sim.dll (and on Linux through its simulator)"
"$linux/bin/skeram-cli" --usb-library "$linux/bin/libskeram-usb-sim.so" download "$work/linux/demo.skr" \
  >"$work/linux/download.log" 2>&1 &
linux_download=$!
(cd "$work/win" && wine "$app/skeram-cli.exe" --usb-library "$app/skeram-usb-sim.dll" download demo.skr) \
  >"$work/win/download.log" 2>&1 || { cat "$work/win/download.log"; fail "download under Wine"; }
wait $linux_download || { cat "$work/linux/download.log"; fail "download on Linux"; }
grep -q "^320 new measurements" "$work/win/download.log" || { cat "$work/win/download.log"; fail "not 320 rows"; }
cmp "$work/win/demo.skr" "$work/linux/demo.skr" || fail "the two downloads differ"

# The same command on the same archive on both sides, in the users' Russian locale (dates and
# decimal commas as the system's settings give them); its output into FILE in each folder.
both() { # FILE ARGS...
  local file=$1
  shift
  (cd "$work/win" && env LC_ALL=ru_RU.UTF-8 "$wine" "$app/skeram-cli.exe" "$@" | tr -d '\r' >"$file") ||
    fail "skeram-cli.exe $* under Wine"
  (cd "$work/linux" && env LC_ALL=ru_RU.UTF-8 "$linux/bin/skeram-cli" "$@" >"$file") || fail "skeram-cli $* on Linux"
}
same() { cmp "$work/win/$1" "$work/linux/$1" || { diff "$work/win/$1" "$work/linux/$1" | head -20; fail "$1 differs"; }; }

step "show, convert, export, report: the Windows and the Linux build"
both show.txt show demo.skr
same show.txt
both show.json show demo.skr --json
same show.json
[ "$(grep -c '"N":' "$work/win/show.json")" == 320 ] || fail "show --json: not 320 rows"
both convert-binary.log convert demo.skr binary.skr --binary
same binary.skr
both convert-text.log convert binary.skr text.skr --text
same text.skr
cmp "$work/win/text.skr" "$work/win/demo.skr" || fail "binary and back to text is not the downloaded archive"
both export-csv.log export demo.skr demo.csv
same demo.csv
both export-xlsx.log export demo.skr demo.xlsx
for side in win linux; do
  mkdir -p "$work/$side/xlsx"
  (cd "$work/$side/xlsx" && unzip -q ../demo.xlsx)
done
# The sheet and its formats are the same bytes; only the workbook's creation time may differ.
for part in xl/worksheets/sheet1.xml xl/styles.xml xl/workbook.xml '[Content_Types].xml'; do
  same "xlsx/$part"
done
[ "$(grep -o '<row ' "$work/win/xlsx/xl/worksheets/sheet1.xml" | wc -l)" == 321 ] || fail "the sheet has not 321 rows"
# The report asks for Arial and Courier New, which fontconfig gives the Linux build as the
# metric-compatible Liberation fonts; Windows has them in its font folder, and the test's prefix
# gets the same Liberation fonts under those names.
python3 tests/windows/windows_fonts.py /usr/share/fonts/truetype/liberation2 "$WINEPREFIX/drive_c/windows/Fonts"
both report.log report demo.skr report.pdf
for side in win linux; do
  pdfinfo "$work/$side/report.pdf" | grep '^Pages:' >"$work/$side/report-pages.txt"
  # The title carries the time of printing.
  pdftotext "$work/$side/report.pdf" - | sed -E 's/^(Архив измерений) .*/\1/' | tr -s ' \n' '\n\n' |
    grep -v '^$' >"$work/$side/report-words.txt"
done
same report-pages.txt
same report-words.txt
[ "$(wc -l <"$work/win/report-words.txt")" -gt 3000 ] || fail "the report has hardly any text"

step ".xls through LibreOffice's soffice.exe, found by its registry key"
mkdir -p "$WINEPREFIX/drive_c/LibreOffice/program"
x86_64-w64-mingw32-gcc-posix -O1 -o "$WINEPREFIX/drive_c/LibreOffice/program/soffice.exe" tests/windows/fake_soffice.c
wine reg add 'HKLM\Software\LibreOffice\UNO\InstallPath' /ve /d 'C:\LibreOffice\program' /f >/dev/null
(cd "$work/win" && env LC_ALL=ru_RU.UTF-8 "$wine" "$app/skeram-cli.exe" export demo.skr demo.xls) || fail "export .xls"
tr -d '\r' <"$WINEPREFIX/drive_c/LibreOffice/soffice-args.txt" | grep -qx -- "--convert-to" ||
  fail "soffice.exe was not asked to convert"
mkdir -p "$work/win/xls"
(cd "$work/win/xls" && unzip -q ../demo.xls) || fail "the .xls is not the converted workbook"
cmp "$work/win/xls/xl/worksheets/sheet1.xml" "$work/win/xlsx/xl/worksheets/sheet1.xml" || fail ".xls sheet"
wine reg delete 'HKLM\Software\LibreOffice' /f >/dev/null

expect() { # TEXT LINE...
  local text=$1
  shift
  for line in "$@"; do
    grep -qxF "$line" <<<"$text" || { echo "$text"; fail "expected the line: $line"; }
  done
}

step "skeram.exe --check-start, portable"
outp=$(cd "$work/win" && wine "$app/skeram.exe" --check-start demo.skr | tr -d '\r')
win_app=$(winpath "$app")/
expect "$outp" "layout: portable" "texts: ${win_app}RUS.ini" "settings: ${win_app}setting.ini" \
  "usb library: libusb0.dll" "caption: СКЕРА-М-1.0 - demo.skr" "rows: 320"
# The same with Windows' own platform plugin, on a virtual X display for Wine's window driver.
"$(dirname "$wine")/wineserver" -w
outp=$(cd "$work/win" && QT_QPA_PLATFORM=windows xvfb-run -a bash -c '"$1" "$2" --check-start demo.skr; rc=$?
  "$(dirname "$1")/wineserver" -w; exit $rc' - "$wine" "$app/skeram.exe" | tr -d '\r')
expect "$outp" "layout: portable" "caption: СКЕРА-М-1.0 - demo.skr" "rows: 320"
outp=$(cd "$work/win" && wine "$app/skeram.exe" --simulate --check-start | tr -d '\r')
expect "$outp" "usb library: ${win_app}skeram-usb-sim.dll"
outp=$(cd "$work/win" && SKERA_USB_LIBRARY=other.dll wine "$app/skeram.exe" --check-start | tr -d '\r')
expect "$outp" "usb library: other.dll"
(cd "$work/win" && SKERA_USB_LIBRARY="$app/skeram-usb-sim.dll" wine "$app/skeram-cli.exe" doctor) \
  >"$work/win/doctor.log" || { cat "$work/win/doctor.log"; fail "doctor through SKERA_USB_LIBRARY"; }

# ---- the installer ---------------------------------------------------------------------------
setup=$out/skeram-$version-setup.exe
snapshot() { # the files of the prefix's drive C:, without temporary files
  (cd "$WINEPREFIX/drive_c" && find . -path './users/*/Temp' -prune -o -path './windows/temp' -prune -o -print |
    grep -v '^./users/[^/]*/AppData/Roaming/skeram' | sort)
}
# Wine's reg.exe has been seen to miss a key once on a loaded machine: a miss is said in the log and
# asked once more after every Wine process has ended, so that only a key that is really absent fails.
registry_has() {
  wine reg query "$1" >/dev/null 2>&1 && return 0
  echo "wine test: reg query '$1' found nothing; asking again" >&2
  "$(dirname "$wine")/wineserver" -w
  wine reg query "$1" >&2
}
cp "$work/win/demo.skr" "$WINEPREFIX/drive_c/demo.skr"

install_round() { # MODE INSTALL_DIR(unix) START_MENU(unix) HIVE
  local mode=$1 dir=$2 menu=$3 hive=$4 before after outi
  step "installer /S $mode"
  before=$(snapshot)
  wine_wait "$setup" /S "$mode"
  [ -f "$dir/skeram.exe" ] && [ -f "$dir/uninstall.exe" ] || fail "$mode: nothing in $dir"
  [ -f "$menu" ] || fail "$mode: no Start-menu entry $menu"
  registry_has "$hive\\Software\\Classes\\.skr" || fail "$mode: no .skr type in $hive"
  [[ "$(wine reg query "$hive\\Software\\Classes\\skeram.archive\\DefaultIcon" /ve | tr -d '\r')" == *'skeram.exe",0'* ]] ||
    fail "$mode: the .skr type has not the program's icon"
  registry_has "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\skeram" || fail "$mode: no uninstall entry"

  step "the installed program, $mode"
  local exe
  exe=$(wine winepath -w "$dir/skeram.exe" 2>/dev/null | tr -d '\r')
  outi=$(cd "$WINEPREFIX/drive_c" && wine "$exe" --check-start 'C:\demo.skr' | tr -d '\r')
  expect "$outi" "layout: installed" "caption: СКЕРА-М-1.0 - demo.skr" "rows: 320"
  grep -qE '^settings: .*/AppData/Roaming/skeram/setting.ini$' <<<"$outi" || { echo "$outi"; fail "settings not in %APPDATA%"; }
  local texts
  texts=$(sed -n 's/^texts: //p' <<<"$outi")
  [ "$(wine winepath -u "$texts" 2>/dev/null)" -ef "$dir/RUS.ini" ] || { echo "$outi"; fail "texts not from the install folder"; }
  [ "$(cd "$WINEPREFIX/drive_c" && wine "${exe%skeram.exe}skeram-cli.exe" --version | tr -d '\r')" == "skeram-cli $version" ] ||
    fail "installed skeram-cli --version"

  step "uninstalling, $mode"
  wine_wait "${exe%skeram.exe}uninstall.exe" /S
  [ ! -e "$dir" ] || { find "$dir"; fail "$mode: $dir is left behind"; }
  [ ! -e "$menu" ] || fail "$mode: the Start-menu entry is left behind"
  for key in "Software\\Classes\\.skr" "Software\\Classes\\skeram.archive" \
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\skeram"; do
    ! wine reg query "$hive\\$key" >/dev/null 2>&1 || fail "$mode: $hive\\$key is left behind"
  done
  after=$(snapshot)
  [ "$before" == "$after" ] || { diff <(echo "$before") <(echo "$after") | head -20; fail "$mode: files left behind"; }
}
user=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')
install_round /AllUsers "$WINEPREFIX/drive_c/Program Files/skeram" \
  "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/СКЕРА-М-1.0.lnk" HKLM
install_round /CurrentUser "$WINEPREFIX/drive_c/users/$user/AppData/Local/Programs/skeram" \
  "$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/СКЕРА-М-1.0.lnk" HKCU

"$(dirname "$wine")/wineserver" -k || true
step "all passed"
