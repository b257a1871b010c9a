"""Benchmark of cliphoard against cat copying the same clips into one file.

Two shapes of clip folder, each clip of its size +-10 % with random content:

  (a) 50000 clips of about 20 KiB
  (b) 200 clips of about 5 MiB

Each round times cat (the clips as arguments in ascending voice id, the order cliphoard packs
them, output into a file) and cliphoard on the same folder, one right after the other, the
order alternating from round to round; the disk is synced before each timed run. Printed per
shape: the median time of each, the median of the rounds' ratios cliphoard / cat with the
lowest and highest, and the peak memory of each.

Usage: bench_cliphoard.py PATH_TO_CLIPHOARD [ROUNDS] [SCRATCH_FOLDER]. Needs about 3 GB in the
scratch folder (default: a new folder under /tmp), which is deleted at the end.
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SHAPES = [('(a) 50000 clips of ~20 KiB', 50000, 20 * 1024),
          ('(b) 200 clips of ~5 MiB', 200, 5 * 1024 * 1024)]


def make_clips(folder, count, size):
    os.makedirs(folder)
    rng = random.Random(1)
    pool = os.urandom(size * 2)
    paths = []
    for voice_id in range(1, count + 1):
        length = rng.randint(size * 9 // 10, size * 11 // 10)
        start = rng.randrange(len(pool) - length)
        path = os.path.join(folder, 'v%d.at3' % voice_id)
        with open(path, 'wb') as clip:
            clip.write(pool[start:start + length])
        paths.append(path)
    return paths


def timed(argv, stdout, output, cwd):
    """Seconds of one run. Its output file is removed and the disk synced before it, so
    neither dropping the last run's file nor writing it back falls into the time."""
    if os.path.exists(output):
        os.unlink(output)
    os.sync()
    with open(stdout, 'wb') as out:
        start = time.perf_counter()
        subprocess.run(argv, cwd=cwd, stdout=out, check=True)
        return time.perf_counter() - start


def peak_kib(argv, stdout, cwd):
    """Peak memory of one run as GNU time sees it (a direct child of Python counts Python's)."""
    if not os.path.exists('/usr/bin/time'):
        return 'n/a'
    with open(stdout, 'wb') as out, tempfile.NamedTemporaryFile('r') as report:
        subprocess.run(['/usr/bin/time', '-f', '%M', '-o', report.name] + argv, cwd=cwd,
                       stdout=out, check=True)
        return report.read().split()[-1]


def bench_shape(program, scratch, label, count, size, rounds):
    clips = os.path.join(scratch, 'clips')
    out = os.path.join(scratch, 'out')
    shutil.rmtree(clips, ignore_errors=True)
    shutil.rmtree(out, ignore_errors=True)
    paths = make_clips(clips, count, size)
    os.makedirs(out)
    total = sum(os.path.getsize(p) for p in paths)
    cat_out = os.path.join(out, 'cat.out')
    pack = os.path.join(out, 'at3.pak')
    commands = {  # argv, standard output, output file
        'cat': (['cat', '--'] + paths, cat_out, cat_out),
        'cliphoard': ([program, clips], os.devnull, pack),
    }
    for command in commands.values():  # both read the clips from the page cache from here on
        timed(*command, out)
    times = {name: [] for name in commands}
    ratios = []
    for round_number in range(rounds):
        order = list(commands) if round_number % 2 == 0 else list(reversed(list(commands)))
        for name in order:
            times[name].append(timed(*commands[name], out))
        ratios.append(times['cliphoard'][-1] / times['cat'][-1])
    if os.path.getsize(pack) != os.path.getsize(cat_out) + 8 + 12 * count:
        sys.exit('the pack does not hold the clips')
    print('%s: %d MB of clips' % (label, total / 1e6))
    for name, (argv, stdout, _) in commands.items():
        print('  %-10s %7.3f s  peak %s KiB' %
              (name, statistics.median(times[name]), peak_kib(argv, stdout, out)))
    print('  ratio      %7.3f   (lowest %.3f, highest %.3f)' %
          (statistics.median(ratios), min(ratios), max(ratios)))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.realpath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    scratch = sys.argv[3] if len(sys.argv) > 3 else tempfile.mkdtemp(prefix='cliphoard-bench-')
    try:
        print('cliphoard: %s, median of %d paired rounds' % (program, rounds))
        for label, count, size in SHAPES:
            bench_shape(program, scratch, label, count, size, rounds)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == '__main__':
    main()
