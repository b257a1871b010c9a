#!/usr/bin/env python3
"""Unpacks a release archive into an empty folder and uses it as a new user would.

Usage: check_release.py parlando-VERSION.zip PPSSPPZipInstall

Checks the sums, the module, the plug-in list lines and that INSTALL.txt quotes them, the PPSSPP
archive beside it (parlando-VERSION-ppsspp.zip: plugin.ini and the module only, which the
emulator's own zip install, run by PPSSPPZipInstall, puts into PSP/PLUGINS/parlando/ while it
takes the main archive for no plug-in), that the
Linux programs need no library and the Windows programs only Windows' own, and runs the unpacked
Linux programs on the example: its clips checked by clipcheck against the voiced scenario (and
one clip it must refuse), packed by cliphoard, its voiced scenario written by discsplice into its
disc image, both read back independently. Prints one line per failure and
ends with status 1 if there was any.
"""
import configparser
import hashlib
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

import pycdlib

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLE = os.path.join(SOURCE, "examples", "dialog")
SECTOR = 2048
WINDOWS_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll", "shell32.dll", "ws2_32.dll"}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run(command, cwd=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True)


def check_sums(root):
    listed = {}
    for line in read(os.path.join(root, "SHA256SUMS")).decode().splitlines():
        digest, name = line.split("  ", 1)
        listed[name] = digest
    present = sorted(os.path.relpath(os.path.join(top, name), root)
                     for top, _dirs, files in os.walk(root) for name in files)
    check(sorted(listed) == [name for name in present if name != "SHA256SUMS"],
          "SHA256SUMS lists %s, the archive holds %s" % (sorted(listed), present))
    for name, digest in listed.items():
        path = os.path.join(root, name)
        check(os.path.isfile(path) and hashlib.sha256(read(path)).hexdigest() == digest, "sum of " + name)


PLUGIN_LINES = {
    "game.txt": "ms0:/SEPLUGINS/parlando.prx 1\n",
    "game-psp-go.txt": "ef0:/SEPLUGINS/parlando.prx 1\n",
    "PLUGINS.TXT": "NPJH50311, ms0:/SEPLUGINS/parlando.prx, on\nNPJH50473, ms0:/SEPLUGINS/parlando.prx, on\n",
    "PLUGINS-any-game.TXT": "game, ms0:/SEPLUGINS/parlando.prx, on\n",
}


def check_plugin_ini(data):
    ini = configparser.ConfigParser()
    ini.read_string(data.decode())
    check(ini.has_section("options") and dict(ini["options"]) ==
          {"type": "prx", "filename": "parlando.prx", "version": "1"}, "plugin.ini [options]")
    check(ini.has_section("games") and dict(ini["games"]) == {"npjh50311": "true", "npjh50473": "true"},
          "plugin.ini [games]")


def check_module(root, install):
    module = read(os.path.join(root, "parlando.prx"))
    check(module[:6] == b"\x7fELF\x01\x01" and struct.unpack_from("<HH", module, 16) == (0xFFA0, 8),
          "parlando.prx is a packed MIPS module")
    check(not os.path.exists(os.path.join(root, "PSP")), "the archive holds a memory stick folder PSP")
    folder = os.path.join(root, "plugin-lines")
    check(sorted(os.listdir(folder)) == sorted(PLUGIN_LINES), "plugin-lines/ holds " + str(os.listdir(folder)))
    for name, lines in PLUGIN_LINES.items():
        got = read(os.path.join(folder, name)).decode() if os.path.exists(os.path.join(folder, name)) else ""
        check(got == lines, "plugin-lines/%s: %r" % (name, got))
        quoted = [line.strip() for line in install.splitlines()]
        for line in lines.splitlines():
            check(line in quoted, "INSTALL.txt does not quote the line %r of %s" % (line, name))
    return module


