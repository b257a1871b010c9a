#!/usr/bin/env python3
"""The plug-in's timing in PPSSPP over long dialogs, per clip format and rate, on the interpreter
and the JIT: how long the plug-in's threads keep the processor at a stretch, the underruns the
emulator reports, the emulated time of a game tick against the same dialog with no clip, and the
refill margin against the emulator's queue.

Usage: scripts/test-ppsspp.sh --timing (it builds everything and runs this with the environment of
tests/ppsspp/stage.py), or timing_bench.py WORK_DIR [LINES] with that environment.

The emulator's queue for the SRC channel holds the block being played and the one queued behind
it, two blocks: that is how long soundThread may be kept from the processor. The margin is that
time against the longest stretch readThread kept the processor (what soundThread may have to wait
for), as a factor; a refill's elapsed time is set against the half's playing time.
"""
import concurrent.futures
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "ppsspp"))
import stage  # noqa: E402
import timing  # noqa: E402

HALF_FRAMES, BLOCK_FRAMES = 24000, 1600
CORES = (("-i", "interpreter"), ("-j", "jit"))


def clips(work):
    made = []
    for rate, channels in ((48000, 2), (44100, 2), (22050, 1)):
        wav = os.path.join(work, "noise_%d_%d.wav" % (rate, channels))
        subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", wav, "synth", "4",
                        "pinknoise", "vol", "0.5"], check=True)
        subprocess.run(["oggenc", "-Q", "-q", "4", "-o", wav[:-3] + "ogg", wav], check=True)
        made.append(("ogg", rate, channels, wav[:-3] + "ogg"))
    made.append(("wav", 44100, 2, os.path.join(work, "noise_44100_2.wav")))
    made.append(("at3 (ATRAC3plus)", 44100, 2, stage.fixture("at3", "at3p_stereo_1000L_1500R.at3")))
    return made


def measure(work, cpu, clip, lines, played=True):
    pack = stage.make_pack(work, {1: clip})
    voices = [1 if played else 2] * lines
    run = stage.Run(os.path.join(work, "run"), "zero", stage.timed_dialog(voices), log=True, cpu=cpu, pack=pack,
                    settings="AutoPlay = 0\n")
    spans = timing.refills(run.printed)
    longest = lambda stretches: max(stretches, default=0)
    return {"tick": timing.tick_ms(run.trace), "underruns": timing.underruns(run.printed),
            "stretch": longest(timing.plugin_stretches(run.printed)),
            "opening stretch": longest(timing.plugin_stretches(run.printed, openings=True)),
            "refill stretch": longest(timing.plugin_stretches(run.printed, openings=False)),
            "refill": statistics.median(e for _, e in spans) if spans else 0}


def main():
    work = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    subprocess.run(["rm", "-rf", work], check=True)
    os.makedirs(work)
    cases = clips(work)
    jobs = {}
    with concurrent.futures.ProcessPoolExecutor(max_workers=os.cpu_count()) as pool:
        for cpu, core in CORES:
            for k, (_, _, _, path) in enumerate([cases[0]] + cases):
                folder = os.path.join(work, "%s-%d" % (core, k))
                os.makedirs(folder)
                jobs[(core, k)] = pool.submit(measure, folder, cpu, path, lines, k > 0)
    print("%d-line dialogs, a clip of about 2-4 s a line" % lines)
    print("%-12s %-17s %6s %3s %9s %10s %11s %11s %11s %11s %12s %9s" % (
        "core", "format", "rate", "ch", "underruns", "ms/tick", "vs none", "stretch ms", "opening ms", "refills ms",
        "refill ms", "margin"))
    for cpu, core in CORES:
        none = jobs[(core, 0)].result()
        print("%-12s %-17s %6s %3s %9d %10.2f %11s %11.1f" % (core, "no clip", "-", "-", none["underruns"],
                                                              none["tick"], "", none["stretch"] / 1000))
        for k, (kind, rate, channels, _) in enumerate(cases, 1):
            r = jobs[(core, k)].result()
            tails = timing.tail_underruns([rate] * lines)
            queue = 2 * BLOCK_FRAMES * 1000.0 / rate
            margin = queue / (r["refill stretch"] / 1000) if r["refill stretch"] else float("inf")
            print("%-12s %-17s %6d %3d %5d/%3d %10.2f %+10.2f%% %11.1f %11.1f %11.1f %6.1f/%4.0f %8.1fx" % (
                core, kind, rate, channels, r["underruns"], tails, r["tick"], 100 * (r["tick"] / none["tick"] - 1),
                r["stretch"] / 1000, r["opening stretch"] / 1000, r["refill stretch"] / 1000, r["refill"] / 1000,
                1000.0 * HALF_FRAMES / rate, margin))
    print("underruns: reported / at most one at each clip's end where the mixer's piece does not divide a")
    print("block; stretch: longest time the plug-in's threads held the processor against the game's;")
    print("opening: the same while readThread stops a clip and opens the next up to its first half;")
    print("refills: the same at all other times; refill: median elapsed time of readThread's")
    print("activations / a half's playing time; margin: the emulator's queue (two blocks) against the")
    print("longest stretch of refills.")


if __name__ == "__main__":
    main()
