#!/usr/bin/env bash
# The whole path of a voice patch, on the example in examples/dialog/:
#   1. speak every voiced line to a clip (espeak-ng), as WAV and as Ogg Vorbis;
#   2. check the clips against the voiced scenario with clipcheck;
#   3. pack the clips with cliphoard;
#   4. make the game's disc image with the original, unvoiced scenario;
#   5. write the voiced scenario into the image with discsplice;
#   6. play it with the plug-in in parlando-host, from the image and a memory stick with the pack.
# Everything lands in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
example=$root/examples/dialog
out=$root/build/demo
disc_id=NPJH-50311  # the game zero

step() { printf '\n== %s\n' "$*"; }
seconds() { date +%s.%N; }
timings=()
timed() {
  local name=$1 start
  shift
  start=$(seconds)
  "$@"
  timings+=("$(awk -v name="$name" -v start="$start" -v end="$(seconds)" 'BEGIN { printf "%-32s %6.2f s", name, end - start }')")
}

build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build build -j"$(nproc)" --target parlando-host clipcheck cliphoard discsplice > /dev/null
}

speak_clips() {
  mkdir -p "$out/clips"
  while read -r id text; do
    [ -n "$id" ] || continue
    espeak-ng -v en -s 150 -w "$out/speech.wav" "$text"
    sox "$out/speech.wav" -r 22050 -c 1 -b 16 "$out/clips/v$id.wav"
    oggenc -Q -q 3 -o "$out/clips/v$id.ogg" "$out/clips/v$id.wav"
  done < "$example/lines.txt"
  rm -f "$out/speech.wav"
}

check_clips() { "$root/build/bin/clipcheck" "$out/clips" "$example/voiced"; }

pack_clips() {
  mkdir -p "$out/packs"
  (cd "$out/packs" && "$root/build/bin/cliphoard" "$out/clips")
}

make_disc() { python3 "$root/scripts/make_example_disc.py" "$disc_id" "$example/original" "$out/game.iso"; }

insert_scenarios() { "$root/build/bin/discsplice" "$out/game.iso" "$example/voiced"; }

lay_out_stick() {
  mkdir -p "$out/ms0/PSP/parlando/zero"
  cp "$out/packs/ogg.pak" "$out/ms0/PSP/parlando/zero/voice.pak"
}

play() {
  "$root/build/bin/parlando-host" --ms "$out/ms0" --disc "$out/game.iso" --disc-scenario chap1 \
    --trace "$out/trace.jsonl" --wav "$out/heard.wav" --frames "$out/frames" --frame-at 12 --video "$out/dialog.mp4"
}

rm -rf "$out"
mkdir -p "$out"
step "building"; timed "build" build
step "speaking the voiced lines with espeak-ng"; timed "clips (espeak-ng, sox, oggenc)" speak_clips
ls "$out/clips"
step "checking the clips against the voiced scenario: clipcheck"; timed "clipcheck" check_clips
step "packing the clips: cliphoard"; timed "cliphoard" pack_clips
step "making the game's disc image: xorriso"; timed "disc image (xorriso)" make_disc
step "writing the voiced scenario into the image: discsplice"; timed "discsplice" insert_scenarios
lay_out_stick
step "playing the dialog: parlando-host"; timed "parlando-host" play

opened=$(grep -c '"event":"clip opened"' "$out/trace.jsonl" || true)
refused=$(grep -c '"event":"clip rate refused"' "$out/trace.jsonl" || true)
voiced=$((opened - refused))
pressed=$(grep -c '"event":"auto press"' "$out/trace.jsonl" || true)
step "summary"
echo "game: zero ($disc_id), format: ogg from the voice pack"
echo "lines voiced: $voiced, pages advanced automatically: $pressed"
[ "$refused" -eq 0 ] || echo "clips opened whose sample rate the audio channel refused: $refused"
echo "outputs in $out:"
echo "  dialog.mp4    the dialog as a player sees and hears it: the screens at 30 frames a second, the audio in step"
echo "  heard.wav     the audio the plug-in played"
echo "  frames/       the screen whenever the on-screen strip changed (PNG)"
echo "  trace.jsonl   what happened, one JSON object a line"
echo "  ms0/PSP/parlando/parlando.ini   the settings file the plug-in wrote"
echo "  game.iso      the disc image with the voiced scenario"
echo "time by step:"
printf '  %s\n' "${timings[@]}"
