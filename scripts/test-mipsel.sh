#!/usr/bin/env bash
# The plug-in and the whole suite built for 32-bit little-endian MIPS, the handheld's kind of
# processor, and run under qemu-mipsel (packages: scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake --preset mipsel
cmake --build --preset mipsel -j"$jobs"
ctest --preset mipsel -j"$jobs"
