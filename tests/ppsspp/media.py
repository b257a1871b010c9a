"""Readers and comparisons of what the emulator stage collects: WAV audio, PNG screens and the
test game's trace lines."""
import json
import struct
import wave
import zlib

MIX_RATE = 44100
MIX_CHUNK = 64  # frames the emulator's mixer takes from the SRC channel at a time
QUEUE_SAMPLES = 262144  # the SRC channel's queue: a ring of 131072 frames, never cleared while it runs
BLOCK_FRAMES = 1600  # what the plug-in hands the channel at a time


def read_wav(path):
    """(rate, [(left, right)]) of a 16-bit stereo WAV file."""
    with wave.open(path) as w:
        rate, channels, data = w.getframerate(), w.getnchannels(), w.readframes(w.getnframes())
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    if channels == 1:
        return rate, [(s, s) for s in samples]
    return rate, list(zip(samples[0::2], samples[1::2]))


def sounding_runs(frames, gap):
    """The stretches of audio between silences of more than `gap` frames."""
    runs, start, last = [], None, 0
    for i, frame in enumerate(frames):
        if frame != (0, 0):
            if start is None:
                start = i
            last = i
        elif start is not None and i - last > gap:
            runs.append(frames[start:last + 1])
            start = None
    if start is not None:
        runs.append(frames[start:last + 1])
    return runs


def as_mixed(frames, rate, queued=0):
    """What the emulator's mixer makes of SRC frames at `rate`: it takes the samples of 64 output
    frames at a time and interpolates inside that chunk only, a read past its end giving the
    chunk's last sample (the right channel of its last frame).

    The channel's queue keeps its samples in a ring of QUEUE_SAMPLES; `queued` is where in it the
    first of these frames lies. A chunk that ends exactly at the ring's end comes to the mixer
    with an empty second part, and a read past the chunk's end then takes the sample that lies
    before the ring, whatever it holds: each output frame that depends on it is given as
    Unknown(left, right, frac), the value the mixer starts from and its weight."""
    if rate == MIX_RATE:
        return list(frames)
    samples = [s for frame in frames for s in frame]
    size = 2 * MIX_CHUNK * rate // MIX_RATE
    ratio = int(65536.0 * rate / MIX_RATE)
    out = []
    for at in range(0, len(samples), size):
        chunk = samples[at:at + size]
        at_ring_end = len(chunk) == size and (queued + at + size) % QUEUE_SAMPLES == 0
        read = lambda i: chunk[i] if i < len(chunk) else chunk[-1]
        read_index, frac = 0, 0
        for _ in range(MIX_CHUNK):
            if read_index >= size or read_index >= len(chunk):
                break
            l1, r1, l2, r2 = read(read_index), read(read_index + 1), read(read_index + 2), read(read_index + 3)
            if at_ring_end and read_index + 2 >= len(chunk) and frac:
                out.append(Unknown(l1, r1, frac))
            else:
                out.append((((l1 << 16) + (l2 - l1) * frac) >> 16, ((r1 << 16) + (r2 - r1) * frac) >> 16))
            frac += ratio
            read_index += 2 * (frac >> 16)
            frac &= 0xFFFF
    return out


class Unknown:
    """An output frame interpolated from (left, right) towards one sample the model cannot know."""

    def __init__(self, left, right, frac):
        self.left, self.right, self.frac = left, right, frac

    def admits(self, frame):
        """Whether one sample value x gives this frame on both channels."""
        mixed = lambda a, x: ((a << 16) + (x - a) * self.frac) >> 16
        return any(mixed(self.left, x) == frame[0] and mixed(self.right, x) == frame[1] for x in range(-32768, 32768))


def differing_frames(model, heard):
    """How many frames of `heard` the mixer model does not give (a missing or extra frame counts)."""
    differing = abs(len(model) - len(heard))
    for expected, got in zip(model, heard):
        if isinstance(expected, Unknown):
            differing += not expected.admits(got)
        else:
            differing += expected != got
    return differing


def onset(frames, threshold=256):
    return next((i for i, f in enumerate(frames) if abs(f[0]) > threshold or abs(f[1]) > threshold), 0)


def squared_error(expected, heard, shift, stride=1):
    total = 0
    for i in range(0, len(expected), stride):
        if isinstance(expected[i], Unknown):
            continue
        j = i + shift
        h = heard[j] if 0 <= j < len(heard) else (0, 0)
        total += (expected[i][0] - h[0]) ** 2 + (expected[i][1] - h[1]) ** 2
    return total


def best_alignment(expected, heard, reach=32):
    """The shift of `heard` against `expected` with the least error, searched (on every 8th
    frame) within `reach` frames of where the two first grow loud, and that error as the root
    mean square over all expected frames, in sample units."""
    start = onset(heard) - onset(expected)
    shift = min(range(start - reach, start + reach + 1), key=lambda s: squared_error(expected, heard, s, 8))
    return shift, (squared_error(expected, heard, shift) / (2 * max(1, len(expected)))) ** 0.5


def read_png(path):
    """(width, height, rows of (r, g, b)) of an 8-bit RGB or RGBA PNG without interlacing."""
    with open(path, "rb") as f:
        data = f.read()
    at, idat, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError(path + ": not 8-bit RGB or RGBA")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[x] = (row[x] + predictor) & 0xFF
        rows.append([tuple(row[x:x + 3]) for x in range(0, stride, channels)])
        previous = row
    return width, height, rows


def queue_positions(printed):
    """Where in the SRC channel's queue ring each output run of the plug-in began, in samples, from
    the emulator's log: every block soundThread handed over before the run's start order (the
    only event flag set with the pattern 1) went through the ring since the channel was last
    released, which empties the ring and starts it again at its beginning."""
    positions, blocks = [], 0
    for line in printed.splitlines():
        if "=sceAudioSRCOutputBlocking(" in line and line.split("=sceAudioSRCOutputBlocking(")[0].endswith("00000640"):
            blocks += 1
        elif "00000000=sceAudioSRCChRelease()" in line:
            blocks = 0
        elif "=sceKernelSetEventFlag(" in line and line.rstrip().endswith(", 00000001)"):
            positions.append(2 * BLOCK_FRAMES * blocks % QUEUE_SAMPLES)
    return positions


def trace_lines(text):
    """The JSON lines among what the emulator printed."""
    return [json.loads(line) for line in text.splitlines() if line.startswith("{")]
