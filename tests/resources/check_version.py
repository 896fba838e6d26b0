#!/usr/bin/python3
"""The version resource of a built program, as Explorer's Properties show it,
read back with pefile:

    check_version.py PATH VERSION_FILE

Its fixed file and product versions are the numbers of VERSION_FILE (up to
four, the missing ones 0), its file and product version texts are that
file's line, its original file name is PATH's, and it names its company,
product, what it is (the cards among what it reads) and its copyright, in
U.S. English; the Translation that Explorer looks the strings up by names
the string table's language and code page.
"""

import os
import sys

import pefile

US_ENGLISH_UNICODE = "040904B0"
NAMED = ("CompanyName", "ProductName", "FileDescription", "LegalCopyright")


def main():
    path, version_file = sys.argv[1], sys.argv[2]
    with open(version_file, encoding="ascii") as lines:
        version = lines.readline().strip()
    numbers = [int(part) for part in version.split(".")]
    numbers += [0] * (4 - len(numbers))
    image = pefile.PE(path)
    problems = []
    fixed = getattr(image, "VS_FIXEDFILEINFO", None)
    if not fixed:
        sys.exit(f"check_version: {path} has no version resource")
    fixed = fixed[0]
    for what in ("File", "Product"):
        most = getattr(fixed, f"{what}VersionMS")
        least = getattr(fixed, f"{what}VersionLS")
        got = [most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF]
        if got != numbers:
            problems.append(f"the fixed {what.lower()} version is {got}, not {numbers}")
    tables = [table for info in image.FileInfo[0] if info.Key == b"StringFileInfo"
              for table in info.StringTable]
    if [table.LangID.decode() for table in tables] != [US_ENGLISH_UNICODE]:
        problems.append(f"string tables {[table.LangID for table in tables]}, "
                        f"not the one of {US_ENGLISH_UNICODE}")
    strings = {key.decode(): value.decode() for table in tables
               for key, value in table.entries.items()}
    expected = {"FileVersion": version, "ProductVersion": version,
                "OriginalFilename": os.path.basename(path)}
    for key, value in expected.items():
        if strings.get(key) != value:
            problems.append(f"{key} is {strings.get(key)!r}, not {value!r}")
    for key in NAMED:
        if not strings.get(key, "").strip():
            problems.append(f"no {key}")
    if "card" not in strings.get("FileDescription", ""):
        problems.append(f"FileDescription {strings.get('FileDescription')!r} leaves out the cards")
    copyright_line = strings.get("LegalCopyright", "")
    if strings.get("CompanyName", "") not in copyright_line or \
            not any(word.isdigit() and len(word) == 4 for word in copyright_line.split()):
        problems.append(f"LegalCopyright {copyright_line!r} names no year and company")
    translations = [var.entry.get(b"Translation") for info in image.FileInfo[0]
                    if info.Key == b"VarFileInfo" for var in info.Var]
    wanted = f"0x{US_ENGLISH_UNICODE[:4].lower()} 0x{US_ENGLISH_UNICODE[4:].lower()}"
    if translations != [wanted]:
        problems.append(f"Translation {translations}, not [{wanted!r}] of the string table")
    if problems:
        print(f"{path}:", *problems, sep="\n  ", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
