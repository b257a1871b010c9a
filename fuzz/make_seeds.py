#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into the folder given, from the test fixtures and a
few small inputs made here: settings files, voice packs, WAV clips and a tiny disc image; and,
given the handheld build's folder too, the module and the test games as ELF files."""
import pathlib
import struct
import sys

root = pathlib.Path(__file__).resolve().parent.parent
fixtures = root / "tests" / "fixtures"
out = pathlib.Path(sys.argv[1])
handheld = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None


def seed(target, name, data):
    folder = out / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def wav(channels, rate, samples, fmt_size=16, block_align=None):
    align = 2 * channels if block_align is None else block_align
    data = b"".join(struct.pack("<h", s) for s in samples)
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, 16) + b"\0" * (fmt_size - 16)
    return (b"RIFF" + struct.pack("<I", 4 + 8 + fmt_size + 8 + len(data)) + b"WAVEfmt " +
            struct.pack("<I", fmt_size) + fmt + b"data" + struct.pack("<I", len(data)) + data)


def pack(tag, clips, count=None):
    index = b""
    offset = 8 + 12 * len(clips)
    for voice_id, clip in clips:
        index += struct.pack("<III", voice_id, offset, len(clip))
        offset += len(clip)
    header = struct.pack("<I", len(clips) if count is None else count) + tag.ljust(4, b"\0")[:4]
    return header + index + b"".join(clip for _, clip in clips)


def ogg_checksum(page):
    checksum = 0
    for byte in page:
        checksum ^= byte << 24
        for _ in range(8):
            checksum = (checksum << 1 ^ 0x04C11DB7 if checksum & 0x80000000 else checksum << 1) & 0xFFFFFFFF
    return checksum


def ogg_sealed(data):
    """The Ogg clip with each of its pages given its checksum again."""
    data = bytearray(data)
    at = 0
    while data[at:at + 4] == b"OggS":
        segments = data[at + 26]
        end = at + 27 + segments + sum(data[at + 27:at + 27 + segments])
        data[at + 22:at + 26] = bytes(4)
        data[at + 22:at + 26] = struct.pack("<I", ogg_checksum(data[at:end]))
        at = end
    return bytes(data)


def ogg_with_setup_bit(name, offset, bit):
    """A clip with one bit of its setup header flipped and its pages sealed again."""
    data = bytearray((fixtures / "ogg" / (name + ".ogg")).read_bytes())
    data[offset] ^= 1 << bit
    return ogg_sealed(data)


def settings():
    keys = [("Volume", 100), ("AutoPlay", 2), ("WaitTimePerChar", 60), ("WaitTimeDialog", 800),
            ("WaitTimeDialogWithVoice", 500), ("SkipVoice", 1), ("DisableDialogTextSE", 1),
            ("DisableDialogSwitchSE", 1), ("DisableOriginalVoice", 1), ("ShowInfo", 1), ("PPSSPP", 0)]
    seed("settings_fuzzer", "defaults.ini", b"".join(b"%s = %d\r\n" % (k.encode(), v) for k, v in keys))
    seed("settings_fuzzer", "mixed.ini", b"AutoPlay = 1\n\tvolume = 3\nVolume =\n-250\nUnknown = 7 ; note\nSkipVoice=5\n")
    seed("settings_fuzzer", "wrapping.ini", b"WaitTimeDialog = 4294967295\r\nPPSSPP = 99999999999\r\n")


def clips():
    short = wav(1, 22050, range(-300, 410, 71))
    long_stereo = wav(2, 44100, [(i * 37) % 2000 - 1000 for i in range(1200)])
    seed("wav_fuzzer", "mono_short.wav", short)
    seed("wav_fuzzer", "stereo.wav", long_stereo)
    seed("wav_fuzzer", "fmt18.wav", wav(1, 8000, range(1100), fmt_size=18))
    seed("wav_fuzzer", "align0.wav", wav(2, 48000, range(1100), block_align=0))
    for clip in sorted((fixtures / "at3").glob("*.at3")):
        seed("at3_fuzzer", clip.name, clip.read_bytes())
    for clip in sorted((fixtures / "ogg").glob("*.ogg")):
        seed("ogg_fuzzer", clip.name, clip.read_bytes())
    # Books whose codewords Tremor cannot build: past the walk, they would reach its first reads.
    seed("ogg_fuzzer", "underfull_book.ogg", ogg_with_setup_bit("stereo_22050", 509, 2))
    seed("ogg_fuzzer", "overfull_book.ogg", ogg_with_setup_bit("stereo_44100_q10", 2587, 0))
    seed("voice_pack_fuzzer", "wav.pak", pack(b"wav", [(5, short), (17, long_stereo), (90000, short)]))
    seed("voice_pack_fuzzer", "unsorted.pak", pack(b"ogg", [(9, b"x" * 30), (3, b"y" * 20), (9, b"z")]))
    seed("voice_pack_fuzzer", "count_past_index.pak", pack(b"at3", [(1, b"")], count=50000)[:8 + 12 * 3 + 5])
    seed("voice_pack_fuzzer", "count_too_large.pak", pack(b"WAV!", [(1, b"a")], count=50001))
    seed("clipcheck_fuzzer", "wav.pak", pack(b"wav", [(5, short), (17, long_stereo), (17, short), (3, short)]))
    seed("clipcheck_fuzzer", "list_chunk.pak", pack(b"wav", [(1, short[:36] + b"LIST\4\0\0\0INFO" + short[36:])]))
    ogg = (fixtures / "ogg" / "mono_22050.ogg").read_bytes()
    seed("clipcheck_fuzzer", "ogg.pak", pack(b"ogg", [(1, ogg), (2, ogg + b"junk")]))


