#!/usr/bin/env bash
# Cross-builds the Windows version on Debian 12:
#   build-windows/skeram-VERSION-windows-x64.zip   the portable folder, unpacked anywhere
#   build-windows/skeram-VERSION-setup.exe         the installer (NSIS)
#
# What it needs, built once and kept in ${XDG_CACHE_HOME:-~/.cache}/skeram/mingw64-qt-6.4.2/:
#   - Qt 6.4.2 for x86_64-w64-mingw32 (qtbase, qtsvg, qtcharts). A prebuilt one is unpacked when
#     the toolchain folder holds qt-6.4.2-mingw64.tar.xz (its SHA-256 checked against the .sha256
#     beside it); otherwise qtbase comes from Debian's own qt6-base source package and is built
#     here (about 30 minutes on two cores), with qtsvg and qtcharts from the sources folder.
#   - zlib and libxlsxwriter, built from the sources folder.
# Each piece carries a stamp of the hashes it was made from; a changed input rebuilds it.
#
# Environment:
#   SKERAM_WIN_TOOLCHAIN  the toolchain folder (default ../shared/toolchains/windows beside the
#                         checkout), holding the prebuilt Qt and sources/
#   SKERAM_WIN_SOURCES    the source archives and their SHA256SUMS (default TOOLCHAIN/sources)
#   SKERAM_WIN_BUILD      the output folder (default build-windows/)
#   XDG_CACHE_HOME        where the cross-built libraries are kept
#
# The Debian packages it needs: `scripts/setup.sh windows`.
set -Eeuo pipefail
cd "$(dirname "$0")/../.."
src=$(pwd)

toolchain=${SKERAM_WIN_TOOLCHAIN:-$src/../shared/toolchains/windows}
sources=${SKERAM_WIN_SOURCES:-$toolchain/sources}
out=${SKERAM_WIN_BUILD:-$src/build-windows}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/skeram
qt_version=6.4.2
prefix=$cache/mingw64-qt-$qt_version
work=$cache/mingw64-work
toolchain_file=$src/cmake/mingw64-posix.cmake
triplet=x86_64-w64-mingw32
jobs=${SKERAM_JOBS:-$(nproc)}

say() { echo "windows: [$SECONDS s] $*"; }
die() {
  echo "windows: $*" >&2
  exit 1
}
sha() { sha256sum "$1" | cut -d' ' -f1; }

# ---- what must be at hand ----------------------------------------------------------------------
for tool in $triplet-g++-posix $triplet-gcc-posix $triplet-objdump makensis cmake ninja zip xz pkg-config; do
  command -v "$tool" >/dev/null || die "$tool is missing; run: scripts/setup.sh windows"
done
[ -x /usr/lib/qt6/libexec/moc ] || die "Qt's host tools are missing; run: scripts/setup.sh windows"
qm=/usr/share/qt6/translations/qtbase_ru.qm
[ -f "$qm" ] || die "$qm is missing (Debian package qt6-translations-l10n)"
[ -d "$sources" ] || die "no source folder $sources (set SKERAM_WIN_SOURCES)"
if [ -f "$sources/SHA256SUMS" ]; then
  (cd "$sources" && sha256sum --quiet -c SHA256SUMS) || die "$sources: an archive does not match SHA256SUMS"
fi
source_archive() {
  local f=$sources/$1.tar.xz
  [ -f "$f" ] || die "$f is missing"
  echo "$f"
}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

mkdir -p "$cache"
# One build of the cache at a time: a second run waits and then finds the stamps in place.
exec 9>"$cache/mingw64.lock"
flock 9

# A piece is current when its stamp holds the same text as now.
current() { [ -f "$prefix/.stamp-$1" ] && [ "$(cat "$prefix/.stamp-$1")" == "$2" ]; }
stamp() { echo "$2" >"$prefix/.stamp-$1"; }

unpack() { # ARCHIVE INTO: a fresh copy of the archive's one folder under INTO
  local name
  name=$(basename "$1" .tar.xz)
  rm -rf "${2:?}/$name"
  mkdir -p "$2"
  tar -xJf "$1" -C "$2"
  echo "$2/$name"
}

# ---- Qt ------------------------------------------------------------------------------------------
qt_configure=(
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF
  -DFEATURE_network=OFF -DFEATURE_concurrent=OFF -DFEATURE_testlib=OFF -DFEATURE_xml=OFF
  -DINPUT_openssl=no -DFEATURE_tabletevent=OFF -DFEATURE_opengl=ON -DINPUT_opengl=desktop
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
)

qt_prebuilt() {
  local tarball=$1 want got
  [ -f "$tarball.sha256" ] || die "$tarball.sha256 is missing"
  want=$(cut -d' ' -f1 <"$tarball.sha256")
  got=$(sha "$tarball")
  [ "$want" == "$got" ] || die "$tarball: SHA-256 $got, expected $want"
  if current qt "prebuilt $got"; then
    say "Qt $qt_version: prebuilt, unpacked already in $prefix"
    return
  fi
  say "Qt $qt_version: unpacking the prebuilt $tarball into $prefix"
  rm -rf "$prefix" "$prefix.part"
  mkdir -p "$prefix.part"
  tar -xJf "$tarball" -C "$prefix.part" --strip-components=1
  mv "$prefix.part" "$prefix"
  stamp qt "prebuilt $got"
}