def check_ppsspp_archive(archive, module, zip_install, main_archive, work):
    with zipfile.ZipFile(archive) as z:
        names = sorted(z.namelist())
        if not check(names == ["parlando/parlando.prx", "parlando/plugin.ini"],
                     os.path.basename(archive) + " holds " + str(names)):
            return
        check(z.read("parlando/parlando.prx") == module, "the PPSSPP archive's module is parlando.prx")
        check_plugin_ini(z.read("parlando/plugin.ini"))
    stick = os.path.join(work, "ppsspp-memstick")
    os.makedirs(stick)
    result = run([zip_install, archive, stick])
    check(result.returncode == 0 and result.stdout.endswith("installed\n"),
          "PPSSPP's zip install of %s: %s" % (os.path.basename(archive), result.stdout.strip()))
    installed = sorted(os.path.relpath(os.path.join(top, name), stick)
                       for top, _dirs, files in os.walk(stick) for name in files)
    check(installed == ["PSP/PLUGINS/parlando/parlando.prx", "PSP/PLUGINS/parlando/plugin.ini"],
          "PPSSPP's zip install wrote " + str(installed))
    if installed == ["PSP/PLUGINS/parlando/parlando.prx", "PSP/PLUGINS/parlando/plugin.ini"]:
        check(read(os.path.join(stick, installed[0])) == module, "PPSSPP installed another module")
    result = run([zip_install, main_archive, os.path.join(work, "main-archive-memstick")])
    check(result.returncode != 0 and result.stdout.startswith("not a plug-in"),
          "PPSSPP takes the main archive for a plug-in: " + result.stdout.strip())


def elf_is_static(path):
    data = read(path)
    if data[:4] != b"\x7fELF" or data[4] != 2:
        return False
    phoff, = struct.unpack_from("<Q", data, 32)
    phentsize, phnum = struct.unpack_from("<HH", data, 54)
    kinds = {struct.unpack_from("<I", data, phoff + i * phentsize)[0] for i in range(phnum)}
    return 2 not in kinds and 3 not in kinds  # no dynamic section, no interpreter


def check_programs(root, version):
    for tool in ("cliphoard", "discsplice", "clipcheck"):
        linux = os.path.join(root, "linux", tool)
        check(os.access(linux, os.X_OK) and elf_is_static(linux), tool + " for Linux is a static executable")
        result = run([linux, "--version"])
        check(result.returncode == 0 and result.stdout == "%s %s\n" % (tool, version),
              "%s --version: %r" % (tool, result.stdout))
    for tool in ("cliphoard", "discsplice"):
        exe = os.path.join(root, "windows", tool + ".exe")
        dump = run(["x86_64-w64-mingw32-objdump", "-p", exe])
        dlls = {line.split(":", 1)[1].strip().lower() for line in dump.stdout.splitlines() if "DLL Name:" in line}
        check(dump.returncode == 0 and "pei-x86-64" in dump.stdout and dlls and dlls <= WINDOWS_DLLS,
              "%s.exe is a 64-bit Windows program needing only Windows' own libraries: %s" % (tool, sorted(dlls)))


def make_clips(folder):
    os.makedirs(folder)
    ids = []
    for line in open(os.path.join(EXAMPLE, "lines.txt")):
        voice_id, _, text = line.strip().partition(" ")
        if not voice_id:
            continue
        ids.append(int(voice_id))
        speech, wav = os.path.join(folder, "speech.wav"), os.path.join(folder, "v%s.wav" % voice_id)
        subprocess.run(["espeak-ng", "-v", "en", "-s", "150", "-w", speech, text], check=True)
        subprocess.run(["sox", speech, "-r", "22050", "-c", "1", "-b", "16", wav], check=True)
        subprocess.run(["oggenc", "-Q", "-q", "3", "-o", wav[:-4] + ".ogg", wav], check=True)
        os.remove(speech)
    return sorted(ids)


def check_pack(pack, tag, ids, clips):
    data = read(pack)
    count, = struct.unpack_from("<I", data, 0)
    check(count == len(ids) and data[4:8] == tag.encode() + b"\0", pack + ": header")
    offset = 8 + 12 * count
    for i, voice_id in enumerate(ids):
        got = struct.unpack_from("<III", data, 8 + 12 * i)
        clip = read(os.path.join(clips, "v%d.%s" % (voice_id, tag)))
        check(got == (voice_id, offset, len(clip)) and data[offset:offset + len(clip)] == clip,
              "%s: entry %d holds v%d.%s" % (pack, i, voice_id, tag))
        offset += len(clip)
    check(offset == len(data), pack + ": clips end at the pack's end")


def check_clipcheck(root, clips, ids):
    clipcheck = os.path.join(root, "linux", "clipcheck")
    result = run([clipcheck, clips, os.path.join(EXAMPLE, "voiced")])
    summary = ("clips: %d, playable: %d, not played: 0\nvoice codes: %d in 1 scenario files, without a clip: 0; "
               "clips no code names: 0\n" % (2 * len(ids), 2 * len(ids), len(ids)))
    check(result.returncode == 0 and summary in result.stdout and
          result.stdout.endswith("Every clip plays and every voice code has its clip.\n"), "clipcheck: " + result.stdout)
    refused = os.path.join(os.path.dirname(clips), "refused")
    os.makedirs(refused)
    subprocess.run(["sox", "-n", "-r", "22050", "-b", "24", os.path.join(refused, "v1.wav"), "synth", "0.5", "sine", "440"],
                   check=True)
    result = run([clipcheck, refused])
    check(result.returncode == 1 and result.stdout.startswith("v1.wav: refused on the handheld: a \"fmt \" chunk of 40 bytes"),
          "clipcheck on a 24-bit clip: " + result.stdout)


