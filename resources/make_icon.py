#!/usr/bin/python3
"""Draws the program's emblem and writes resources/quelbrin.ico.

The emblem is a blue card chip with gold pins and a white circular arrow:
a device brought back to its factory state. Run with Debian's python3 and
python3-pil:

    /usr/bin/python3 resources/make_icon.py [output.ico]

The icon holds nine images, in this order: a 256 x 256 palette PNG, 8-bit
palette bitmaps of 48, 32 and 16 pixels, a 256 x 256 PNG with alpha, and
32-bit bitmaps with alpha of 64, 48, 32 and 16 pixels. The bitmaps are
uncompressed and carry the AND mask. PIL's own ICO writer cannot make this
layout, so the file is put together here byte by byte.
"""

import io
import math
import os
import struct
import sys

from PIL import Image, ImageDraw

SUPERSAMPLE = 8  # each image is drawn this much larger, then averaged down

CHIP_BLUE = (29, 78, 145, 255)
CHIP_EDGE = (14, 44, 92, 255)
PIN_GOLD = (232, 170, 40, 255)
ARROW_WHITE = (255, 255, 255, 255)

# (size, bits per pixel, stored as PNG), in the order of the icon directory.
IMAGES = [
    (256, 8, True),
    (48, 8, False),
    (32, 8, False),
    (16, 8, False),
    (256, 32, True),
    (64, 32, False),
    (48, 32, False),
    (32, 32, False),
    (16, 32, False),
]

ICONDIR_SIZE = 6
ICONDIRENTRY_SIZE = 16
BITMAPINFOHEADER_SIZE = 40


def geometry(size):
    """The emblem's shapes in pixels of an image of this size.

    The large sizes scale one drawing; the small ones are laid out on their
    own pixel grid, with fewer pins and a heavier arrow, so they stay crisp.
    """
    if size == 16:
        return dict(body=(2, 2, 14, 14), radius=2, edge=1, pins=(6, 10), pin_width=2,
                    pin_reach=2, arrow_radius=3.3, stroke=1.9, head=3.1, arc_end=232)
    if size == 32:
        return dict(body=(4, 4, 28, 28), radius=3, edge=1, pins=(10, 16, 22), pin_width=2,
                    pin_reach=3, arrow_radius=6.6, stroke=3.0, head=5.0, arc_end=242)
    scale = size / 256
    return dict(body=tuple(v * scale for v in (38, 38, 218, 218)), radius=26 * scale,
                edge=max(1.0, 7 * scale), pins=tuple(v * scale for v in (74, 110, 146, 182)),
                pin_width=18 * scale, pin_reach=26 * scale, arrow_radius=50 * scale,
                stroke=21 * scale, head=37 * scale, arc_end=250)


def draw_emblem(size):
    """Returns the emblem as an RGBA image of size x size pixels."""
    g = geometry(size)
    s = SUPERSAMPLE
    big = Image.new("RGBA", (size * s, size * s), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)

    def area(x0, y0, x1, y1):
        # PIL fills both end rows and columns; (x1, y1) is the corner just
        # outside the shape here.
        return [x0 * s, y0 * s, x1 * s - 1, y1 * s - 1]

    # The bitmaps keep the chip's straight edges on whole pixels.
    snap = round if size < 256 else (lambda v: v)
    x0, y0, x1, y1 = (snap(v) for v in g["body"])
    reach = snap(g["pin_reach"])
    # Pins first, so the body covers their inner ends.
    for centre in g["pins"]:
        a = snap(centre - g["pin_width"] / 2)
        b = a + snap(g["pin_width"])
        for box in ((a, y0 - reach, b, y0 + 1), (a, y1 - 1, b, y1 + reach),
                    (x0 - reach, a, x0 + 1, b), (x1 - 1, a, x1 + reach, b)):
            draw.rectangle(area(*box), fill=PIN_GOLD)

    draw.rounded_rectangle(area(x0, y0, x1, y1), radius=g["radius"] * s, fill=CHIP_EDGE)
    e = snap(g["edge"])
    draw.rounded_rectangle(area(x0 + e, y0 + e, x1 - e, y1 - e),
                           radius=max(0.0, g["radius"] - e) * s, fill=CHIP_BLUE)

    # The arrow: an open circle, gap at the upper right, the head at its
    # upper end pointing clockwise round the circle.
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    r, w = g["arrow_radius"], g["stroke"]
    start, end = -50, g["arc_end"]  # degrees, clockwise from three o'clock
    draw.arc([(cx - r - w / 2) * s, (cy - r - w / 2) * s, (cx + r + w / 2) * s,
              (cy + r + w / 2) * s], start, end, fill=ARROW_WHITE, width=round(w * s))
    # Round cap at the tail.
    tail = math.radians(start)
    tx, ty = cx + r * math.cos(tail), cy + r * math.sin(tail)
    draw.ellipse([(tx - w / 2) * s, (ty - w / 2) * s, (tx + w / 2) * s, (ty + w / 2) * s],
                 fill=ARROW_WHITE)
    # Head: a triangle on the circle at the arc's end, along the tangent.
    tip_angle = math.radians(end)
    px, py = cx + r * math.cos(tip_angle), cy + r * math.sin(tip_angle)
    tangent = (-math.sin(tip_angle), math.cos(tip_angle))  # clockwise direction
    normal = (math.cos(tip_angle), math.sin(tip_angle))
    h = g["head"]
    tip = (px + tangent[0] * h * 0.9, py + tangent[1] * h * 0.9)
    outer = (px + normal[0] * h, py + normal[1] * h)
    inner = (px - normal[0] * h, py - normal[1] * h)
    draw.polygon([(x * s, y * s) for x, y in (tip, outer, inner)], fill=ARROW_WHITE)

    return big.resize((size, size), Image.Resampling.BOX)


