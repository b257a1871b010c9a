#!/usr/bin/env bash
# Builds the release from the checkout: the handheld module, cliphoard and discsplice for Linux
# (static) and for Windows (MinGW-w64, static runtime), the install text, plugin.ini and the
# game plug-in list line, and SHA256SUMS; writes dist/parlando-<version>/ and
# dist/parlando-<version>.zip. Every build starts afresh in build-release/. Two runs from the same
# commit give the same bytes: programs carry no path of the checkout and no link time, and the
# archive's entries are sorted, dated from the commit (SOURCE_DATE_EPOCH) and carry fixed modes.
# Nothing lands in dist/ unless every step succeeded.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build-release
jobs=$(nproc)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export LC_ALL=C

# step NAME COMMAND...: runs the command with its output in build-release/NAME.log, which is
# named in one line when it fails.
step() {
  local name=$1
  shift
  if ! "$@" > "$work/$name.log" 2>&1; then
    echo "release: $name failed, see ${work#"$root"/}/$name.log"
    exit 1
  fi
}

tools() {
  local dir=$work/$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DPARLANDO_TOOLS_ONLY=ON -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_Freetype=ON "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG -ffile-prefix-map=$root/=" "$@"
  cmake --build "$dir" -j"$jobs" --target cliphoard discsplice
}

# The module's build also runs its static check.
module() {
  BUILD_DIR=$work/psp scripts/build-psp.sh
}

stage() {
  local out=$1 version=$2
  mkdir -p "$out/PSP/PLUGINS/parlando" "$out/linux" "$out/windows"
  install -m 0644 "$module_file" "$out/parlando.prx"
  install -m 0644 "$module_file" "$out/PSP/PLUGINS/parlando/parlando.prx"
  install -m 0644 release/plugin.ini "$out/PSP/PLUGINS/parlando/plugin.ini"
  install -m 0644 release/game-plugin-line.txt "$out/game-plugin-line.txt"
  install -m 0755 "$work/linux/bin/cliphoard" "$work/linux/bin/discsplice" "$out/linux/"
  install -m 0644 "$work/windows/bin/cliphoard.exe" "$work/windows/bin/discsplice.exe" "$out/windows/"
  sed "s/@VERSION@/$version/g" release/INSTALL.txt.in > "$out/INSTALL.txt"
  (cd "$out" && find . -type f | sed 's|^\./||' | sort | xargs sha256sum) > "$work/SHA256SUMS"
  install -m 0644 "$work/SHA256SUMS" "$out/SHA256SUMS"
}

rm -rf "$work"
mkdir -p "$work"
echo "release: building the tools for Linux"
step linux-tools tools linux "-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-static -s"
echo "release: building the tools for Windows"
step windows-tools tools windows -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  "-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-s -Wl,--no-insert-timestamp"
echo "release: building the module"
step module module
module_file=$work/psp/parlando.prx

version=$("$work/linux/bin/cliphoard" --version)
version=${version#cliphoard }
name=parlando-$version
step stage stage "$work/$name" "$version"
step zip python3 scripts/release_zip.py "$work/$name" "$work/$name.zip"

mkdir -p dist
rm -rf "dist/$name" "dist/$name.zip"
mv "$work/$name" "$work/$name.zip" dist/
echo "release: dist/$name.zip"
(cd dist && sha256sum "$name.zip")
