#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, and the target libraries of the
# MIPS32 little-endian build (scripts/test-mipsel.sh). Safe to run again: what is present is left
# alone. As root it installs; otherwise it prints what to run.
set -euo pipefail

packages=(
  build-essential cmake pkg-config binutils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libvorbisidec-dev libvorbis-dev vorbis-tools
  libavcodec-dev libavformat-dev libswscale-dev libswresample-dev
  libiso9660-dev xorriso genisoimage python3 python3-pycdlib
  libpng-dev libfreetype-dev fonts-dejavu-core
  sox espeak-ng unzip time ffmpeg
  clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix wine wine64
  g++-mipsel-linux-gnu qemu-user
  ninja-build patch libgl-dev libzstd-dev libzip-dev libsnappy-dev rapidjson-dev libminiupnpc-dev
  libavformat-dev libavutil-dev libswscale-dev libswresample-dev libavdevice-dev libavfilter-dev
)

# The mipsel builds of the libraries the test suite links. They go into a target root of their
# own instead of a foreign architecture of this system: the archive's security suite carries no
# mipsel builds, so co-installing them would pin, downgrade or remove native libraries.
mipsel_root=/opt/parlando-mipsel
mipsel_packages=(libgtest-dev libvorbisidec-dev libvorbis-dev libavcodec-dev libpng-dev)
# Headers and start files of the C library come with the cross compiler.
mipsel_skipped=(libc6-dev libc-dev-bin linux-libc-dev libcrypt-dev libnsl-dev libtirpc-dev rpcsvc-proto)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
mipsel_stamp="$mipsel_root/sysroot/.packages"
mipsel_wanted="${mipsel_packages[*]}"
mipsel_present=1
[ -f "$mipsel_stamp" ] && [ "$(cat "$mipsel_stamp")" = "$mipsel_wanted" ] || mipsel_present=0

# The Tremor and libogg sources of the handheld module (scripts/build-psp.sh).
psp_sources="$(dirname "$0")/fetch-psp-sources.sh"
psp_sources_present=1
"$psp_sources" --present || psp_sources_present=0

if [ ${#missing[@]} -eq 0 ] && [ $mipsel_present -eq 1 ] && [ $psp_sources_present -eq 1 ]; then
  echo "install-deps: every package is present"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  [ ${#missing[@]} -eq 0 ] ||
    echo "install-deps: run as root: apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  [ $mipsel_present -eq 1 ] || echo "install-deps: run as root to fill $mipsel_root: $0"
  [ $psp_sources_present -eq 1 ] || echo "install-deps: run as root to fetch the module's sources: $0"
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# apt with a state of its own resolves the target packages for mipsel alone and downloads
# them; each one is unpacked into the target root.
install_mipsel_root() {
  local state="$mipsel_root/apt" sysroot="$mipsel_root/sysroot"
  rm -rf "$state" "$sysroot"
  mkdir -p "$state/lists/partial" "$state/archives/partial" "$sysroot"
  touch "$state/status"
  local apt=(apt-get -q -o APT::Architecture=mipsel -o APT::Architectures::=mipsel
    -o Dir::State="$state" -o Dir::State::status="$state/status"
    -o Dir::Cache="$state" -o Dir::Cache::archives="$state/archives")
  "${apt[@]}" update
  "${apt[@]}" install -y --download-only --no-install-recommends "${mipsel_packages[@]}"
  local deb name
  for deb in "$state"/archives/*.deb; do
    name=$(dpkg-deb -f "$deb" Package)
    if [[ " ${mipsel_skipped[*]} " != *" $name "* ]]; then dpkg-deb -x "$deb" "$sysroot"; fi
  done
  # Absolute links inside the packages point into the target root, not into this system.
  local link target
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    if [[ $target == /* ]]; then ln -sfn "$sysroot$target" "$link"; fi
  done < <(find "$sysroot" -type l -print0)
  rm -rf "$state"
  echo "$mipsel_wanted" > "$mipsel_stamp"
}
[ $mipsel_present -eq 1 ] || install_mipsel_root
[ $psp_sources_present -eq 1 ] || "$psp_sources"
