#!/usr/bin/env bash
# The Debian package as a user gets it: made by cpack from this build (which must be built),
# read by lintian (no error, no warning), unpacked, its metadata validated, its programs checked
# for hardening (in a hardened build) and started with a throwaway home.
# Usage: package_test.sh BUILD_DIR [HARDENED: ON|OFF]
set -euo pipefail
build=$1
hardened=${2:-OFF}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/cpack/skeram_*.deb)

info=$(dpkg-deb --info "$deb")
depends=$(grep '^ Depends:' <<<"$info")
for dep in libusb-0.1-4 libqt6widgets6 libqt6charts6 libqt6svg6 libxlsxwriter4 qt6-qpa-plugins \
           fonts-dejavu-core fonts-liberation2; do
  grep -Eq "[ ,]$dep( |,|$)" <<<"$depends" || fail "the package does not depend on $dep: $depends"
done
mkdir "$work/control"
dpkg-deb -e "$deb" "$work/control"
grep -q 'udevadm control --reload-rules && udevadm trigger --subsystem-match=usb --attr-match=idVendor=03eb' \
  "$work/control/postinst" || fail "postinst does not reload the udev rules"

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for f in usr/bin/skeram usr/bin/skeram-cli usr/lib/skeram/libskeram-usb-sim.so \
         usr/share/skeram/RUS.ini usr/share/skeram/ENG.ini usr/share/skeram/Skins/Concrete.qss \
         usr/lib/udev/rules.d/60-skeram.rules usr/share/applications/com.example.Skeram.desktop \
         usr/share/metainfo/com.example.Skeram.metainfo.xml usr/share/mime/packages/com.example.Skeram.xml \
         usr/share/icons/hicolor/48x48/apps/com.example.Skeram.png \
         usr/share/icons/hicolor/scalable/apps/com.example.Skeram.svg \
         usr/share/doc/skeram/copyright usr/share/doc/skeram/changelog.gz \
         usr/share/man/man1/skeram.1.gz usr/share/man/man1/skeram-cli.1.gz \
         usr/share/man/ru/man1/skeram.1.gz usr/share/man/ru/man1/skeram-cli.1.gz \
         usr/share/bash-completion/completions/skeram-cli \
         usr/share/skeram/manual/ru/index.html usr/share/skeram/manual/en/index.html \
         usr/share/skeram/manual/manual.css usr/share/skeram/manual/images/main-ru.png; do
  grep -qx "./$f" <<<"$contents" || fail "$f is not in the package"
done
! grep -Eq '/(tests|include)/|skeram-shots|svg2png' <<<"$contents" || fail "build-only files in the package"

# lintian as Debian reads a package: any error or warning fails. Informational tags go to the
# log without failing; one meant to stay gets a line with its reason in the override file
# packaging/skeram.lintian-overrides, installed as usr/share/lintian/overrides/skeram (today: the
# user manual, which lies outside usr/share/doc on purpose).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh installs it)"
lintian --fail-on error,warning --display-info "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian"; }

root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
doc=$share/doc/skeram
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright" ||
  fail "copyright is not in the machine-readable form"
# The AppStream release is the changelog's latest entry, version and date.
entry=$(zcat "$doc/changelog.gz" | head -1)
trailer=$(zcat "$doc/changelog.gz" | grep -m1 '^ -- ')
version=$(sed -E 's/^skeram \(([^)]+)\).*/\1/' <<<"$entry")
# The date as the entry writes it, whatever its time zone.
date=$(date -d "$(sed -E 's/^ -- .*>  [A-Z][a-z]{2}, +([0-9]{1,2} [A-Z][a-z]{2} [0-9]{4}) .*/\1/' <<<"$trailer")" +%F) ||
  fail "changelog trailer: $trailer"
grep -q "<release version=\"$version\" date=\"$date\"/>" "$share/metainfo/com.example.Skeram.metainfo.xml" ||
  fail "the AppStream release is not the changelog's $version of $date"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not the changelog's $version"
# The user manual Help opens: whole, every picture and link of it in the package.
python3 "$(dirname "$0")/manual_test.py" "$share/skeram/manual" >"$work/manual.log" 2>&1 ||
  { cat "$work/manual.log"; fail "the user manual in the package"; }
page=$(LC_ALL=C MANWIDTH=80 man -l "$share/man/man1/skeram-cli.1.gz" 2>&1 | tr -s ' ')
grep -q 'skeram-cli - the SKERA-M-1.0' <<<"$page" ||
  fail "skeram-cli(1) does not read as a manual page"
