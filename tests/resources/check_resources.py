#!/usr/bin/python3
"""The resources of the built quelbrin.exe, byte for byte, and the icon file
against its generator.

    check_resources.py QUELBRIN_EXE QUELBRIN_ICO [TestClass ...]

Each test class covers one resource; its cases are the rows of a table.
"""

import io
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from PIL import Image

from pe_reading import (LANGUAGE_EN_US, RT_ACCELERATOR, RT_DIALOG, RT_GROUP_ICON, RT_ICON,
                        RT_MANIFEST, RT_MENU, RT_STRING, Reader, open_image, resources)

EXE_PATH = None
ICO_PATH = None

STRINGS = {
    103: "Varnhelm KVT Quelbrin",
    109: "QUELBRIN",
}

MF_POPUP = 0x10
MF_END = 0x80
# (depth, flags, command or None for a pop-up, text), in template order.
MENU_ITEMS = [
    (0, MF_POPUP, None, "&File"),
    (1, MF_END, 105, "E&xit"),
    (0, MF_POPUP | MF_END, None, "&Help"),
    (1, MF_END, 104, "&About ..."),
]

# (stored flags, key, command, padding): FALT, character codes, no FVIRTKEY;
# the last entry carries the end bit 0x80.
ACCELERATORS = [
    (0x10, 0x3F, 104, 0),
    (0x90, 0x2F, 104, 0),
]

DIALOG = dict(version=1, signature=0xFFFF, help_id=0, ex_style=0, style=0x80C800C8,
              x=0, y=0, cx=170, cy=62, menu=0, window_class=0, title="About Quelbrin",
              point_size=8, weight=0, italic=0, charset=1, typeface="MS Shell Dlg")
STATIC_CLASS = ("ordinal", 0x0082)
BUTTON_CLASS = ("ordinal", 0x0080)
NO_ID = 0xFFFFFFFF
# (class, text, id, style, x, y, cx, cy), in template order; every control has
# help id 0, extended style 0 and no creation data.
DIALOG_CONTROLS = [
    (STATIC_CLASS, ("ordinal", 128), NO_ID, 0x50000003, 14, 14, 20, 20),
    (STATIC_CLASS, "Quelbrin, Version 1.0", NO_ID, 0x50020080, 42, 14, 114, 8),
    (STATIC_CLASS, "Copyright \u00a9 2020 Varnhelm", NO_ID, 0x50020000, 42, 26, 114, 8),
    (BUTTON_CLASS, "OK", 1, 0x50030001, 113, 41, 50, 14),
]

# (pixels, bits per pixel, stored as PNG), in group order.
ICON_IMAGES = [
    (256, 8, True), (48, 8, False), (32, 8, False), (16, 8, False),
    (256, 32, True), (64, 32, False), (48, 32, False), (32, 32, False), (16, 32, False),
]
# 107 and 108 are the class icons; 128 is the About box's picture.
ICON_GROUPS = [107, 108, 128]

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_PALETTE = 3
PNG_RGBA = 6

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"


def load():
    return resources(open_image(EXE_PATH))


def only_language(test, found, kind, ident):
    """The resource's bytes, checking that it exists in en-US alone."""
    test.assertIn((kind, ident), found, f"resource type {kind} id {ident} is missing")
    languages = found[(kind, ident)]
    test.assertEqual(list(languages), [LANGUAGE_EN_US],
                     f"languages of type {kind} id {ident}")
    return languages[LANGUAGE_EN_US]


