"""Benchmark of discsplice on an image the size of a real disc.

A sparse image of about 1.5 GiB holding a file list, an mc1 file, 300 game scenario files and one
large file that ends last; 300 changed scenario files of 10 to 200 KiB. Three ways of getting the
changed files into a disc image are timed on fresh copies of the image:

  discsplice  the tool, in place
  dd          writing the very bytes the tool wrote (copies with their zero fill, mc1, file list), once
              as plain writes and once with an fsync after each of its three pieces, the durability the
              tool gives (it syncs the copies, then the file list, then the mc1 file)
  xorriso     rebuilding the whole image from its files, with the changed files in them

The tool and dd run in pairs, in alternating order, and the ratios are the medians of the paired ratios.
A repeat run of the tool with the same files must leave the image untouched (its modification time too).

Usage: bench_discsplice.py PATH_TO_DISCSPLICE [ROUNDS]. Needs GNU time (/usr/bin/time). Works in a folder
under /tmp, deleted at the end.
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

SECTOR = 2048
LARGE_FILE = 1536 * 1024 * 1024 - 4 * 1024 * 1024
SCENARIOS = 300
BIN, MC1, DAT = 1, 2, 3


def span(size):
    return size // SECTOR + 1


def xorriso_build(tree, image):
    if os.path.exists(image):
        os.remove(image)
    subprocess.run(['xorriso', '-outdev', image, '-rockridge', 'off', '-joliet', 'off', '-padding', '0',
                    '-compliance', 'lowercase:omit_version', '-map', tree, '/', '-commit'],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def extents(image):
    out = subprocess.run(['xorriso', '-indev', image, '-find', '/', '-exec', 'report_lba', '--'],
                         check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        if line.startswith('File data lba:'):
            fields = line.split(':', 1)[1].split(',')
            found[fields[4].strip().strip("'").lstrip('/')] = (int(fields[1]), int(fields[3]))
    return found


def file_list(names, where):
    records = [(n, BIN, n + '.bin') for n in names] + [('ev', MC1, 'ev.mc1'), ('zz', DAT, 'zz.dat')]
    data = bytearray(1024 + 16 * len(records))
    data[4:16] = b'bin\0mc1\0dat\0'
    for i, (name, ext, target) in enumerate(records):
        sector, size = where[target]
        struct.pack_into('<8sII', data, 1024 + 16 * i, name.encode(), size, ext << 24 | sector)
    return bytes(data)


def mc1_file(names):
    data = bytearray(16 + 32 * len(names))
    struct.pack_into('<I', data, 0, len(names))
    for j, name in enumerate(names):
        data[16 + 32 * j:16 + 32 * j + len(name) + 4] = (name + '.bin').encode()
    return bytes(data)


def write_at(path, offset, data):
    with open(path, 'r+b') as f:
        f.seek(offset)
        f.write(data)


def make_game(work, names, rng):
    tree = os.path.join(work, 'tree')
    os.makedirs(tree)
    for name in names:
        with open(os.path.join(tree, name + '.bin'), 'wb') as f:
            f.write(rng.randbytes(4096))
    with open(os.path.join(tree, 'ev.mc1'), 'wb') as f:
        f.write(mc1_file(names))
    with open(os.path.join(tree, 'data.lst'), 'wb') as f:
        f.write(bytes(1024 + 16 * (len(names) + 2)))
    with open(os.path.join(tree, 'zz.dat'), 'wb') as f:
        f.truncate(LARGE_FILE)
    image = os.path.join(work, 'game.iso')
    xorriso_build(tree, image)
    where = extents(image)
    listing = file_list(names, where)
    write_at(image, where['data.lst'][0] * SECTOR, listing)
    with open(os.path.join(tree, 'data.lst'), 'wb') as f:
        f.write(listing)
    subprocess.run(['fallocate', '--dig-holes', image], check=True)
    return tree, image, where


class Cost:
    """Wall and CPU seconds, peak memory and page faults of one or more commands run one after another."""

    def __init__(self):
        self.wall = self.cpu = 0.0
        self.peak_kib = self.faults = 0

    def add(self, command):
        # GNU time reports the program's own figures: a child of this process would also count the
        # pages it shared with it before it started the program.
        with tempfile.NamedTemporaryFile('r') as report:
            start = time.perf_counter()
            subprocess.run(['/usr/bin/time', '-f', '%U %S %M %R %F', '-o', report.name] + command, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.wall += time.perf_counter() - start
            user, system, peak_kib, minor, major = report.read().split()
        self.cpu += float(user) + float(system)
        self.peak_kib = max(self.peak_kib, int(peak_kib))
        self.faults += int(minor) + int(major)
        return self


def timed(command):
    return Cost().add(command).wall


def fresh_copy(image, target):
    subprocess.run(['cp', '--sparse=always', image, target], check=True)


def dd(source, target, offset, sync):
    return ['dd', 'if=' + source, 'of=' + target, 'bs=1M', 'oflag=seek_bytes', 'seek=%d' % offset,
            'conv=notrunc,fsync' if sync else 'conv=notrunc', 'status=none']


def main(tool, rounds):
    rng = random.Random(9)
    names = ['s%03d' % i for i in range(SCENARIOS)]
    work = tempfile.mkdtemp(prefix='discsplice-bench-', dir='/tmp')
    try:
        tree, image, where = make_game(work, names, rng)
        scns = os.path.join(work, 'scns')
        os.makedirs(scns)
        payload = 0
        for name in names:
            size = rng.randint(10 * 1024, 200 * 1024)
            payload += size
            with open(os.path.join(scns, name + '.bin'), 'wb') as f:
                f.write(rng.randbytes(size))
        target = os.path.join(work, 'target.iso')

        fresh_copy(image, target)
        out = subprocess.run([tool, target, scns], capture_output=True, text=True).stdout
        assert 'Done. Added :%d, not Added :0' % SCENARIOS in out, out[-200:]

        # The same bytes the tool wrote: the copies from E on, the marked mc1 file, the file list.
        first_free = where['zz.dat'][0] + span(where['zz.dat'][1])
        with open(target, 'rb') as f:
            f.seek(first_free * SECTOR)
            copies = f.read()
            f.seek(where['ev.mc1'][0] * SECTOR)
            mc1 = f.read(where['ev.mc1'][1])
            f.seek(where['data.lst'][0] * SECTOR)
            listing = f.read(where['data.lst'][1])
        pieces = []
        for label, data, offset in (('copies', copies, first_free * SECTOR), ('mc1', mc1, where['ev.mc1'][0] * SECTOR),
                                    ('list', listing, where['data.lst'][0] * SECTOR)):
            path = os.path.join(work, label + '.raw')
            with open(path, 'wb') as f:
                f.write(data)
            pieces.append((path, offset))

        runs = {'tool': [], 'dd': [], 'dd_sync': []}
        # Each pair starts from the same state: a fresh copy, its pages in the cache.

        def run_tool():
            fresh_copy(image, target)
            runs['tool'].append(Cost().add([tool, target, scns]))

        def run_dd(sync):
            fresh_copy(image, target)
            cost = Cost()
            for path, offset in pieces:
                cost.add(dd(path, target, offset, sync))
            runs['dd_sync' if sync else 'dd'].append(cost)

        for round_ in range(rounds):
            order = [run_tool, lambda: run_dd(False), lambda: run_dd(True)]
            for step in (order if round_ % 2 == 0 else order[::-1]):
                step()

        run_tool()
        before = os.stat(target).st_mtime_ns
        repeat = Cost().add([tool, target, scns])
        untouched = os.stat(target).st_mtime_ns == before

        for name in names:
            shutil.copyfile(os.path.join(scns, name + '.bin'), os.path.join(tree, name + '.bin'))
        rebuilt = os.path.join(work, 'rebuilt.iso')
        xorriso_times = []
        for _ in range(min(rounds, 3)):
            start = time.perf_counter()
            xorriso_build(tree, rebuilt)
            xorriso_times.append(time.perf_counter() - start)
            os.remove(rebuilt)

        # What reading the 300 separate files alone costs, which dd of one laid-out file does not pay.
        files = [os.path.join(scns, name + '.bin') for name in names]
        cat_s = statistics.median(timed(['cat'] + files) for _ in range(rounds))

        median = statistics.median
        ratio = lambda key, field: median(getattr(t, field) / getattr(d, field) for t, d in zip(runs['tool'], runs[key]))
        tool_s = median(c.wall for c in runs['tool'])
        xorriso_s = median(xorriso_times)
        size = os.path.getsize(image)
        print('image: %.2f GiB sparse, %d scenario files, %.1f MiB of copies (%.1f MiB with zero fill)'
              % (size / 2**30, SCENARIOS, payload / 2**20, len(copies) / 2**20))
        print('median of %d paired runs (wall s / CPU s / peak RSS MiB / page faults):' % rounds)
        for label, key in (('discsplice', 'tool'), ('dd', 'dd'), ('dd + fsync', 'dd_sync')):
            print('  %-11s %.3f / %.3f / %.1f / %d' % (label, median(c.wall for c in runs[key]), median(c.cpu for c in runs[key]),
                                                     max(c.peak_kib for c in runs[key]) / 1024,
                                                     median(c.faults for c in runs[key])))
        print('ratio discsplice / (dd + fsync): wall %.2f  CPU %.2f' % (ratio('dd_sync', 'wall'), ratio('dd_sync', 'cpu')))
        print('ratio discsplice / dd:           wall %.2f  CPU %.2f' % (ratio('dd', 'wall'), ratio('dd', 'cpu')))
        print('repeat run with the same files: %.3f s, %.1f MiB peak, image %s'
              % (repeat.wall, repeat.peak_kib / 1024, 'untouched' if untouched else 'WRITTEN'))
        print('xorriso rebuild: %.3f s (discsplice / rebuild %.3f)' % (xorriso_s, tool_s / xorriso_s))
        print('for scale: cat of the 300 scenario files to nowhere: %.3f s' % cat_s)
    finally:
        shutil.rmtree(work)


if __name__ == '__main__':
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 7)
