#!/usr/bin/env python3
"""Makes the Group 4 fixture of the CCITT tests with libtiff's encoder.

Draws a bi-level page (runs of every terminating length, make-up and
extended make-up lengths, edges that move by 0 to 3 pixels and by more, so
that every coding mode appears), writes it as an uncompressed TIFF, has
`tiffcp -c g4` (Debian package libtiff-tools) compress it, and takes the
coded strip out of the result. Writes, under tests/core/codec/fixtures:
  g4_page.g4   the Group 4 coded data (one strip, no EOFB)
  g4_page.pbm  the source bitmap (P4: 1 is black, rows padded to bytes)
With --bench, writes instead bench/codec/data/g4_a4.g4: a 2480 x 3508 page
(A4 at 300 dpi) of text-like blocks, for the decoder's benchmark.
Run from the repository root.
"""
import os
import random
import struct
import subprocess
import tempfile

WIDTH, HEIGHT = 2640, 64
OUT = os.path.join("tests", "core", "codec", "fixtures")


def rows(rng):
    lengths = list(range(64)) + [64 * k for k in range(1, 41)] + [64 * k + 5 for k in range(1, 41)]
    prev = None
    for y in range(HEIGHT):
        kind = y % 4
        if kind == 0 or prev is None:
            # Fresh runs of many lengths: horizontal mode and make-up codes.
            row, colour = [], 0
            while len(row) < WIDTH:
                n = rng.choice(lengths) if rng.random() < 0.08 else rng.randrange(1, 40)
                row += [colour] * n
                colour ^= 1
            row = row[:WIDTH]
        elif kind == 3 and y % 8 == 3:
            # One long run then a short one: extended make-up codes.
            n = rng.randrange(1792, 2600)
            row = [0] * n + [1] * (WIDTH - n)
        else:
            # The previous row with edges moved a little: vertical and pass modes.
            row = prev[:]
            shift = rng.choice([-3, -2, -1, 0, 1, 2, 3])
            if shift > 0:
                row = [0] * shift + row[:-shift]
            elif shift < 0:
                row = row[-shift:] + [0] * (-shift)
            for _ in range(rng.randrange(5)):
                a = rng.randrange(WIDTH)
                b = min(WIDTH, a + rng.randrange(1, 12))
                row[a:b] = [row[a] ^ 1] * (b - a)
        prev = row
        yield row


def pack(row):
    out = bytearray((len(row) + 7) // 8)
    for i, v in enumerate(row):
        if v:
            out[i // 8] |= 0x80 >> (i % 8)
    return bytes(out)


def write_tiff(path, data):
    # Baseline bi-level TIFF, WhiteIsZero (1 is black, as fax data are).
    tags = [(256, 4, WIDTH), (257, 4, HEIGHT), (258, 3, 1), (259, 3, 1), (262, 3, 0),
            (273, 4, 8), (277, 3, 1), (278, 4, HEIGHT), (279, 4, len(data))]
    ifd = struct.pack("<H", len(tags))
    for tag, typ, val in tags:
        ifd += struct.pack("<HHI", tag, typ, 1) + (struct.pack("<HH", val, 0) if typ == 3 else struct.pack("<I", val))
    ifd += struct.pack("<I", 0)
    with open(path, "wb") as f:
        f.write(b"II*\x00" + struct.pack("<I", 8 + len(data)) + data + ifd)


def read_strip(path):
    b = open(path, "rb").read()
    assert b[:4] == b"II*\x00"
    off = struct.unpack_from("<I", b, 4)[0]
    n = struct.unpack_from("<H", b, off)[0]
    vals = {}
    for i in range(n):
        tag, typ, count, val = struct.unpack_from("<HHII", b, off + 2 + 12 * i)
        if typ == 3:
            val &= 0xFFFF
        vals[tag] = (count, val)
    assert vals[259][1] == 4, "not Group 4"
    assert vals[273][0] == 1, "more than one strip"
    return b[vals[273][1]:vals[273][1] + vals[279][1]]


def text_page(rng, width, height):
    # Lines of "words": blocks of glyph-sized marks with gaps, in margins.
    page = [[0] * width for _ in range(height)]
    y = 200
    while y + 40 < height - 200:
        x = 200
        while x < width - 300:
            for _ in range(rng.randrange(2, 9)):
                gw, gh = rng.randrange(12, 28), rng.randrange(20, 34)
                top = y + 34 - gh
                for yy in range(top, y + 34):
                    row = page[yy]
                    for xx in range(x, x + gw):
                        if (xx - x) < 3 or (xx - x) > gw - 4 or (yy - top) < 3 or rng.random() < 0.02:
                            row[xx] = 1
                x += gw + 4
            x += rng.randrange(18, 30)
        y += 50
    return page


def main():
    import sys
    global WIDTH, HEIGHT, OUT
    rng = random.Random(4)
    if "--bench" in sys.argv:
        WIDTH, HEIGHT = 2480, 3508
        OUT = os.path.join("bench", "codec", "data")
        bitmap = b"".join(pack(r) for r in text_page(rng, WIDTH, HEIGHT))
    else:
        bitmap = b"".join(pack(r) for r in rows(rng))
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "src.tif"), os.path.join(tmp, "g4.tif")
        write_tiff(src, bitmap)
        subprocess.run(["tiffcp", "-c", "g4", "-r", str(HEIGHT), src, dst], check=True)
        coded = read_strip(dst)
        try:  # a second opinion on the coded data, when Pillow is there
            from PIL import Image
            im = Image.open(dst).convert("1")
            back = b"".join(pack([0 if im.getpixel((x, y)) else 1 for x in range(WIDTH)]) for y in range(HEIGHT))
            assert back == bitmap, "libtiff does not read back the source bitmap"
        except ImportError:
            pass
    os.makedirs(OUT, exist_ok=True)
    if "--bench" in sys.argv:
        with open(os.path.join(OUT, "g4_a4.g4"), "wb") as f:
            f.write(coded)
        print("coded %d bytes for %d bitmap bytes" % (len(coded), len(bitmap)))
        return
    with open(os.path.join(OUT, "g4_page.g4"), "wb") as f:
        f.write(coded)
    with open(os.path.join(OUT, "g4_page.pbm"), "wb") as f:
        f.write(b"P4\n%d %d\n" % (WIDTH, HEIGHT) + bitmap)
    print("coded %d bytes for %d bitmap bytes" % (len(coded), len(bitmap)))


if __name__ == "__main__":
    main()