class Inventory(unittest.TestCase):
    """Nothing but the resources the program is meant to carry, all in en-US."""

    def test_resource_set(self):
        found = load()
        icons = {ident for kind, ident in found if kind == RT_ICON}
        others = {(kind, ident) for kind, ident in found if kind != RT_ICON}
        expected = {(RT_STRING, 103 // 16 + 1), (RT_MENU, 109), (RT_ACCELERATOR, 109),
                    (RT_DIALOG, 103), (RT_MANIFEST, 1)}
        expected |= {(RT_GROUP_ICON, group) for group in ICON_GROUPS}
        self.assertEqual(others, expected)
        self.assertEqual(len(icons), len(ICON_IMAGES), "the groups share one set of images")

    def test_every_language_is_en_us(self):
        for (kind, ident), languages in load().items():
            with self.subTest(kind=kind, ident=ident):
                self.assertEqual(list(languages), [LANGUAGE_EN_US])


class StringTable(unittest.TestCase):
    """Exactly two strings, in the one block that holds 96 to 111."""

    def strings(self):
        found = load()
        table = {}
        for kind, block in found:
            if kind != RT_STRING:
                continue
            reader = Reader(only_language(self, found, kind, block))
            for index in range(16):
                length = reader.unpack("H")
                text = reader.data[reader.offset:reader.offset + 2 * length]
                reader.offset += 2 * length
                if length:
                    table[(block - 1) * 16 + index] = text.decode("utf-16-le")
            self.assertTrue(reader.at_end(), f"bytes after the 16 strings of block {block}")
        return table

    def test_strings(self):
        table = self.strings()
        for ident, text in STRINGS.items():
            with self.subTest(ident=ident):
                self.assertEqual(table.get(ident), text)

    def test_no_other_string(self):
        self.assertEqual(sorted(self.strings()), sorted(STRINGS))


class Menu(unittest.TestCase):
    """A standard menu template: two pop-ups with one command each."""

    def items(self):
        data = only_language(self, load(), RT_MENU, 109)
        reader = Reader(data)
        self.assertEqual(reader.unpack("HH"), (0, 0), "version and header size")
        items = []

        def read_level(depth):
            while True:
                flags = reader.unpack("H")
                command = None if flags & MF_POPUP else reader.unpack("H")
                items.append((depth, flags, command, reader.text()))
                if flags & MF_POPUP:
                    read_level(depth + 1)
                if flags & MF_END:
                    return

        read_level(0)
        self.assertTrue(reader.at_end(), "bytes after the menu's last item")
        return items

    def test_items(self):
        items = self.items()
        self.assertEqual(len(items), len(MENU_ITEMS))
        for place, (actual, expected) in enumerate(zip(items, MENU_ITEMS)):
            with self.subTest(place=place, text=expected[3]):
                self.assertEqual(actual, expected)


class Accelerators(unittest.TestCase):
    def test_entries(self):
        data = only_language(self, load(), RT_ACCELERATOR, 109)
        self.assertEqual(len(data), 8 * len(ACCELERATORS))
        for index, expected in enumerate(ACCELERATORS):
            with self.subTest(entry=index + 1):
                self.assertEqual(struct.unpack_from("<HHHH", data, 8 * index), expected)


class AboutDialog(unittest.TestCase):
    """The extended template: header, font, then four controls."""

    def template(self):
        reader = Reader(only_language(self, load(), RT_DIALOG, 103))
        header = dict(zip(("version", "signature", "help_id", "ex_style", "style", "count",
                           "x", "y", "cx", "cy"), reader.unpack("HHIIIHhhhh")))
        header["menu"] = reader.name_or_ordinal()
        header["window_class"] = reader.name_or_ordinal()
        header["title"] = reader.text()
        header.update(zip(("point_size", "weight", "italic", "charset"),
                          reader.unpack("HHBB")))
        header["typeface"] = reader.text()
        controls = []
        for _ in range(header.pop("count")):
            reader.align(4)
            help_id, ex_style, style, x, y, cx, cy, ident = reader.unpack("IIIhhhhI")
            window_class = reader.name_or_ordinal()
            text = reader.name_or_ordinal()
            extra = reader.unpack("H")
            reader.offset += extra
            controls.append(dict(help_id=help_id, ex_style=ex_style, extra=extra,
                                 row=(window_class, text, ident, style, x, y, cx, cy)))
        self.assertTrue(reader.at_end(), "bytes after the last control")
        return header, controls

    def test_header(self):
        header, _ = self.template()
        for field, expected in DIALOG.items():
            with self.subTest(field=field):
                self.assertEqual(header[field], expected)

    def test_controls(self):
        _, controls = self.template()
        self.assertEqual(len(controls), len(DIALOG_CONTROLS))
        for number, (control, expected) in enumerate(zip(controls, DIALOG_CONTROLS), 1):
            with self.subTest(control=number):
                self.assertEqual(control["row"], expected)
                self.assertEqual((control["help_id"], control["ex_style"], control["extra"]),
                                 (0, 0, 0))


def icon_file_entries(path):
    """The directory entries (width, height, colours, reserved, planes, bits,
    size) and images of an .ico file, in directory order."""
    with open(path, "rb") as ico:
        data = ico.read()
    _, _, count = struct.unpack_from("<HHH", data)
    entries = []
    for index in range(count):
        *header, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * index)
        entries.append((tuple(header), data[offset:offset + header[-1]]))
    return entries