def png_bytes(image):
    out = io.BytesIO()
    image.save(out, format="PNG", optimize=True)
    return out.getvalue()


def palette_png(rgba):
    """A palette PNG of up to 256 colours, transparency in its tRNS chunk."""
    return png_bytes(rgba.quantize(colors=256, method=Image.Quantize.FASTOCTREE))


def rows_bottom_up(width, height, row_bytes):
    """Row data of a bitmap: last row first, each padded to 4 bytes."""
    stride = (len(row_bytes(0)) + 3) & ~3
    return b"".join(row_bytes(y).ljust(stride, b"\0") for y in range(height - 1, -1, -1))


def and_mask(rgba, transparent):
    """The 1-bit mask of the icon format: 1 where the picture is see-through."""
    width, height = rgba.size
    pixels = rgba.load()

    def row(y):
        bits = bytearray((width + 7) // 8)
        for x in range(width):
            if transparent(pixels[x, y][3]):
                bits[x // 8] |= 0x80 >> (x % 8)
        return bytes(bits)

    return rows_bottom_up(width, height, row)


def bitmap_header(size, bits, image_bytes, colours):
    return struct.pack("<IiiHHIIiiII", BITMAPINFOHEADER_SIZE, size, size * 2, 1, bits, 0,
                       image_bytes, 0, 0, colours, 0)


def bitmap_32(rgba):
    """32-bit bitmap: straight BGRA with alpha, then the AND mask."""
    size = rgba.width
    pixels = rgba.load()

    def row(y):
        return b"".join(bytes((b, g, r, a)) for r, g, b, a in
                        (pixels[x, y] for x in range(size)))

    colour = rows_bottom_up(size, size, row)
    mask = and_mask(rgba, lambda alpha: alpha == 0)
    return bitmap_header(size, 32, len(colour) + len(mask), 0) + colour + mask


def bitmap_8(rgba):
    """8-bit bitmap with a 256-colour palette; the mask alone makes it see-through.

    Transparent pixels take palette entry 255, black, so that the colour
    image leaves the screen unchanged where the mask lets it through.
    """
    size = rgba.width
    transparent = lambda alpha: alpha < 128
    # Fill the see-through pixels with the chip colour, so they use no
    # palette entries of their own, then keep 255 colours for the picture.
    opaque = Image.new("RGB", rgba.size, CHIP_BLUE[:3])
    opaque.paste(rgba.convert("RGB"), mask=rgba.getchannel("A").point(
        lambda alpha: 0 if transparent(alpha) else 255))
    indexed = opaque.quantize(colors=255, method=Image.Quantize.MEDIANCUT)
    palette = indexed.getpalette()[:255 * 3]
    palette += [0] * (255 * 3 - len(palette)) + [0, 0, 0]
    source = rgba.load()
    indices = indexed.load()

    def row(y):
        return bytes(255 if transparent(source[x, y][3]) else indices[x, y]
                     for x in range(size))

    colour = rows_bottom_up(size, size, row)
    mask = and_mask(rgba, transparent)
    rgbquads = b"".join(bytes((palette[i + 2], palette[i + 1], palette[i], 0))
                        for i in range(0, 256 * 3, 3))
    return bitmap_header(size, 8, len(colour) + len(mask), 256) + rgbquads + colour + mask


def icon_file(images):
    """The ICO container: directory, then the images in directory order."""
    offset = ICONDIR_SIZE + ICONDIRENTRY_SIZE * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, bits, data in images:
        dimension = 0 if size == 256 else size  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, bits,
                                 len(data), offset)
        offset += len(data)
    return directory + b"".join(data for _, _, data in images)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "quelbrin.ico")
    emblems = {size: draw_emblem(size) for size in {size for size, _, _ in IMAGES}}
    images = []
    for size, bits, as_png in IMAGES:
        emblem = emblems[size]
        if as_png:
            data = palette_png(emblem) if bits == 8 else png_bytes(emblem)
        else:
            data = bitmap_8(emblem) if bits == 8 else bitmap_32(emblem)
        images.append((size, bits, data))
    with open(target, "wb") as out:
        out.write(icon_file(images))


if __name__ == "__main__":
    main()
