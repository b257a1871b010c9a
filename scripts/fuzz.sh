#!/usr/bin/env bash
# Builds the libFuzzer targets (clang) in build-fuzz (and the handheld build for the ELF seeds) and
# runs each on its seed corpus and dictionary for a bounded time, several at once. Fails on any crash, leak, timeout or sanitizer report; the
# input that caused it is kept in build-fuzz/artifacts/.
#   scripts/fuzz.sh [seconds per target, default 60] [targets at once, default: the cores]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
parallel=${2:-$(nproc)}
build=build-fuzz
targets=(settings_fuzzer voice_pack_fuzzer wav_fuzzer at3_fuzzer ogg_fuzzer discsplice_scan_fuzzer discsplice_run_fuzzer
         prxpack_fuzzer prxcheck_fuzzer clipcheck_fuzzer)

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPARLANDO_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzzers

rm -rf "$build/seeds" "$build/logs"
mkdir -p "$build/seeds" "$build/logs" "$build/artifacts"
# The ELF seeds come from the handheld build: the module as linked and packed, and the test games.
cmake --preset psp -B "$build/psp" >/dev/null
cmake --build "$build/psp" -j"$(nproc)" >/dev/null
python3 fuzz/make_seeds.py "$build/seeds" "$build/psp"

dictionary() {
  case $1 in
    discsplice_*) echo fuzz/dict/discsplice.dict ;;
    prx*) echo fuzz/dict/prx.dict ;;
    *) echo "fuzz/dict/${1%_fuzzer}.dict" ;;
  esac
}

# A target's own limits: no ELF header may make the packer or the checker allocate what it states.
limits() {
  case $1 in
    prx*) echo -malloc_limit_mb=128 ;;
  esac
}

# One target: the corpus grows in build-fuzz/corpus/<target> from run to run; the seeds are read too.
run_target() {
  local target=$1 corpus="$build/corpus/$1"
  mkdir -p "$corpus"
  if "$build/fuzz/$target" "$corpus" "$build/seeds/$target" -dict="$(dictionary "$target")" $(limits "$target") \
      -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" >"$build/logs/$target.log" 2>&1; then
    echo "fuzz: $target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/logs/$target.log" | grep -o '[0-9]*$') runs, $(grep -E '^#[0-9]+' "$build/logs/$target.log" | tail -1 | grep -o 'cov: [0-9]* ft: [0-9]*')"
  else
    echo "fuzz: $target FAILED; the end of $build/logs/$target.log:"
    tail -40 "$build/logs/$target.log"
    return 1
  fi
}

failed=0
running=0
for target in "${targets[@]}"; do
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz: FAILED"
  exit 1
fi
echo "fuzz: ${#targets[@]} passed, 0 failed"