def icon_file_images(path):
    """The images of an .ico file, in directory order."""
    return [image for _, image in icon_file_entries(path)]


class IconImageChecks:
    """How one icon image must be stored: its entry and its header."""

    def check_image(self, header, image, pixels, bits, png):
        width, height, colours, reserved, planes, bit_count, size = header
        stored = pixels if pixels < 256 else 0
        self.assertEqual((width, height, colours, reserved, planes, bit_count),
                         (stored, stored, 0, 0, 1, bits))
        self.assertEqual(size, len(image))
        if png:
            self.check_png(image, pixels, bits)
        else:
            self.assertNotEqual(image[:8], PNG_SIGNATURE, "stored as a bitmap")
            self.check_bitmap(image, pixels, bits)

    def check_bitmap(self, image, pixels, bits):
        header = struct.unpack_from("<IiiHHIIiiII", image)
        size, width, height, planes, bit_count, compression, _, _, _, used, _ = header
        self.assertEqual((size, width, height, planes, bit_count, compression),
                         (40, pixels, 2 * pixels, 1, bits, 0),
                         "BITMAPINFOHEADER: uncompressed, height doubled for the mask")
        palette = 0
        if bits == 8:
            self.assertIn(used, (0, 256), "a 256-colour palette")
            palette = 4 * 256
        row = lambda bits_per_row: (bits_per_row + 31) // 32 * 4
        colour = row(pixels * bits) * pixels
        mask = row(pixels) * pixels
        self.assertEqual(len(image), 40 + palette + colour + mask,
                         "header, palette, colour image and AND mask")

    def check_png(self, image, pixels, bits):
        self.assertEqual(image[:8], PNG_SIGNATURE, "stored as PNG")
        length, chunk, width, height, depth, colour_type = struct.unpack_from(
            ">I4sIIBB", image, 8)
        self.assertEqual((chunk, width, height, depth), (b"IHDR", pixels, pixels, 8))
        self.assertEqual(colour_type, PNG_PALETTE if bits == 8 else PNG_RGBA)


class IconGroups(IconImageChecks, unittest.TestCase):
    """Nine images per group, in order; the groups name the same nine images."""

    def group(self, found, group):
        reader = Reader(only_language(self, found, RT_GROUP_ICON, group))
        self.assertEqual(reader.unpack("HHH"), (0, 1, len(ICON_IMAGES)), "group header")
        entries = [reader.unpack("BBBBHHIH") for _ in ICON_IMAGES]
        self.assertTrue(reader.at_end(), "bytes after the group's entries")
        return entries

    def test_groups(self):
        found = load()
        for group in ICON_GROUPS:
            entries = self.group(found, group)
            for number, (entry, (pixels, bits, png)) in enumerate(
                    zip(entries, ICON_IMAGES), 1):
                with self.subTest(group=group, image=number):
                    *header, ident = entry
                    image = only_language(self, found, RT_ICON, ident)
                    self.check_image(header, image, pixels, bits, png)

    def test_groups_hold_the_icon_files_images(self):
        found = load()
        expected = icon_file_images(ICO_PATH)
        self.assertEqual(len(expected), len(ICON_IMAGES))
        for group in ICON_GROUPS:
            for number, (entry, image) in enumerate(zip(self.group(found, group), expected), 1):
                with self.subTest(group=group, image=number):
                    stored = only_language(self, found, RT_ICON, entry[7])
                    self.assertTrue(stored == image, "differs from the icon file's image")

    def test_groups_share_one_set_of_images(self):
        found = load()
        icons = sorted(ident for kind, ident in found if kind == RT_ICON)
        shared = [entry[7] for entry in self.group(found, ICON_GROUPS[0])]
        self.assertEqual(sorted(shared), icons, "each image once, and no other")
        for group in ICON_GROUPS[1:]:
            with self.subTest(group=group):
                self.assertEqual([entry[7] for entry in self.group(found, group)], shared)

    def test_no_64_pixel_image_in_the_8_bit_set(self):
        for group in ICON_GROUPS:
            with self.subTest(group=group):
                stored = [(entry[0], entry[5]) for entry in self.group(load(), group)]
                self.assertNotIn((64, 8), stored)
                self.assertIn((64, 32), stored)


