#!/usr/bin/python3
"""Cuts quelbrin.ico into the icon resources that quelbrin.rc includes.

    make_icon_resources.py QUELBRIN_ICO OUTPUT_FOLDER

An ICON statement stores its file's images again for every group that names
the file; the program's icon groups share one set instead. The build runs
this with the standard library alone and writes into OUTPUT_FOLDER:

    icon_image_N.bin  image N of the icon file, byte for byte (N from 1)
    icon_group.bin    the group directory: the icon file's directory with
                      each image's offset replaced by its resource id N
    icon_images.rc    the statements that store the images as RT_ICON 1..N
"""

import os
import struct
import sys

ICONDIR = "<HHH"  # reserved, type, count
ICONDIRENTRY = "<12sI"  # size and format fields, then the image's file offset
GRPICONDIRENTRY = "<12sH"  # the same fields, then the image's resource id
ICON_TYPE = 1

GROUP_FILE = "icon_group.bin"
IMAGES_FILE = "icon_images.rc"


def image_file(ident):
    return f"icon_image_{ident}.bin"


def read_icon_file(path):
    """The icon file's directory entries (without offsets) and their images."""
    with open(path, "rb") as ico:
        data = ico.read()
    if len(data) < struct.calcsize(ICONDIR):
        sys.exit(f"{path}: too short for an icon file")
    reserved, kind, count = struct.unpack_from(ICONDIR, data)
    if reserved != 0 or kind != ICON_TYPE or count == 0:
        sys.exit(f"{path}: not an icon file with images")
    entries = []
    for index in range(count):
        position = struct.calcsize(ICONDIR) + index * struct.calcsize(ICONDIRENTRY)
        if position + struct.calcsize(ICONDIRENTRY) > len(data):
            sys.exit(f"{path}: the directory runs past the end of the file")
        fields, offset = struct.unpack_from(ICONDIRENTRY, data, position)
        size = struct.unpack_from("<I", fields, 8)[0]
        if size == 0 or offset + size > len(data):
            sys.exit(f"{path}: image {index + 1} lies outside the file")
        entries.append((fields, data[offset:offset + size]))
    return entries


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    ico_path, folder = sys.argv[1], sys.argv[2]
    entries = read_icon_file(ico_path)
    os.makedirs(folder, exist_ok=True)

    directory = struct.pack(ICONDIR, 0, ICON_TYPE, len(entries))
    statements = [
        f"// Made from {os.path.basename(ico_path)} by make_icon_resources.py; do not edit.",
        "// The images of the icon groups; 3 is RT_ICON.",
    ]
    for ident, (fields, image) in enumerate(entries, 1):
        write(folder, image_file(ident), image)
        directory += struct.pack(GRPICONDIRENTRY, fields, ident)
        statements.append(f'{ident} 3 "{image_file(ident)}"')
    # The two files the build watches come last, after every image.
    write(folder, GROUP_FILE, directory)
    write(folder, IMAGES_FILE, ("\n".join(statements) + "\n").encode("ascii"))


if __name__ == "__main__":
    main()
