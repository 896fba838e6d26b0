"""Reading a built Windows binary from the Linux side, with pefile.

The checks read what the linker and the resource compiler really wrote,
with a reader that shares nothing with the tools that wrote it.
"""

import struct

import pefile

RT_ICON = 3
RT_MENU = 4
RT_DIALOG = 5
RT_STRING = 6
RT_ACCELERATOR = 9
RT_GROUP_ICON = 14
RT_MANIFEST = 24

LANGUAGE_EN_US = 0x0409


def open_image(path):
    image = pefile.PE(path, fast_load=True)
    image.parse_data_directories(directories=[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"],
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_IMPORT"],
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"],
    ])
    return image


def resources(image):
    """Every resource as {(type, id): {language: bytes}}; names as strings."""
    found = {}
    root = getattr(image, "DIRECTORY_ENTRY_RESOURCE", None)
    if root is None:
        return found
    for kind in root.entries:
        kind_key = kind.id if kind.id is not None else str(kind.name)
        for entry in kind.directory.entries:
            entry_key = entry.id if entry.id is not None else str(entry.name)
            languages = found.setdefault((kind_key, entry_key), {})
            for language in entry.directory.entries:
                data = language.data.struct
                languages[language.id] = image.get_data(data.OffsetToData, data.Size)
    return found


class Reader:
    """Little-endian fields of a resource template, read in order."""

    def __init__(self, data, offset=0):
        self.data = data
        self.offset = offset

    def unpack(self, layout):
        values = struct.unpack_from("<" + layout, self.data, self.offset)
        self.offset += struct.calcsize("<" + layout)
        return values if len(values) > 1 else values[0]

    def text(self):
        """A NUL-terminated UTF-16 string."""
        end = self.offset
        while self.data[end:end + 2] != b"\0\0":
            end += 2
        value = self.data[self.offset:end].decode("utf-16-le")
        self.offset = end + 2
        return value

    def name_or_ordinal(self):
        """sz_Or_Ord: 0 for none, ("ordinal", n), or a string."""
        first = struct.unpack_from("<H", self.data, self.offset)[0]
        if first == 0x0000:
            self.offset += 2
            return 0
        if first == 0xFFFF:
            self.offset += 2
            return ("ordinal", self.unpack("H"))
        return self.text()

    def align(self, boundary):
        self.offset = (self.offset + boundary - 1) // boundary * boundary

    def at_end(self):
        return self.offset == len(self.data)
