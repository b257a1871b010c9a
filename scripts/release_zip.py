#!/usr/bin/env python3
"""Writes a folder as a zip archive whose bytes depend only on the folder's names and contents.

Usage: release_zip.py [--files-only] FOLDER ZIP

Entries are the folder itself and everything below it (with --files-only, only the files), in
sorted order, each dated
SOURCE_DATE_EPOCH (UTC), owned by nobody in particular and marked 0755 (folders and executable
files) or 0644, so that two runs over the same files give the same archive.
"""
import os
import sys
import time
import zipfile


DOS_FOLDER = 0x10


def entry(name, when, mode, dos=0):
    info = zipfile.ZipInfo(name, date_time=when)
    info.create_system = 3  # Unix, so that unzip restores the mode
    info.external_attr = mode << 16 | dos
    return info


def members(folder):
    base = os.path.dirname(os.path.abspath(folder))
    found = []
    for top, dirs, files in os.walk(folder):
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(top, name), base))
    found.append(os.path.relpath(os.path.abspath(folder), base))
    return base, sorted(found)


def main(folder, archive, files_only=False):
    when = time.gmtime(int(os.environ["SOURCE_DATE_EPOCH"]))[:6]
    base, names = members(folder)
    with zipfile.ZipFile(archive, "w") as out:
        for name in names:
            path = os.path.join(base, name)
            arcname = name.replace(os.sep, "/")
            if os.path.isdir(path):
                if files_only:
                    continue
                out.writestr(entry(arcname + "/", when, 0o40755, DOS_FOLDER), b"")
                continue
            mode = 0o100755 if os.access(path, os.X_OK) else 0o100644
            with open(path, "rb") as data:
                out.writestr(entry(arcname, when, mode), data.read(), zipfile.ZIP_DEFLATED, 9)


if __name__ == "__main__":
    if sys.argv[1] == "--files-only":
        main(sys.argv[2], sys.argv[3], files_only=True)
    else:
        main(sys.argv[1], sys.argv[2])