if [ "$hardened" = ON ]; then
  # lintian's own hardening tags, informational ones included: none in a hardened build.
  ! grep -E ': hardening-' "$work/lintian.log" || fail "lintian finds a program not hardened"
  command -v hardening-check >/dev/null || fail "hardening-check is not installed (scripts/setup.sh installs devscripts)"
  # Control flow integrity (Intel CET) cannot be had on Debian 12: see cmake/Hardening.cmake.
  hardening-check --nocfprotection "$root/usr/bin/skeram" "$root/usr/bin/skeram-cli" \
    "$root/usr/lib/skeram/libskeram-usb-sim.so" >"$work/hardening.log" 2>&1 ||
    { cat "$work/hardening.log"; fail "hardening-check"; }
fi
desktop-file-validate "$share/applications/com.example.Skeram.desktop"
grep -qx 'Exec=skeram %f' "$share/applications/com.example.Skeram.desktop" || fail "desktop Exec"
grep -qx 'MimeType=application/x-skeram-archive;' "$share/applications/com.example.Skeram.desktop" || fail "desktop MimeType"
appstreamcli validate --no-net --no-color "$share/metainfo/com.example.Skeram.metainfo.xml" >"$work/as.log" ||
  { cat "$work/as.log"; fail "AppStream metadata"; }
file "$share/icons/hicolor/48x48/apps/com.example.Skeram.png" | grep -q 'PNG image data, 48 x 48' || fail "48x48 icon"
grep -q 'TAG+="uaccess"' "$root/usr/lib/udev/rules.d/60-skeram.rules" || fail "udev rule"
if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
  mkdir -p "$work/mime/mime/packages"
  cp "$share/mime/packages/com.example.Skeram.xml" "$work/mime/mime/packages/"
  update-mime-database "$work/mime/mime"
fi

# A throwaway home: nothing of the person running the tests is read or written.
export HOME=$work/home
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_DATA_DIRS
mkdir -p "$HOME"
export SKERA_SIM_SCENARIO=$work/three.json
echo '{"random_records": {"count": 3, "seed": 7}}' >"$SKERA_SIM_SCENARIO"
cli=$root/usr/bin/skeram-cli
sim=$root/usr/lib/skeram/libskeram-usb-sim.so
"$cli" --usb-library "$sim" download "$work/three.skr" --wait 20 >/dev/null || fail "download through the packaged simulator"
[ "$("$cli" show "$work/three.skr" | wc -l)" -ge 3 ] || fail "skeram-cli show"
if [ -d "$work/mime/mime" ]; then
  cp "$work/three.skr" "$work/three-noext"
  type=$(XDG_DATA_HOME=$work/mime gio info -a standard::content-type "$work/three-noext" | awk '/content-type/ {print $2}')
  [ "$type" = application/x-skeram-archive ] || fail "the archive's content is taken for $type"
fi

out=$(QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/skeram" --check-start "$work/three.skr" 2>"$work/err.log") ||
  { echo "$out"; cat "$work/err.log"; fail "skeram --check-start"; }
expect() { grep -qxF "$1" <<<"$out" || { echo "$out"; fail "expected the line: $1"; }; }
expect "layout: installed"
expect "texts: $share/skeram/RUS.ini"
expect "settings: $HOME/.config/skeram/setting.ini"
expect "caption: СКЕРА-М-1.0 - three.skr"
expect "rows: 3"
! grep -Eiq 'warning|message' <<<"$out$(cat "$work/err.log" | grep -v XDG_RUNTIME_DIR)" || { echo "$out"; cat "$work/err.log"; fail "warnings at start"; }

# The user's own language file wins over the installed one.
mkdir -p "$HOME/.local/share/skeram"
printf '[MainForm]\nHeader=Своя шапка\n' >"$HOME/.local/share/skeram/RUS.ini"
out=$(QT_QPA_PLATFORM=offscreen timeout 60 "$root/usr/bin/skeram" --check-start "$work/three.skr" 2>/dev/null)
expect "caption: Своя шапка - three.skr"

"$cli" --usb-library "$sim" doctor >"$work/doctor.log" || { cat "$work/doctor.log"; fail "doctor with the simulator"; }
grep -q "layout: installed" "$work/doctor.log" || fail "doctor does not see the installed layout"
echo "package test: $(basename "$deb"), $(wc -l <<<"$contents") entries"
