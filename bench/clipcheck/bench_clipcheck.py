"""Benchmark of clipcheck against reading the same voice pack once with cat.

Two packs of 50000 clips of about 20 KiB each (about 1 GB):

  (a) wav: PCM WAVE clips, mono 16-bit at 22050 Hz, each of its length +-10 %
  (b) ogg: Ogg Vorbis clips made by oggenc from a few seconds of tone, at several rates

Each round reads the pack with cat into /dev/null, then checks it with clipcheck, both pinned to
one core (taskset -c 0), the pack in the page cache for both (a first cat puts it there). Printed
per pack: the median time of each, the median of the rounds' ratios clipcheck / cat, and
clipcheck's peak memory.

Usage: bench_clipcheck.py PATH_TO_CLIPCHECK [ROUNDS] [SCRATCH_FOLDER]. Needs about 2.2 GB in the
scratch folder (default: a new folder under /tmp), which is deleted at the end.
"""
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

CLIPS = 50000
CLIP_BYTES = 20 * 1024


def wav_clip(rng):
    frames = rng.randint(CLIP_BYTES * 9 // 10, CLIP_BYTES * 11 // 10) // 2
    data = os.urandom(frames * 2)
    fmt = struct.pack('<HHIIHH', 1, 1, 22050, 44100, 2, 16)
    return b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack('<I', 16) + fmt + \
        b'data' + struct.pack('<I', len(data)) + data


def ogg_clips(scratch):
    """A handful of real clips of about 20 KiB, in turn through the pack."""
    clips = []
    for rate, seconds in ((22050, 3.2), (44100, 2.4), (48000, 2.2), (16000, 4.0)):
        wav = os.path.join(scratch, 'tone.wav')
        ogg = os.path.join(scratch, 'tone.ogg')
        subprocess.run(['sox', '-n', '-r', str(rate), '-b', '16', '-c', '1', wav, 'synth', str(seconds),
                        'pinknoise', 'vol', '0.3'], check=True)
        subprocess.run(['oggenc', '-Q', '-q', '3', '-o', ogg, wav], check=True)
        with open(ogg, 'rb') as clip:
            clips.append(clip.read())
    return clips


def write_pack(path, tag, clip_for):
    clips = [clip_for(i) for i in range(CLIPS)]
    offset = 8 + 12 * CLIPS
    index = bytearray()
    for i, clip in enumerate(clips):
        index += struct.pack('<III', i + 1, offset, len(clip))
        offset += len(clip)
    with open(path, 'wb') as pack:
        pack.write(struct.pack('<I', CLIPS) + tag + index)
        for clip in clips:
            pack.write(clip)
    return offset


def timed(argv):
    with open(os.devnull, 'wb') as out:
        start = time.perf_counter()
        status = subprocess.run(['taskset', '-c', '0'] + argv, stdout=out).returncode
        return time.perf_counter() - start, status


def peak_kib(argv):
    if not os.path.exists('/usr/bin/time'):
        return 'n/a'
    result = subprocess.run(['/usr/bin/time', '-f', '%M'] + argv, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    return result.stderr.strip().splitlines()[-1] + ' KiB'


def bench(name, pack, size, clipcheck, rounds):
    subprocess.run(['cat', pack], stdout=subprocess.DEVNULL, check=True)
    cats, checks = [], []
    for _ in range(rounds):
        cat_time, _ = timed(['cat', pack])
        check_time, status = timed([clipcheck, pack])
        if status != 0:
            sys.exit('clipcheck found the benchmark pack not playable (status %d)' % status)
        cats.append(cat_time)
        checks.append(check_time)
    ratios = [c / k for c, k in zip(checks, cats)]
    print('%s: %d clips, %.2f GB' % (name, CLIPS, size / 1e9))
    print('  cat:       median %.2f s' % statistics.median(cats))
    print('  clipcheck: median %.2f s (%.1f clips a second), %.1f x cat (%.1f to %.1f), peak %s' %
          (statistics.median(checks), CLIPS / statistics.median(checks), statistics.median(ratios),
           min(ratios), max(ratios), peak_kib([clipcheck, pack])))


def main():
    clipcheck = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    scratch = tempfile.mkdtemp(prefix='bench_clipcheck.', dir=sys.argv[3] if len(sys.argv) > 3 else None)
    try:
        rng = random.Random(1)
        wav_pack = os.path.join(scratch, 'wav.pak')
        bench('(a) wav', wav_pack, write_pack(wav_pack, b'wav\0', lambda i: wav_clip(rng)), clipcheck, rounds)
        os.unlink(wav_pack)
        oggs = ogg_clips(scratch)
        ogg_pack = os.path.join(scratch, 'ogg.pak')
        bench('(b) ogg', ogg_pack, write_pack(ogg_pack, b'ogg\0', lambda i: oggs[i % len(oggs)]), clipcheck, rounds)
    finally:
        shutil.rmtree(scratch)


main()
