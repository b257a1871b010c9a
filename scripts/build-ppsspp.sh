#!/usr/bin/env bash
# Builds PPSSPPHeadless, the emulator's test program, from the shared source tarball with the
# project's patches (tests/ppsspp/patches/) once per machine, outside the checkout, and prints the
# program's path. Beside it: PPSSPPZipInstall (tests/ppsspp/zip_install/), which installs a zip with
# the emulator's own code. A build of the same tarball, patches and program that is already there
# is reused; without the tarball, the newest kept build with the same patches and program.
#   scripts/build-ppsspp.sh [TARBALL]
# PARLANDO_PPSSPP_ROOT sets where builds are kept (default /opt/parlando-ppsspp).
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
tarball=${1:-$checkout/../shared/emulator/ppsspp-headless-src.tar.xz}
root=${PARLANDO_PPSSPP_ROOT:-/opt/parlando-ppsspp}
patches=("$checkout"/tests/ppsspp/patches/*.patch)
zip_install=$checkout/tests/ppsspp/zip_install/zip_install.cpp

# The key is the tarball's hash, and the patches' when there are any, so a changed patch builds anew.
patch_key=""
if [ -e "${patches[0]}" ]; then
  patch_key="-$(cat "${patches[@]}" "$zip_install" | sha256sum | cut -c1-12)"
fi
# Without the tarball a kept build with today's patches and program is used, the newest when there are several.
if [ ! -f "$tarball" ]; then
  for cached in $(ls -td "$root"/*/ 2>/dev/null); do
    name=$(basename "$cached")
    if [[ "$name" =~ ^[0-9a-f]{64}$patch_key$ ]] && [ -x "$cached/PPSSPPHeadless" ]; then
      echo "${cached%/}/PPSSPPHeadless"
      exit 0
    fi
  done
  echo "build-ppsspp: no source tarball at $tarball and no build of it in $root" >&2
  exit 1
fi
key="$(sha256sum "$tarball" | cut -c1-64)$patch_key"
home="$root/$key"
program="$home/PPSSPPHeadless"
if [ -x "$program" ]; then
  echo "$program"
  exit 0
fi

# Built in a scratch folder beside the kept ones and moved in whole, so no half-built program is
# ever taken for a finished one.
mkdir -p "$root"
work=$(mktemp -d "$root/.build.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/src"
tar -xJf "$tarball" -C "$work/src"
if [ -e "${patches[0]}" ]; then
  for patch in "${patches[@]}"; do
    patch -d "$work/src" -p1 --quiet --forward < "$patch"
  done
fi
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPPSSPP_HEADLESS_NO_SDL=ON -DHEADLESS=ON -DUNITTEST=OFF -DATLAS_TOOL=OFF \
  -DUSE_SYSTEM_FFMPEG=ON -DUSE_SYSTEM_ZSTD=ON -DUSE_SYSTEM_LIBZIP=ON -DUSE_SYSTEM_SNAPPY=ON \
  -DUSE_SYSTEM_FREETYPE=ON -DUSE_DISCORD=OFF -DUSE_MINIUPNPC=OFF -DUSE_CCACHE=OFF \
  -DARMIPS_USE_STD_FILESYSTEM=ON -DUSE_WAYLAND_WSI=OFF -DENABLE_OPT=OFF \
  -DPARLANDO_ZIP_INSTALL="$zip_install" >"$work/configure.log" 2>&1 ||
  { tail -n 30 "$work/configure.log" >&2; echo "build-ppsspp: configure failed" >&2; exit 1; }
ninja -C "$work/build" -j"${PARLANDO_PPSSPP_JOBS:-$(nproc)}" PPSSPPHeadless PPSSPPZipInstall >"$work/build.log" 2>&1 ||
  { tail -n 30 "$work/build.log" >&2; echo "build-ppsspp: build failed" >&2; exit 1; }
mkdir "$work/home"
cp "$work/build/PPSSPPHeadless" "$work/build/PPSSPPZipInstall" "$work/home/"
# The program finds its flash0 fonts and other assets beside itself.
cp -r "$work/build/assets" "$work/home/" 2>/dev/null || cp -r "$work/src/assets" "$work/home/"
# A build that finished first elsewhere is kept.
mv -T "$work/home" "$home" 2>/dev/null || [ -x "$program" ]
echo "$program"