# qtbase from Debian's source package of the host tools' version (the host tools and the target
# libraries must be the same Qt), fetched through a private apt folder so that the machine's own
# apt setup stays untouched.
qt_from_source() {
  local version apt dsc svg charts key qtbase
  version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null) || die "qt6-base-dev-tools is not installed"
  svg=$(source_archive qtsvg-$qt_version)
  charts=$(source_archive qtcharts-$qt_version)
  apt=$work/apt
  rm -rf "$apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$apt/src"
  cat >"$apt/sources.list.d/debian-src.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  local aptopt=(-o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$apt/sources.list.d"
    -o "Dir::State::lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Dir::State::status=/var/lib/dpkg/status"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
  say "qtbase: fetching Debian's source package qt6-base $version"
  apt-get "${aptopt[@]}" update -qq
  (cd "$apt/src" && apt-get "${aptopt[@]}" source -qq --only-source "qt6-base=$version")
  dsc=$(ls "$apt/src"/qt6-base_*.dsc)
  key="source $(sha "$dsc") qtsvg $(sha "$svg") qtcharts $(sha "$charts") toolchain $(sha "$toolchain_file") ${qt_configure[*]}"
  if current qt "$key"; then
    say "Qt $qt_version: built from source already in $prefix"
    return
  fi
  qtbase=$(find "$apt/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -1)
  [ -n "$qtbase" ] || die "apt-get source left no qt6-base folder"
  rm -rf "$prefix"
  say "qtbase: configuring and building (about 30 minutes on two cores)"
  cmake -S "$qtbase" -B "$work/build-qtbase" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${launcher[@]}" "${qt_configure[@]}"
  cmake --build "$work/build-qtbase" --parallel "$jobs"
  cmake --install "$work/build-qtbase"
  local module dir
  for module in "$svg" "$charts"; do
    dir=$(unpack "$module" "$work/src")
    say "$(basename "$dir"): building"
    "$prefix/bin/qt-cmake" -S "$dir" -B "$work/build-$(basename "$dir")" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain_file" "${launcher[@]}"
    cmake --build "$work/build-$(basename "$dir")" --parallel "$jobs"
    cmake --install "$work/build-$(basename "$dir")"
  done
  rm -rf "$work/build-qtbase" "$work/build-qtsvg-$qt_version" "$work/build-qtcharts-$qt_version" "$apt/src"
  stamp qt "$key"
}

if [ -f "$toolchain/qt-$qt_version-mingw64.tar.xz" ]; then
  qt_prebuilt "$toolchain/qt-$qt_version-mingw64.tar.xz"
else
  qt_from_source
fi
qtkey=$(cat "$prefix/.stamp-qt")

# ---- zlib and libxlsxwriter, static, into the same prefix --------------------------------------
zlib=$(source_archive zlib-1.3.1)
key="$(sha "$zlib") $(sha "$toolchain_file") qt: $qtkey"
if current zlib "$key"; then
  say "zlib: built already"
else
  say "zlib: building"
  dir=$(unpack "$zlib" "$work/src")
  make -s -C "$dir" -f win32/Makefile.gcc -j"$jobs" CC=$triplet-gcc-posix AR=$triplet-ar \
    RC=$triplet-windres STRIP=$triplet-strip libz.a
  install -D -m644 "$dir/libz.a" "$prefix/lib/libz.a"
  install -D -m644 -t "$prefix/include" "$dir/zlib.h" "$dir/zconf.h"
  rm -rf "$dir"
  stamp zlib "$key"
fi
zkey=$(cat "$prefix/.stamp-zlib")

xlsx=$(source_archive libxlsxwriter-1.1.5)
key="$(sha "$xlsx") zlib: $zkey"
if current xlsxwriter "$key"; then
  say "libxlsxwriter: built already"
else
  say "libxlsxwriter: building"
  dir=$(unpack "$xlsx" "$work/src")
  cmake -S "$dir" -B "$work/build-xlsxwriter" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DBUILD_SHARED_LIBS=OFF "${launcher[@]}" >/dev/null
  cmake --build "$work/build-xlsxwriter" --parallel "$jobs"
  cmake --install "$work/build-xlsxwriter" >/dev/null
  rm -rf "$dir" "$work/build-xlsxwriter"
  stamp xlsxwriter "$key"
fi
flock -u 9

