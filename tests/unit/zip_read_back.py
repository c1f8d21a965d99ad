#!/usr/bin/env python3
"""Reads a zip with Python's zipfile, an independent reader, and prints what it
found as JSON: every entry's name, sizes, CRC, mode, DOS time and, unless
--no-data is given, whether its data decompresses to the recorded CRC and the
SHA-256 of what it decompresses to. Exit status 1 when the archive is bad."""
import hashlib
import json
import sys
import zipfile

def content_sha256(archive, info):
    digest = hashlib.sha256()
    with archive.open(info) as data:
        for chunk in iter(lambda: data.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()

def main(path, check_data):
    with zipfile.ZipFile(path) as archive:
        bad = archive.testzip() if check_data else None
        entries = []
        for info in archive.infolist():
            entry = {
                "name": info.filename,
                "size": info.file_size,
                "compressed": info.compress_size,
                "method": info.compress_type,
                "crc": info.CRC,
                "mode": info.external_attr >> 16,
                "date_time": list(info.date_time),
                "extra": info.extra.hex(),
                "creator": info.create_system,
            }
            if check_data:
                entry["sha256"] = content_sha256(archive, info)
            entries.append(entry)
    json.dump({"bad": bad, "entries": entries}, sys.stdout)
    return 1 if bad else 0

if __name__ == "__main__":
    sys.exit(main(sys.argv[1], "--no-data" not in sys.argv))
