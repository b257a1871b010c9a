"""Extracts every file of an ISO 9660 image's directory tree with pycdlib, an independent reader.

Usage: iso_tree.py IMAGE OUTDIR. Files land in OUTDIR by lowercase name without version number;
a file that cannot be read, or an image pycdlib refuses, ends the script with an error.
"""
import io
import os
import sys

import pycdlib


def main(image, outdir):
    iso = pycdlib.PyCdlib()
    iso.open(image)
    for path, _dirs, files in iso.walk(iso_path='/'):
        for name in files:
            full = path.rstrip('/') + '/' + name
            data = io.BytesIO()
            iso.get_file_from_iso_fp(data, iso_path=full)
            record = iso.get_record(iso_path=full)
            if len(data.getvalue()) != record.get_data_length():
                sys.exit('short read: ' + full)
            plain = full.strip('/').split(';')[0].lower().replace('/', '_')
            with open(os.path.join(outdir, plain), 'wb') as out:
                out.write(data.getvalue())
    iso.close()


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
