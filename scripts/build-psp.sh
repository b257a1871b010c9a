#!/usr/bin/env bash
# Builds the handheld module build-psp/parlando.prx and checks it (packages and the Tremor and
# libogg sources: scripts/install-deps.sh). BUILD_DIR=dir puts the build elsewhere.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-psp}
jobs=$(nproc)
cmake --preset psp -B "$build"
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -V