# ---- the program ---------------------------------------------------------------------------------
version=$(sed -n 's/^project(skeram VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no version in CMakeLists.txt"
name=skeram-$version-windows-x64
build=$out/build
mkdir -p "$out/host"

# The program's icon for the executables and the installer, drawn from the SVG by the host's Qt.
icon=$out/host/skeram.ico
if [ ! -f "$icon" ] || [ "$icon" -ot data/icons/skeram.svg ] || [ "$icon" -ot packaging/svg2png.cpp ]; then
  say "icon: rendering data/icons/skeram.svg"
  host_cxx=(g++)
  command -v ccache >/dev/null && host_cxx=(ccache g++)
  # shellcheck disable=SC2046
  "${host_cxx[@]}" -std=c++20 -O1 -fPIC -o "$out/host/skeram-svg2png" packaging/svg2png.cpp \
    $(pkg-config --cflags --libs Qt6Svg Qt6Gui)
  QT_QPA_PLATFORM=offscreen "$out/host/skeram-svg2png" data/icons/skeram.svg "$icon" 16,24,32,48,64,256
fi

say "skeram $version: configuring and building in $build"
# The preset windows of CMakePresets.json holds the configuration (Qt's toolchain file chained to
# cmake/mingw64-posix.cmake, Release, no tests, the three targets, pkg-config looking only into the
# prefix); the two folders, which this script decides, reach it from the environment.
export SKERAM_WIN_QT_PREFIX=$prefix SKERAM_WIN_BUILD=$out
cmake --preset windows -DSKERAM_WIN_ICON="$icon" "${launcher[@]}" >/dev/null
cmake --build --preset windows --parallel "$jobs"

# ---- the portable folder -------------------------------------------------------------------------
stage=$out/$name
rm -rf "$stage"
mkdir -p "$stage"
bin=$build/bin
cp "$bin/skeram.exe" "$bin/skeram-cli.exe" "$bin/skeram-usb-sim.dll" "$bin/RUS.ini" "$bin/ENG.ini" "$stage/"
cp -r "$bin/Skins" "$stage/"
[ -d docs/manual ] && cp -r docs/manual "$stage/manual"
[ -f "$bin/SKERAM10.chm" ] && cp "$bin/SKERAM10.chm" "$stage/"
cp "$qm" "$stage/"
# Qt finds its plugins and its own translations beside the executable, not under the build
# machine's prefix.
printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = .\r\n' >"$stage/qt.conf"
for p in platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll \
  imageformats/qsvg.dll imageformats/qico.dll imageformats/qjpeg.dll imageformats/qgif.dll \
  iconengines/qsvgicon.dll; do
  install -D -m644 "$prefix/plugins/$p" "$stage/$p"
done

# Every DLL the executables and plugins load, found among Qt's and MinGW's; the rest are Windows'.
dll_dirs=("$prefix/bin" /usr/lib/gcc/$triplet/12-posix /usr/$triplet/lib)
find_dll() {
  local d
  for d in "${dll_dirs[@]}"; do
    if [ -f "$d/$1" ]; then
      echo "$d/$1"
      return
    fi
  done
}
declare -A seen=()
queue=()
while IFS= read -r f; do queue+=("$f"); done < <(find "$stage" -name '*.exe' -o -name '*.dll')
while [ ${#queue[@]} -gt 0 ]; do
  f=${queue[0]}
  queue=("${queue[@]:1}")
  while IFS= read -r dll; do
    [ -n "${seen[$dll]:-}" ] && continue
    seen[$dll]=1
    found=$(find_dll "$dll")
    if [ -n "$found" ]; then
      cp "$found" "$stage/$dll"
      queue+=("$stage/$dll")
    elif [[ $dll == Qt6* || $dll == lib* ]]; then
      die "$(basename "$f") needs $dll, which is nowhere in ${dll_dirs[*]}"
    fi
  done < <($triplet-objdump -p "$f" | sed -n 's/^\s*DLL Name: //p')
done

# Debug sections are of no use to a user and make up most of the size.
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec $triplet-strip --strip-unneeded {} +

rm -f "$out/$name.zip"
(cd "$out" && zip -qr -X "$name.zip" "$name")
say "portable: $out/$name.zip ($(du -sh "$out/$name.zip" | cut -f1))"

# ---- the installer -------------------------------------------------------------------------------
# The installer copies exactly the staged files and its uninstaller deletes exactly those, so a
# file the user put into the folder stays.
nsis=$out/nsis
mkdir -p "$nsis"
(
  cd "$stage"
  find . -type d ! -name . | sort | sed 's|^\./||' | while IFS= read -r d; do
    printf 'CreateDirectory "$INSTDIR\\%s"\n' "${d//\//\\}"
  done
  find . -type f | sort | sed 's|^\./||' | while IFS= read -r f; do
    printf 'File "/oname=%s" "%s"\n' "${f//\//\\}" "$stage/$f"
  done
) >"$nsis/install-files.nsh"
(
  cd "$stage"
  find . -type f | sort | sed 's|^\./||' | while IFS= read -r f; do
    printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
  done
  find . -type d ! -name . | sort -r | sed 's|^\./||' | while IFS= read -r d; do
    printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
  done
) >"$nsis/uninstall-files.nsh"
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILEVERSION="$version.0" -DFILES="$nsis" \
  -DICON="$icon" -DOUTFILE="$out/skeram-$version-setup.exe" packaging/windows/skeram.nsi
say "installer: $out/skeram-$version-setup.exe ($(du -sh "$out/skeram-$version-setup.exe" | cut -f1))"
