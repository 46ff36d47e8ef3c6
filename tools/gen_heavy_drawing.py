#!/usr/bin/env python3
"""Writes a technical drawing of the build real CAD exports have, and a
hostile file of the same kind, into a directory (default:
/tmp/heavy_drawing). They are inputs for measuring the memory the roads
hold, not fixtures: none is committed, and the tests make them (or a small
copy of the same shape) at test time.

    python3 tools/gen_heavy_drawing.py [outdir] [--scale S]

  heavy_drawing.pdf   two pages (about 2.1 MB): one form of about 170 KB of
                      curves drawn three times on the first page, 250 small
                      forms of a few curves each (some drawn inside the
                      large one), about 2,400 curves of about 20,000 points
                      in all, and an embedded TrueType program of about
                      900 KB showing 18 characters of text. As exporters
                      write them, every form carries its own direct
                      /Resources dictionary naming the font and all 251
                      forms, so that loading each form's resources meets
                      every other form's dictionary.
  shared_xobjects.pdf one page drawing 1,024 forms, each with a direct
                      /Resources dictionary whose /XObject entry names one
                      shared dictionary of 20,000 entries (about 500 KB)

--scale divides the counts of forms, curves and entries and the program's
size.
"""

import os
import random
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdfwriter import classic_pdf, write_generated  # noqa: E402

TEXT = (b"PLAN A-101", b"REV 04 B")  # 18 characters over the two pages
SEGMENTS = (6, 7, 8, 9)  # Bézier segments of one curve


def truetype_program(size, rng):
    """A TrueType table directory of a 'cmap' table (format 4, U+0020..U+007E
    to glyphs 1..95) and a 'glyf' table of incompressible filler up to `size`
    bytes in all, as a font subset carrying its outlines."""
    body = struct.pack(">HHHHHHH", 4, 16 + 8 * 2, 0, 4, 4, 1, 0)
    body += struct.pack(">HH", 0x7E, 0xFFFF) + b"\0\0" + struct.pack(">HH", 0x20, 0xFFFF)
    body += struct.pack(">HH", (1 - 0x20) & 0xFFFF, 1) + struct.pack(">HH", 0, 0)
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + body
    head_len = 12 + 16 * 2
    glyf_at = head_len + len(cmap)
    glyf_len = max(0, size - glyf_at)
    directory = struct.pack(">IHHHH", 0x00010000, 2, 32, 1, 0)
    directory += b"cmap" + struct.pack(">III", 0, head_len, len(cmap))
    directory += b"glyf" + struct.pack(">III", 0, glyf_at, glyf_len)
    return directory + cmap + rng.randbytes(glyf_len)


def curve(rng, x, y, segments, scale):
    """One stroked path: a move and `segments` Bézier segments (three points
    each), with the line style a CAD export writes before every path."""
    parts = [b"%.4f w 0 J 1 j [] 0 d %.3f %.3f %.3f RG" % (rng.uniform(0.1, 0.7), rng.random(), rng.random(),
                                                          rng.random())]
    parts.append(b"%.4f %.4f m" % (x, y))
    for _ in range(segments):
        pts = []
        for _ in range(3):
            x += rng.uniform(-4, 4) * scale
            y += rng.uniform(-4, 4) * scale
            pts.append(b"%.3f %.3f" % (x, y))
        parts.append(b" ".join(pts) + b" c")
    parts.append(b"S")
    return b"\n".join(parts) + b"\n"


def stream(data, compress=True, extra=b""):
    if compress:
        data = zlib.compress(data, 6)
        extra = b" /Filter /FlateDecode" + extra
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def form(data, resources, bbox=b"[0 0 600 800]"):
    data = zlib.compress(data, 6)
    return (b"<< /Type /XObject /Subtype /Form /BBox %s /Resources << %s >> /Length %d /Filter /FlateDecode >>\n"
            b"stream\n" % (bbox, resources, len(data)) + data + b"\nendstream")


