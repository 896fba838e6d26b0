#!/usr/bin/python3
"""The release archive as a technician's unzip tool sees it.

    check_archive.py ARCHIVE PROGRAMS_FOLDER SOURCE_DATE_EPOCH

The archive holds the two programs of PROGRAMS_FOLDER (as built, or as
signed), the guide and SHA256SUMS, in that order; every entry carries the commit's time, the same permissions and
no extra fields, so that a rebuild gives the same bytes. The guide is plain
ASCII with CR LF line ends, which Notepad on XP shows as written.
"""

import hashlib
import os
import sys
import time
import zipfile

PROGRAMS = ["quelbrin.exe", "kvtdiag.exe"]
GUIDE = "README.txt"
SUMS = "SHA256SUMS"
ENTRIES = PROGRAMS + [GUIDE, SUMS]
# A regular file that its owner may write and everyone read.
ENTRY_MODE = 0o100644


def dos_time(epoch):
    """The entry time zip writes for a file of that time: UTC, and in DOS's
    two-second steps, odd seconds rounded up."""
    return time.gmtime(epoch + epoch % 2)[:6]


def check_entries(archive, epoch):
    failures = []
    names = [entry.filename for entry in archive.infolist()]
    if names != ENTRIES:
        return [f"holds {names}, expected {ENTRIES} in that order"]
    for entry in archive.infolist():
        found = (entry.date_time, entry.external_attr >> 16, entry.extra)
        expected = (dos_time(epoch), ENTRY_MODE, b"")
        if found != expected:
            failures.append(f"{entry.filename}: (time, mode, extra fields) {found}, "
                            f"expected {expected}")
    broken = archive.testzip()
    if broken is not None:
        failures.append(f"{broken}: its CRC does not match its contents")
    return failures


def check_guide(text):
    failures = []
    if any(byte < 0x20 and byte not in b"\r\n" or byte > 0x7E for byte in text):
        failures.append(f"{GUIDE}: holds bytes other than printable ASCII and line ends")
    lines = text.split(b"\r\n")
    if lines[-1] != b"" or any(b"\r" in line or b"\n" in line for line in lines):
        failures.append(f"{GUIDE}: not every line ends in CR LF")
    return failures


def check_contents(archive, programs_folder):
    failures = []
    contents = {name: archive.read(name) for name in ENTRIES}
    for program in PROGRAMS:
        with open(os.path.join(programs_folder, program), "rb") as built:
            if contents[program] != built.read():
                failures.append(f"{program}: not the one in {programs_folder}")
    failures += check_guide(contents[GUIDE])
    expected_sums = "".join(f"{hashlib.sha256(contents[name]).hexdigest()}  {name}\n"
                            for name in PROGRAMS + [GUIDE])
    if contents[SUMS].decode("ascii", "replace") != expected_sums:
        failures.append(f"{SUMS}: {contents[SUMS]!r}, expected {expected_sums!r}")
    return failures


def main():
    path, programs_folder, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with zipfile.ZipFile(path) as archive:
        failures = check_entries(archive, epoch)
        if not failures:
            failures = check_contents(archive, programs_folder)
    for failure in failures:
        print(f"{path}: {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
