#!/usr/bin/env bash
# Builds the release from the checkout: the handheld module, cliphoard and discsplice for Linux
# (static) and for Windows (MinGW-w64, static runtime), clipcheck for Linux (static, its firmware
# stand-in without FFmpeg's ATRAC decoding), the install text, the lines for the custom
# firmwares' game plug-in lists and SHA256SUMS; writes dist/parlando-<version>/,
# dist/parlando-<version>.zip and dist/parlando-<version>-ppsspp.zip, the archive PPSSPP installs
# from ("parlando/plugin.ini" and "parlando/parlando.prx", nothing else). Every build starts
# afresh in build-release/. Two runs from the same commit give the same bytes: programs carry no
# path of the checkout and no link time, and the archives' entries are sorted, dated from the
# commit (SOURCE_DATE_EPOCH) and carry fixed modes.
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

# clipcheck runs the plug-in's decoders on the firmware stand-in: a whole desktop build, of which
# only clipcheck is made.
clipcheck() {
  cmake -S . -B "$work/linux-clipcheck" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DPARLANDO_ATRAC_DECODING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_Freetype=ON "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG -ffile-prefix-map=$root/=" \
    "-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-static -s"
  cmake --build "$work/linux-clipcheck" -j"$jobs" --target clipcheck
}

# The module's build also runs its static check.
module() {
  BUILD_DIR=$work/psp scripts/build-psp.sh
}

# INSTALL.txt quotes each plug-in line file where the text names it (@LINE:<file>@).
install_text() {
  local version=$1 text
  text=$(sed "s/@VERSION@/$version/g" release/INSTALL.txt.in)
  for lines in release/plugin-lines/*; do
    text=${text//"@LINE:${lines##*/}@"/$(sed 's/^/         /' "$lines")}
  done
  printf '%s\n' "$text"
}

stage() {
  local out=$1 version=$2
  mkdir -p "$out/plugin-lines" "$out/linux" "$out/windows"
  install -m 0644 "$module_file" "$out/parlando.prx"
  install -m 0644 release/plugin-lines/* "$out/plugin-lines/"
  install -m 0755 "$work/linux/bin/cliphoard" "$work/linux/bin/discsplice" "$work/linux-clipcheck/bin/clipcheck" \
    "$out/linux/"
  install -m 0644 "$work/windows/bin/cliphoard.exe" "$work/windows/bin/discsplice.exe" "$out/windows/"
  install_text "$version" > "$out/INSTALL.txt"
  if grep -q '@' "$out/INSTALL.txt"; then
    echo "INSTALL.txt names a line file that release/plugin-lines/ does not hold"
    return 1
  fi
  (cd "$out" && find . -type f | sed 's|^\./||' | sort | xargs sha256sum) > "$work/SHA256SUMS"
  install -m 0644 "$work/SHA256SUMS" "$out/SHA256SUMS"
}

ppsspp() {
  local folder=$work/ppsspp/parlando
  mkdir -p "$folder"
  install -m 0644 "$module_file" "$folder/parlando.prx"
  install -m 0644 release/plugin.ini "$folder/plugin.ini"
  python3 scripts/release_zip.py --files-only "$folder" "$1"
}

rm -rf "$work"
mkdir -p "$work"
echo "release: building the tools for Linux"
step linux-tools tools linux "-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-static -s"
echo "release: building clipcheck for Linux"
step linux-clipcheck clipcheck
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
step ppsspp-zip ppsspp "$work/$name-ppsspp.zip"

mkdir -p dist
rm -rf "dist/$name" "dist/$name.zip" "dist/$name-ppsspp.zip"
mv "$work/$name" "$work/$name.zip" "$work/$name-ppsspp.zip" dist/
echo "release: dist/$name.zip dist/$name-ppsspp.zip"
(cd dist && sha256sum "$name.zip" "$name-ppsspp.zip")
