#!/usr/bin/env python3
"""Makes the test game's disc image with xorriso.

Usage: make_disc.py DISC_ID EBOOT SCENARIO IMAGE [GAME_PRX BOOT_PLAN]

DISC_ID as UMD_DATA.BIN holds it (NPJH-50311); the image holds UMD_DATA.BIN, and under PSP_GAME
PARAM.SFO with the disc ID without its hyphen (the emulator's plug-in list names games by it),
SYSDIR/EBOOT.BIN (the test game) and USRDIR/SCENARIO.BIN (a scenario from ppsspp-scenario).
With GAME_PRX and BOOT_PLAN, EBOOT is the boot module, which loads the relocatable test game
USRDIR/GAME.PRX as its plan USRDIR/BOOT.BIN says.
"""
import os
import struct
import subprocess
import sys
import tempfile

UTF8, INT32 = 0x0204, 0x0404


def param_sfo(entries):
    """Keys in order, each with its format and value; strings zero-terminated, padded to 4."""
    keys = sorted(entries)
    key_table = bytearray()
    data_table = bytearray()
    index = bytearray()
    for key in keys:
        kind, value = entries[key]
        if kind == UTF8:
            data = value.encode() + b"\0"
            room = (len(data) + 3) & ~3
        else:
            data = struct.pack("<I", value)
            room = 4
        index += struct.pack("<HHIII", len(key_table), kind, len(data), room, len(data_table))
        key_table += key.encode() + b"\0"
        data_table += data.ljust(room, b"\0")
    while len(key_table) % 4:
        key_table += b"\0"
    key_start = 20 + len(index)
    data_start = key_start + len(key_table)
    header = b"\0PSF" + struct.pack("<IIII", 0x0101, key_start, data_start, len(keys))
    return header + bytes(index) + bytes(key_table) + bytes(data_table)


def main(disc_id, eboot, scenario, image, game_prx=None, plan=None):
    with tempfile.TemporaryDirectory() as tree:
        game = os.path.join(tree, "PSP_GAME")
        os.makedirs(os.path.join(game, "SYSDIR"))
        os.makedirs(os.path.join(game, "USRDIR"))
        files = {
            "UMD_DATA.BIN": disc_id.encode() + b"|0000000000000000|0001|G",
            "PSP_GAME/PARAM.SFO": param_sfo({
                "BOOTABLE": (INT32, 1), "CATEGORY": (UTF8, "UG"), "DISC_ID": (UTF8, disc_id.replace("-", "")),
                "DISC_VERSION": (UTF8, "1.00"), "PARENTAL_LEVEL": (INT32, 1), "PSP_SYSTEM_VER": (UTF8, "6.20"),
                "TITLE": (UTF8, "parlando test game")}),
        }
        for name, data in files.items():
            with open(os.path.join(tree, name), "wb") as out:
                out.write(data)
        copies = [(eboot, "SYSDIR/EBOOT.BIN"), (scenario, "USRDIR/SCENARIO.BIN")]
        if game_prx:
            copies += [(game_prx, "USRDIR/GAME.PRX"), (plan, "USRDIR/BOOT.BIN")]
        for source, name in copies:
            with open(source, "rb") as data, open(os.path.join(game, name), "wb") as out:
                out.write(data.read())
        partial = image + ".part"
        if os.path.exists(partial):
            os.remove(partial)
        made = subprocess.run(["xorriso", "-outdev", partial, "-volid", disc_id.replace("-", ""),
                               "-map", tree, "/"], capture_output=True, text=True)
        if made.returncode != 0:
            sys.exit("make_disc: xorriso failed: " + made.stderr.strip().splitlines()[-1])
        os.replace(partial, image)


if __name__ == "__main__":
    if len(sys.argv) not in (5, 7):
        sys.exit(__doc__.strip().splitlines()[2])
    main(*sys.argv[1:])