def check_cliphoard(root, work):
    clips, packs = os.path.join(work, "clips"), os.path.join(work, "packs")
    ids = make_clips(clips)
    check_clipcheck(root, clips, ids)
    os.makedirs(packs)
    result = run([os.path.join(root, "linux", "cliphoard"), clips], cwd=packs)
    check(result.returncode == 0 and result.stdout == "Collecting files...\nCreating ogg.pak, files: %d\n"
          "Creating wav.pak, files: %d\nAll done.\n" % (len(ids), len(ids)), "cliphoard: " + result.stdout)
    check(sorted(os.listdir(packs)) == ["ogg.pak", "wav.pak"], "cliphoard wrote " + str(os.listdir(packs)))
    for tag in ("ogg", "wav"):
        if os.path.exists(os.path.join(packs, tag + ".pak")):
            check_pack(os.path.join(packs, tag + ".pak"), tag, ids, clips)


def file_in_image(iso, wanted):
    for path, _dirs, files in iso.walk(iso_path="/"):
        for name in files:
            if name.split(";")[0].lower() == wanted:
                record = iso.get_record(iso_path=path.rstrip("/") + "/" + name)
                return record.extent_location(), record.get_data_length()
    return None


def check_discsplice(root, work):
    image = os.path.join(work, "game.iso")
    subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "make_example_disc.py"), "NPJH-50311",
                    os.path.join(EXAMPLE, "original"), image], check=True)
    result = run([os.path.join(root, "linux", "discsplice"), image, os.path.join(EXAMPLE, "voiced")])
    check(result.returncode == 0 and result.stdout ==
          "Scn File Found :chap1.bin\nFile Added :chap1.bin\nDone. Added :1, not Added :0\n",
          "discsplice: " + result.stdout)
    iso = pycdlib.PyCdlib()
    iso.open(image)
    listing = file_in_image(iso, "data.lst")
    iso.close()
    if not check(listing is not None, "data.lst in the image"):
        return
    disc = read(image)
    data_lst = disc[listing[0] * SECTOR:listing[0] * SECTOR + listing[1]]
    records = {}
    for at in range(1024, len(data_lst) - 15, 16):
        name = data_lst[at:at + 8].rstrip(b"\0").decode()
        size, packed = struct.unpack_from("<II", data_lst, at + 8)
        records[(name, packed >> 24)] = (packed & 0xFFFFFF, size)
    sector, size = records.get(("chap1", 1), (0, 0))
    check(disc[sector * SECTOR:sector * SECTOR + size] == read(os.path.join(EXAMPLE, "voiced", "chap1.bin")),
          "data.lst's chap1 record points at the voiced scenario")
    sector, size = records.get(("patch", 2), (0, 0))
    check(disc[sector * SECTOR + 16:sector * SECTOR + 16 + 24].rstrip(b"\0") == b"_hap1.bin",
          "the mc1 entry of chap1.bin is marked")


def main(archive, zip_install):
    name = os.path.basename(archive)
    version = name[len("parlando-"):-len(".zip")]
    with tempfile.TemporaryDirectory() as unpacked, tempfile.TemporaryDirectory() as work:
        subprocess.run(["unzip", "-q", os.path.abspath(archive)], cwd=unpacked, check=True)
        if not check(os.listdir(unpacked) == ["parlando-" + version], "one folder " + name[:-4]):
            return
        root = os.path.join(unpacked, "parlando-" + version)
        check_sums(root)
        install = read(os.path.join(root, "INSTALL.txt")).decode()
        check("Parlando " + version in install and "@" not in install, "INSTALL.txt names the version")
        module = check_module(root, install)
        check_ppsspp_archive(archive[:-len(".zip")] + "-ppsspp.zip", module, zip_install, archive, work)
        check_programs(root, version)
        check_cliphoard(root, work)
        check_discsplice(root, work)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
    for failure in failures:
        print("check_release: " + failure)
    print("check_release: %s" % ("failed" if failures else "the archive installs and its programs work"))
    sys.exit(1 if failures else 0)
