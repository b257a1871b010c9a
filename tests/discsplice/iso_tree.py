"""Extracts every file of an ISO 9660 image's directory trees with pycdlib, an independent reader.

Usage: iso_tree.py IMAGE OUTDIR. The ISO 9660 tree lands in OUTDIR/iso, Joliet's and Rock Ridge's
in OUTDIR/joliet and OUTDIR/rockridge when the image has them, each file by its lowercase path
without version number. A file that cannot be read whole, or an image pycdlib refuses, ends the
script with an error.
"""
import io
import os
import sys

import pycdlib


def extract(iso, kind, outdir):
    for path, _dirs, files in iso.walk(**{kind: '/'}):
        for name in files:
            full = path.rstrip('/') + '/' + name
            data = io.BytesIO()
            iso.get_file_from_iso_fp(data, **{kind: full})
            if len(data.getvalue()) != iso.get_record(**{kind: full}).get_data_length():
                sys.exit('short read: ' + full)
            plain = os.path.join(outdir, full.strip('/').split(';')[0].lower())
            os.makedirs(os.path.dirname(plain), exist_ok=True)
            with open(plain, 'wb') as out:
                out.write(data.getvalue())


def main(image, outdir):
    iso = pycdlib.PyCdlib()
    iso.open(image)
    extract(iso, 'iso_path', os.path.join(outdir, 'iso'))
    if iso.has_joliet():
        extract(iso, 'joliet_path', os.path.join(outdir, 'joliet'))
    if iso.has_rock_ridge():
        extract(iso, 'rr_path', os.path.join(outdir, 'rockridge'))
    iso.close()


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
