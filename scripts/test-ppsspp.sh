#!/usr/bin/env bash
# The plug-in in the PPSSPP emulator: builds PPSSPPHeadless once per machine
# (scripts/build-ppsspp.sh), the desktop programs the stage compares against, parlando.prx and
# the test games, then runs tests/ppsspp/stage.py. The builds are the ones scripts/test.sh and
# scripts/build-psp.sh make (build/ and build-psp/, brought up to date here); DESKTOP_BUILD and
# PSP_BUILD name others, BUILD_DIR the stage's own folder. --refill-times runs the refill
# benchmark (bench/ppsspp/refill_time.py) instead, --timing the timing benchmark over long dialogs
# (bench/ppsspp/timing_bench.py).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-ppsspp}
desktop=${DESKTOP_BUILD:-build}
psp=${PSP_BUILD:-build-psp}
jobs=$(nproc)
emulator=$(scripts/build-ppsspp.sh)
cmake -S . -B "$desktop" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$desktop" -j"$jobs" --target parlando-host ppsspp-scenario cliphoard >/dev/null
cmake --preset psp -B "$psp" >/dev/null
cmake --build "$psp" -j"$jobs" --target parlando_prx test_game_zero test_game_ao test_boot_prx \
  test_game_zero_relocatable_prx test_game_ao_relocatable_prx test_game_zero_altered_prx >/dev/null
PPSSPP=$emulator \
PARLANDO_HOST=$desktop/bin/parlando-host \
PPSSPP_SCENARIO=$desktop/bin/ppsspp-scenario \
CLIPHOARD=$desktop/bin/cliphoard \
TEST_GAME_ZERO=$psp/bin/test_game_zero.elf \
TEST_GAME_AO=$psp/bin/test_game_ao.elf \
TEST_BOOT=$psp/bin/test_boot.prx \
TEST_GAME_ZERO_RELOCATABLE=$psp/bin/test_game_zero_relocatable.prx \
TEST_GAME_AO_RELOCATABLE=$psp/bin/test_game_ao_relocatable.prx \
TEST_GAME_ZERO_ALTERED=$psp/bin/test_game_zero_altered.prx \
PARLANDO_PRX=$psp/parlando.prx \
PLUGIN_INI=release/plugin.ini \
PLUGIN_LINE=release/plugin-lines/game.txt \
FIXTURES=tests/fixtures
export PPSSPP PARLANDO_HOST PPSSPP_SCENARIO CLIPHOARD TEST_GAME_ZERO TEST_GAME_AO TEST_BOOT TEST_GAME_ZERO_RELOCATABLE \
  TEST_GAME_AO_RELOCATABLE TEST_GAME_ZERO_ALTERED PARLANDO_PRX PLUGIN_INI PLUGIN_LINE FIXTURES
if [ "${1:-}" = --refill-times ]; then
  exec python3 bench/ppsspp/refill_time.py "$PWD/$build/refill"
fi
if [ "${1:-}" = --timing ]; then
  exec python3 bench/ppsspp/timing_bench.py "$PWD/$build/timing"
fi
python3 tests/ppsspp/stage.py "$PWD/$build/stage"
