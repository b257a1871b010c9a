#!/usr/bin/env bash
# The plug-in in the PPSSPP emulator: builds PPSSPPHeadless once per machine
# (scripts/build-ppsspp.sh), the desktop programs the stage compares against, parlando.prx and
# the test games, then runs tests/ppsspp/stage.py. BUILD_DIR=dir puts the builds elsewhere;
# --refill-times runs the refill benchmark (bench/ppsspp/refill_time.py) instead.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-ppsspp}
jobs=$(nproc)
emulator=$(scripts/build-ppsspp.sh)
cmake -S . -B "$build/desktop" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build/desktop" -j"$jobs" --target parlando-host ppsspp-scenario cliphoard >/dev/null
cmake --preset psp -B "$build/psp" >/dev/null
cmake --build "$build/psp" -j"$jobs" --target parlando_prx test_game_zero test_game_ao >/dev/null
PPSSPP=$emulator \
PARLANDO_HOST=$build/desktop/bin/parlando-host \
PPSSPP_SCENARIO=$build/desktop/bin/ppsspp-scenario \
CLIPHOARD=$build/desktop/bin/cliphoard \
TEST_GAME_ZERO=$build/psp/bin/test_game_zero.elf \
TEST_GAME_AO=$build/psp/bin/test_game_ao.elf \
PARLANDO_PRX=$build/psp/parlando.prx \
PLUGIN_INI=release/plugin.ini \
FIXTURES=tests/fixtures
export PPSSPP PARLANDO_HOST PPSSPP_SCENARIO CLIPHOARD TEST_GAME_ZERO TEST_GAME_AO PARLANDO_PRX PLUGIN_INI FIXTURES
if [ "${1:-}" = --refill-times ]; then
  exec python3 bench/ppsspp/refill_time.py "$PWD/$build/refill"
fi
python3 tests/ppsspp/stage.py "$PWD/$build/stage"
