#!/bin/sh
# Runs ogg_bench on the test clips and on spoken clips as voice packs hold them: speech from
# espeak-ng, mono and stereo, 22050, 44100 and 48000 Hz, oggenc quality -1, 0, 3 and 6 (at -1 the
# encoder takes long blocks of 4096 samples above 22050 Hz, the largest the decoder accepts).
#
#   bench_ogg.sh [ogg_bench]      (default: build/bin/ogg_bench of this checkout)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../../build/bin/ogg_bench}")
scratch=$(mktemp -d /tmp/ogg-bench-XXXXXX)
trap 'rm -rf "$scratch"' EXIT INT TERM

espeak-ng -w "$scratch/speech.wav" "The lighthouse keeper counted the ships that passed in the night, \
and every one of them carried a lantern of a different colour. Nobody in the harbour town could say \
why, but the old sailors swore it had always been that way, since long before the war."

clips=""
for rate in 22050 44100 48000; do
    for channels in 1 2; do
        sox "$scratch/speech.wav" -r $rate -c $channels "$scratch/speech-$channels-$rate.wav"
        for quality in -1 0 3 6; do
            clip="$scratch/speech_${channels}ch_${rate}_q$quality.ogg"
            oggenc -Q -q $quality -s 1 -o "$clip" "$scratch/speech-$channels-$rate.wav"
            clips="$clips $clip"
        done
    done
done

# shellcheck disable=SC2086
"$program" "$here"/../../tests/fixtures/ogg/mono_22050.ogg "$here"/../../tests/fixtures/ogg/mono_48000.ogg \
    "$here"/../../tests/fixtures/ogg/stereo_22050.ogg "$here"/../../tests/fixtures/ogg/stereo_48000.ogg \
    "$here"/../../tests/fixtures/ogg/stereo_44100_long.ogg $clips