def sector_pad(data):
    return data + b"\0" * (-len(data) % 2048)


def directory_record(name, sector, length, flags=0):
    ident = name.encode()
    body = struct.pack("<BBI", 0, 0, sector) + struct.pack(">I", sector) + struct.pack("<I", length) + \
        struct.pack(">I", length) + b"\0" * 7 + bytes([flags, 0, 0]) + struct.pack("<H", 1) + struct.pack(">H", 1) + \
        bytes([len(ident)]) + ident
    if len(ident) % 2 == 0:
        body += b"\0"
    return bytes([len(body)]) + body[1:]


def disc():
    """16 sectors of system area, a primary volume descriptor and a terminator, the root directory
    at sector 18 naming the file list at sector 19, and the game's files behind it."""
    files = {"a.bin": bytes(range(256)) * 10, "b.bin": b"\x02" * 3000, "c.bin": b"\x03" * 100,
             "ev.mc1": struct.pack("<I", 4) + b"\0" * 12 + b"".join(n.ljust(32, b"\0") for n in
                                                                  (b"a.bin", b"b.bin", b"zz.bin", b"c.bin")),
             "zz.dat": b"\x04" * 2500}
    extension = {"bin": 1, "mc1": 2, "dat": 3}
    sectors = {}
    next_sector = 20
    for name, data in files.items():
        sectors[name] = next_sector
        next_sector += len(data) // 2048 + 1
    records = b""
    for name, data in files.items():
        stem, ext = name.split(".")
        records += stem.encode().ljust(8, b"\0") + struct.pack("<II", len(data), extension[ext] << 24 | sectors[name])
    file_list = b"\0\0\0\0" + b"bin\0mc1\0dat\0"
    file_list = file_list.ljust(1024, b"\0") + records
    directory = directory_record("\0", 18, 2048, 2) + directory_record("\1", 18, 2048, 2) + \
        directory_record("data.lst", 19, len(file_list))
    pvd = b"\x01CD001\x01" + b"\0" * 73 + struct.pack("<I", next_sector) + struct.pack(">I", next_sector)
    pvd = pvd.ljust(156, b"\0") + directory_record("\0", 18, 2048, 2)
    image = b"\0" * (16 * 2048) + sector_pad(pvd) + sector_pad(b"\xffCD001\x01") + sector_pad(directory)
    image += sector_pad(file_list)
    for name, data in files.items():
        image += data + b"\0" * (2048 * (len(data) // 2048 + 1) - len(data))
    seed("discsplice_run_fuzzer", "game.iso", image)
    seed("clipcheck_fuzzer", "game.iso", image)
    seed("discsplice_scan_fuzzer", "file_list", file_list)
    seed("discsplice_scan_fuzzer", "mc1", files["ev.mc1"])


def compact_elf(data):
    """The ELF file with its sections' bytes laid one after another: a test game's one segment spans
    megabytes of zeros between the sites, which would only slow the fuzzer down."""
    section_headers, = struct.unpack_from("<I", data, 32)
    count, = struct.unpack_from("<H", data, 48)
    headers = [list(struct.unpack_from("<10I", data, section_headers + 40 * i)) for i in range(count)]
    out = bytearray(data[:52 + 32 * struct.unpack_from("<H", data, 44)[0]])
    for header in headers:
        kind, offset, size = header[1], header[4], header[5]
        if kind in (0, 8):
            continue
        out += b"\0" * (-len(out) % 4)
        header[4] = len(out)
        out += data[offset:offset + size]
    out += b"\0" * (-len(out) % 4)
    struct.pack_into("<I", out, 32, len(out))
    for header in headers:
        out += struct.pack("<10I", *header)
    return bytes(out)


def modules():
    linked = (handheld / "bin" / "parlando.elf").read_bytes()
    packed = (handheld / "parlando.prx").read_bytes()
    seed("prxpack_fuzzer", "parlando.elf", linked)
    seed("prxcheck_fuzzer", "parlando.prx", packed)
    seed("prxcheck_fuzzer", "parlando.elf", linked)
    for game in sorted((handheld / "bin").glob("test_game_*.elf")):
        compact = compact_elf(game.read_bytes())
        seed("prxpack_fuzzer", game.name, compact)
        seed("prxcheck_fuzzer", game.name, compact)


settings()
clips()
disc()
if handheld is not None:
    modules()
