"""Small pictures drawn on the fly: item photos (PNG), credit badges and the chat status (GIF)."""

import functools
import hashlib
import struct
import zlib

# The twenty badge files in credit order; the shape and count follow from the name.
BADGE_NAMES = ["s_%s_%d.gif" % (kind, n) for kind in ("red", "blue", "cap", "crown") for n in range(1, 6)]

_SHAPES = {
    "red": ["...........",
            ".XXX...XXX.",
            "XXXXX.XXXXX",
            "XXXXXXXXXXX",
            "XXXXXXXXXXX",
            ".XXXXXXXXX.",
            "..XXXXXXX..",
            "...XXXXX...",
            "....XXX....",
            ".....X.....",
            "..........."],
    "blue": [".....X.....",
             "....XXX....",
             "...XXXXX...",
             "..XXXXXXX..",
             ".XXXXXXXXX.",
             "XXXXXXXXXXX",
             ".XXXXXXXXX.",
             "..XXXXXXX..",
             "...XXXXX...",
             "....XXX....",
             ".....X....."],
    "crown": ["...........",
              "X....X....X",
              "XX..XXX..XX",
              "XXX.XXX.XXX",
              "XXXXXXXXXXX",
              "XXXXXXXXXXX",
              "XXXXXXXXXXX",
              ".XXXXXXXXX.",
              ".XXXXXXXXX.",
              "...........",
              "..........."],
}
_SHAPES["cap"] = _SHAPES["crown"]
_BADGE_COLOURS = {"red": (0xE0, 0x20, 0x20), "blue": (0x20, 0x60, 0xE0),
                  "cap": (0x30, 0x50, 0xC0), "crown": (0xE8, 0xB0, 0x10)}


def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, pixel):
    """A truecolour PNG; pixel(x, y) gives (r, g, b)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter type None
        for x in range(width):
            rows.extend(pixel(x, y))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header)
            + _png_chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + _png_chunk(b"IEND", b""))


def gif(width, height, palette, indexes):
    """A GIF with up to four colours, index 0 transparent; indexes is a row-major list.

    The picture data is written without real compression: a clear code after every two
    pixels keeps the LZW code width at three bits, which every decoder reads correctly.
    """
    palette = (list(palette) + [(0, 0, 0)] * 4)[:4]
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0x80 | 0x01, 0, 0)  # global table of 4 colours
    for colour in palette:
        out += bytes(colour)
    out += b"\x21\xF9\x04\x01\x00\x00\x00\x00"  # graphic control: index 0 transparent
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    clear, end = 4, 5
    codes = []
    for start in range(0, len(indexes), 2):
        codes.append(clear)
        codes.extend(indexes[start:start + 2])
    codes.append(end)
    bits = 0
    count = 0
    data = bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            data.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        data.append(bits & 0xFF)
    out.append(2)  # LZW minimum code size
    for start in range(0, len(data), 255):
        block = data[start:start + 255]
        out.append(len(block))
        out += block
    out += b"\x00\x3B"
    return bytes(out)


@functools.lru_cache(maxsize=1024)  # a result page asks for 40 at once, again on every redraw
def item_picture(key, size):
    """A square picture whose colours come from key, so each item keeps its own look."""
    digest = hashlib.md5(key.encode("utf-8")).digest()
    back = (0xC0 + digest[0] % 0x40, 0xC0 + digest[1] % 0x40, 0xC0 + digest[2] % 0x40)
    fore = (digest[3] % 0xA0, digest[4] % 0xA0, digest[5] % 0xA0)
    band = max(4, size // 8)

    def pixel(x, y):
        if x < 2 or y < 2 or x >= size - 2 or y >= size - 2:
            return (0x99, 0x99, 0x99)
        return fore if (x + y) // band % 3 == 0 else back
    return png(size, size, pixel)


@functools.lru_cache(maxsize=None)
def badge(name):
    """The credit icon called name (one of BADGE_NAMES): n shapes side by side."""
    kind, count = name[2:-4].rsplit("_", 1)
    shape = _SHAPES[kind]
    cell = len(shape[0]) + 1
    width, height = cell * int(count) + 1, len(shape) + 2
    pixels = []
    for y in range(height):
        for x in range(width):
            row, column = y - 1, (x - 1) % cell
            inside = 0 <= row < len(shape) and x >= 1 and column < len(shape[0])
            pixels.append(1 if inside and shape[row][column] == "X" else 0)
    return gif(width, height, [(255, 255, 255), _BADGE_COLOURS[kind]], pixels)


@functools.lru_cache(maxsize=None)
def status_picture():
    """The chat-status picture: a green dot meaning 'online'."""
    size = 16
    pixels = []
    for y in range(size):
        for x in range(size):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            pixels.append(2 if d < 20 else 1 if d < 42 else 0)
    return gif(size, size, [(255, 255, 255), (0x20, 0x80, 0x20), (0x40, 0xD0, 0x40)], pixels)