def icon_pixels(image):
    """An icon image's pixels as RGBA, top row first; see-through ones, by
    alpha or by the AND mask, as (0, 0, 0, 0)."""
    if image[:8] == PNG_SIGNATURE:
        pixels = list(Image.open(io.BytesIO(image)).convert("RGBA").getdata())
    else:
        _, size, _, _, bits, *_ = struct.unpack_from("<IiiHHIIiiII", image)
        palette = 40
        colour = palette + (4 * 256 if bits == 8 else 0)
        stride = (size * bits + 31) // 32 * 4
        mask = colour + stride * size
        mask_stride = (size + 31) // 32 * 4
        pixels = []
        for y in range(size):
            row = size - 1 - y  # the rows are stored bottom first
            for x in range(size):
                if bits == 32:
                    start = colour + row * stride + 4 * x
                    b, g, r, a = image[start:start + 4]
                else:
                    start = palette + 4 * image[colour + row * stride + x]
                    b, g, r = image[start:start + 3]
                    a = 255
                if image[mask + row * mask_stride + x // 8] & (0x80 >> x % 8):
                    a = 0
                pixels.append((r, g, b, a))
    return [pixel if pixel[3] else (0, 0, 0, 0) for pixel in pixels]


# Pillow's rasterisers differ between its versions by a few of the 8 x 8
# samples that make one pixel (9 and 11 fill one corner pixel of the
# arrowhead 4 levels apart at 32 and 16 pixels). A change to the drawing
# moves more pixels, or further.
CHANGED_PIXELS_AT_MOST = 1 / 64  # of an image's pixels, and at least one
CHANNEL_LEVELS_AT_MOST = 16  # of 255, in any of R, G, B and A


class IconGenerator(IconImageChecks, unittest.TestCase):
    """make_icon.py makes the committed icon file: its images in its layout,
    and its pictures within the differences of Pillow's versions."""

    @classmethod
    def setUpClass(cls):
        generator = os.path.join(os.path.dirname(ICO_PATH), "make_icon.py")
        folder = tempfile.TemporaryDirectory()
        cls.addClassCleanup(folder.cleanup)
        cls.remade = os.path.join(folder.name, "quelbrin.ico")
        subprocess.run([sys.executable, "-B", generator, cls.remade], check=True)

    def test_layout(self):
        entries = icon_file_entries(self.remade)
        self.assertEqual(len(entries), len(ICON_IMAGES))
        for number, ((header, image), (pixels, bits, png)) in enumerate(
                zip(entries, ICON_IMAGES), 1):
            with self.subTest(image=number):
                self.check_image(header, image, pixels, bits, png)

    def test_pictures_match_the_icon_file(self):
        remade = icon_file_images(self.remade)
        committed = icon_file_images(ICO_PATH)
        self.assertEqual(len(remade), len(committed))
        advice = "run resources/make_icon.py and commit the result"
        for number, (new, old) in enumerate(zip(remade, committed), 1):
            with self.subTest(image=number):
                new_pixels, old_pixels = icon_pixels(new), icon_pixels(old)
                self.assertEqual(len(new_pixels), len(old_pixels), "pixel count")
                differences = [max(abs(a - b) for a, b in zip(p, q))
                               for p, q in zip(new_pixels, old_pixels)]
                changed = sum(1 for difference in differences if difference)
                self.assertLessEqual(max(differences), CHANNEL_LEVELS_AT_MOST,
                                     f"a pixel differs too far from quelbrin.ico: {advice}")
                self.assertLessEqual(changed,
                                     max(1, len(differences) * CHANGED_PIXELS_AT_MOST),
                                     f"too many pixels differ from quelbrin.ico: {advice}")


class Manifest(unittest.TestCase):
    """asInvoker, no UI access, and nothing else."""

    def test_content(self):
        data = only_language(self, load(), RT_MANIFEST, 1)
        text = data.decode("utf-8")
        self.assertIn('encoding="UTF-8"', text.splitlines()[0])
        root = ElementTree.fromstring(data)

        def shape(element):
            return (element.tag, dict(element.attrib), [shape(child) for child in element])

        expected = (f"{{{ASM_V1}}}assembly", {"manifestVersion": "1.0"}, [
            (f"{{{ASM_V3}}}trustInfo", {}, [
                (f"{{{ASM_V3}}}security", {}, [
                    (f"{{{ASM_V3}}}requestedPrivileges", {}, [
                        (f"{{{ASM_V3}}}requestedExecutionLevel",
                         {"level": "asInvoker", "uiAccess": "false"}, []),
                    ]),
                ]),
            ]),
        ])
        self.assertEqual(shape(root), expected)


if __name__ == "__main__":
    EXE_PATH, ICO_PATH = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-q"] + sys.argv[3:])
