#!/usr/bin/env bash
# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, and the engine's
# tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPARLANDO_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

# The engine's tests under ThreadSanitizer: a race exits with status 66 and fails the test; a
# deadlock aborts with the list of what each thread waits for.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLANDO_TSAN=ON
cmake --build build-tsan -j"$jobs" --target engine_test engine_stress_test
ctest --test-dir build-tsan -L engine --output-on-failure --timeout 300 -j"$jobs"
