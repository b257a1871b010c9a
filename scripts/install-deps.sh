#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Safe to run again: packages
# already present are left alone. As root it runs apt-get; otherwise it prints the command.
set -euo pipefail

packages=(
  build-essential cmake pkg-config binutils
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libvorbisidec-dev libvorbis-dev vorbis-tools
  libavcodec-dev
  libiso9660-dev xorriso python3 python3-pycdlib
  libpng-dev libfreetype-dev fonts-dejavu-core
  sox espeak-ng
  g++-mingw-w64-x86-64-posix wine wine64
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: every package is present"
  exit 0
fi

command=(apt-get install -y --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: run as root: apt-get update && ${command[*]}"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
"${command[@]}"
