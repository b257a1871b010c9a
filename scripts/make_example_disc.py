#!/usr/bin/env python3
"""Makes a small disc image of the game stand-in's model with xorriso.

Usage: make_example_disc.py DISC_ID SCENARIO_DIR IMAGE

The image holds UMD_DATA.BIN with the disc ID, and under PSP_GAME/USRDIR the file list
data.lst, every SCENARIO_DIR/NAME.bin, an mc1 file "patch.mc1" whose entries carry a copy of
each scenario (the game reads that copy while its entry is unmarked) and a data file
"system.dat". The file list's records point at the extents xorriso gave the files.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile

SECTOR = 2048
EXTENSIONS = ["bin", "mc1", "dat"]  # extension numbers 1, 2, 3


def mc1_file(scenarios):
    """Entries of 32 bytes from offset 16: name (24 bytes), copy offset, copy size."""
    names = sorted(scenarios)
    data_start = 16 + 32 * len(names)
    header = bytearray(struct.pack("<I", len(names)) + b"\0" * 12)
    body = bytearray()
    for name in names:
        entry = name.encode().ljust(24, b"\0")
        header += entry + struct.pack("<II", data_start + len(body), len(scenarios[name]))
        body += scenarios[name]
    return bytes(header + body)


def file_list(records):
    listing = bytearray(1024 + 16 * len(records))
    listing[0:4] = b"LST\0"
    for k, extension in enumerate(EXTENSIONS, start=1):
        listing[4 * k:4 * k + 4] = extension.encode().ljust(4, b"\0")
    for i, (name, extension, sector, size) in enumerate(records):
        at = 1024 + 16 * i
        listing[at:at + 8] = name.encode().ljust(8, b"\0")
        listing[at + 8:at + 16] = struct.pack("<II", size, extension << 24 | sector)
    return bytes(listing)


def extents(image):
    report = subprocess.run(["xorriso", "-indev", image, "-find", "/", "-exec", "report_lba", "--"],
                            capture_output=True, text=True, check=True)
    found = {}
    for line in (report.stdout + report.stderr).splitlines():
        match = re.match(r"File data lba:\s*\d+\s*,\s*(\d+)\s*,\s*\d+\s*,\s*(\d+)\s*,\s*'(.*)'", line)
        if match:
            found[match.group(3).lower()] = (int(match.group(1)), int(match.group(2)))
    return found


def main(disc_id, scenario_dir, image):
    scenarios = {}
    for entry in sorted(os.listdir(scenario_dir)):
        stem, dot, extension = entry.rpartition(".")
        if dot and extension == "bin" and 0 < len(stem) <= 8:
            with open(os.path.join(scenario_dir, entry), "rb") as source:
                scenarios[entry] = source.read()
    if not scenarios:
        sys.exit("make_example_disc: no NAME.bin scenario in " + scenario_dir)
    with tempfile.TemporaryDirectory() as tree:
        usrdir = os.path.join(tree, "PSP_GAME", "USRDIR")
        os.makedirs(usrdir)
        with open(os.path.join(tree, "UMD_DATA.BIN"), "wb") as out:
            out.write(disc_id.encode() + b"|0000000000000000|0001|G")
        for name, data in scenarios.items():
            with open(os.path.join(usrdir, name), "wb") as out:
                out.write(data)
        with open(os.path.join(usrdir, "patch.mc1"), "wb") as out:
            out.write(mc1_file(scenarios))
        with open(os.path.join(usrdir, "system.dat"), "wb") as out:
            out.write(bytes(range(256)) * 40)
        placeholder = file_list([("", 0, 0, 0)] * (len(scenarios) + 2))
        with open(os.path.join(usrdir, "data.lst"), "wb") as out:
            out.write(placeholder)
        if os.path.exists(image):
            os.remove(image)
        subprocess.run(["xorriso", "-outdev", image, "-rockridge", "off", "-joliet", "off", "-padding", "0",
                        "-compliance", "lowercase:omit_version", "-map", tree, "/",
                        # The disc ID comes first, so that every sector behind the listed files is free.
                        "-find", "/UMD_DATA.BIN", "-exec", "sort_weight", "100", "--", "-commit"],
                       check=True, capture_output=True)
    where = extents(image)
    prefix = "/psp_game/usrdir/"
    records = [(name[:-4], 1) + where[prefix + name] for name in sorted(scenarios)]
    records.append(("patch", 2) + where[prefix + "patch.mc1"])
    records.append(("system", 3) + where[prefix + "system.dat"])
    listing = file_list(records)
    with open(image, "r+b") as disc:
        disc.seek(where[prefix + "data.lst"][0] * SECTOR)
        disc.write(listing)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
