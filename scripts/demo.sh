#!/usr/bin/env bash
# Builds the project and runs the plug-in on the built-in example.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
build/bin/parlando-host --example build/example
