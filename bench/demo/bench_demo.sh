#!/usr/bin/env bash
# The demo's time by step, and the real-time factor of parlando-host in virtual-clock mode:
# seconds of dialogue audio heard per second of run time (best of 5 runs).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/demo.sh" | sed -n '/^time by step:/,$p'
out=$root/build/demo
best=
for _ in 1 2 3 4 5; do
  start=$(date +%s.%N)
  "$root/build/bin/parlando-host" --ms "$out/ms0" --disc "$out/game.iso" --disc-scenario chap1 \
    --wav "$out/heard.wav" > /dev/null
  took=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
  best=$(awk -v a="${best:-$took}" -v b="$took" 'BEGIN { print (b < a ? b : a) }')
done
heard=$(soxi -D "$out/heard.wav")
awk -v heard="$heard" -v took="$best" \
  'BEGIN { printf "parlando-host: %.2f s of dialogue audio in %.3f s: real-time factor %.0f\n", heard, took, heard / took }'
