#!/usr/bin/env python3
"""How long the reading thread takes for one refill of a 24000-frame half in PPSSPP, against
that half's playing time, per clip format and rate: does decoding keep up on the handheld's CPU?

Usage: scripts/test-ppsspp.sh --refill-times (it builds everything and runs this with the
environment of tests/ppsspp/stage.py), or refill_time.py WORK_DIR with that environment.

Each clip plays alone in the test game with the emulator's log on. The log's context switches
give the emulated time each thread ran ("A -> B ... +Nus": A ran N us); one activation of
readThread lasts from its wake to its next wait on its event flag. The first activation of a
clip opens it and fills the ring; the later ones but the last are refills (and the thread's
other wakes, which do little). Printed per clip: the median busy time of those activations
(readThread's own slices), their median elapsed time (wake to wait, with its file reads), and a
half's playing time. The emulator counts about a cycle an instruction at its default clock, with
no cache or memory stalls: on the handheld expect more.
"""
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "ppsspp"))
import stage  # noqa: E402
import timing  # noqa: E402

HALF_FRAMES = 24000


def main():
    work = sys.argv[1]
    os.makedirs(work, exist_ok=True)
    noise = lambda rate, channels: ["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", "16"]
    clips = []
    for rate in (22050, 44100):
        for channels in (1, 2):
            wav = os.path.join(work, "noise_%d_%d.wav" % (rate, channels))
            subprocess.run(noise(rate, channels) + [wav, "synth", "4", "pinknoise", "vol", "0.5"], check=True)
            clips.append(("wav", rate, channels, wav))
            ogg = wav[:-4] + ".ogg"
            subprocess.run(["oggenc", "-Q", "-q", "4", "-o", ogg, wav], check=True)
            clips.append(("ogg", rate, channels, ogg))
    clips.append(("at3 (ATRAC3plus)", 44100, 2, stage.fixture("at3", "at3p_stereo_1000L_1500R.at3")))
    clips.append(("at3 (ATRAC3)", 44100, 2, stage.fixture("at3", "at3_stereo_440L_880R.at3")))
    print("%-18s %6s %3s %8s %12s %14s %12s" % ("format", "rate", "ch", "wakes", "busy ms", "elapsed ms",
                                                 "half plays"))
    for k, (kind, rate, channels, path) in enumerate(clips):
        run_dir = os.path.join(work, "clip%d" % k)
        if os.path.exists(run_dir):
            subprocess.run(["rm", "-rf", run_dir], check=True)
        os.makedirs(run_dir)
        pack = stage.make_pack(run_dir, {1: path})
        scenario = 'ticks 15\nmessage 0x5E "#1vA line.\\p"\nticks 200\n'
        run = stage.Run(os.path.join(run_dir, "run"), "zero", scenario, log=True, pack=pack)
        # The thread's start, then the clip's opening; the last one ends the clip.
        refills = timing.refills(run.printed)[2:-1]
        if not refills:
            print("%-18s %6d %3d %8d %12s" % (kind, rate, channels, 0, "-"))
            continue
        busy = statistics.median(b for b, _ in refills) / 1000
        elapsed = statistics.median(e for _, e in refills) / 1000
        print("%-18s %6d %3d %8d %12.1f %14.1f %9.0f ms" % (kind, rate, channels, len(refills), busy, elapsed,
                                                           1000 * HALF_FRAMES / rate))


if __name__ == "__main__":
    main()