def heavy_drawing(scale=1):
    rng = random.Random(49)
    small_count = 250 // scale
    # Objects: 1 catalog, 2 pages, 3-4 pages, 5-6 contents, 7 font,
    # 8 descriptor, 9 program, 10 large form, 11.. small forms.
    small_first = 11
    small_names = b" ".join(b"/S%d %d 0 R" % (i, small_first + i) for i in range(small_count))
    own = b"/Font << /T1 7 0 R >> /XObject << /Big 10 0 R %s >>" % small_names
    objs = {}
    for i in range(small_count):
        body = b"".join(curve(rng, rng.uniform(0, 40), rng.uniform(0, 40), rng.choice(SEGMENTS), 1)
                        for _ in range(rng.choice((2, 3, 3, 4))))
        objs[small_first + i] = form(body, own, bbox=b"[-200 -200 240 240]")
    # The large form: 400 curves, with a few of the small forms placed among
    # them.
    big = [b"%% layer: outline\n"]
    for k in range(400 // scale):
        big.append(curve(rng, rng.uniform(20, 580), rng.uniform(20, 780), rng.choice(SEGMENTS), 1))
        if k % 80 == 0:
            big.append(b"q 0.5 0 0 0.5 %.2f %.2f cm /S%d Do Q\n" % (rng.uniform(0, 500), rng.uniform(0, 700),
                                                                    rng.randrange(small_count)))
    objs[10] = form(b"".join(big), own)

    half = small_count // 2
    page_bodies = []
    for p in range(2):
        out = []
        if p == 0:
            for d in range(3):
                out.append(b"q 0.33 0 0 0.33 %d 40 cm /Big Do Q\n" % (200 * d))
        for i in range(half * p, half * (p + 1) if p == 0 else small_count):
            out.append(b"q 1 0 0 1 %.2f %.2f cm /S%d Do Q\n" % (rng.uniform(0, 560), rng.uniform(300, 760), i))
        for d in range((0, 426)[p] // scale):
            out.append(curve(rng, rng.uniform(20, 580), rng.uniform(20, 780), rng.choice(SEGMENTS), 1))
        out.append(b"BT /T1 9 Tf 480 30 Td (%s) Tj ET\n" % TEXT[p])
        page_bodies.append(b"".join(out))

    program = truetype_program(915_000 // scale, rng)
    resources = b"<< %s >>" % own
    objs.update({
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents 5 0 R >>" % resources,
        4: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents 6 0 R >>" % resources,
        5: stream(page_bodies[0]),
        6: stream(page_bodies[1]),
        7: b"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+DrawingSans /FirstChar 32 /LastChar 126 "
           b"/Widths [%s] /FontDescriptor 8 0 R /Encoding /WinAnsiEncoding >>"
           % b" ".join(b"%d" % (500 + (c % 7) * 20) for c in range(32, 127)),
        8: b"<< /Type /FontDescriptor /FontName /ABCDEF+DrawingSans /Flags 32 /FontBBox [-100 -200 1000 900] "
           b"/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 9 0 R >>",
        9: stream(program, extra=b" /Length1 %d" % len(program)),
    })
    return classic_pdf(objs, version=b"1.6", free_generation=0)


def shared_xobjects(scale=1):
    forms, names, first = 1024 // scale, 20_000 // scale, 100
    objs = {5: b"<< %s >>" % b" ".join(b"/X%d %d 0 R" % (i, first + i % forms) for i in range(names))}
    body = b"0 0 m 1 1 l S\n"
    for i in range(forms):
        objs[first + i] = (b"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject 5 0 R >> "
                           b"/Length %d >>\nstream\n" % len(body) + body + b"\nendstream")
    content = b"".join(b"/X%d Do\n" % i for i in range(forms))
    objs.update({
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject 5 0 R >> /Contents 4 0 R >>",
        4: stream(content, compress=False),
    })
    return classic_pdf(objs, version=b"1.6", free_generation=0)


GENERATORS = (heavy_drawing, shared_xobjects)


def main():
    write_generated(GENERATORS, "/tmp/heavy_drawing", sys.argv[1:])


if __name__ == "__main__":
    main()
