#!/usr/bin/env python3
"""Writes small hostile one-page PDF files whose content makes the page
interpreter and layout hold as much memory as the page's limits let them,
into a directory (default: /tmp/hostile_pages). They are inputs for
measuring (bench/python/bench_hostile_pages.py), not fixtures: none is
committed. Each file is a few kilobytes: its content stream is compressed
twice.

    python3 tools/gen_hostile_pages.py [outdir] [--scale S]

  re_unpainted.pdf      24 million `re` operators, never painted
  one_subpath.pdf       one subpath of 44 million segments, stroked once
  image_fanout.pdf      forms drawing forms ten times over, six levels, down
                        to a million drawings of a 1x1 image
  form_fanout.pdf       the same fan-out ending in a million empty forms
  unmatched_bmc.pdf     36 million `BMC` without their `EMC`
  one_tj.pdf            one `Tj` of 1,048,576 character codes
  glyph_lines.pdf       a million lines of one glyph each

--scale divides every count (tests use small copies of the same shapes).
"""

import sys
import zlib

from pdfwriter import classic_pdf, write_generated


def content_stream(data):
    """A stream object whose data are compressed twice: repetitive content of
    hundreds of megabytes packs into a few kilobytes."""
    packed = zlib.compress(zlib.compress(data, 9), 9)
    return (b"<< /Length %d /Filter [/FlateDecode /FlateDecode] >>\nstream\n" % len(packed) + packed
            + b"\nendstream")


FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def page(content, resources=b"<< /Font << /F1 5 0 R >> >>", extra=None):
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents 4 0 R >>" % resources,
        4: content_stream(content),
        5: FONT,
    }
    objs.update(extra or {})
    return classic_pdf(objs, version=b"1.7", free_generation=0)


def re_unpainted(scale=1):
    return page(b"0 0 1 1 re\n" * (24_000_000 // scale))


def one_subpath(scale=1):
    return page(b"0 0 m\n" + b"1 1 l\n" * (44_000_000 // scale) + b"S\n")


def fanout(leaf, scale=1):
    """Forms 10..15: each draws the next ten times (with a small shift so the
    figures do not coincide); the last draws `leaf` (object 20) ten times.
    With scale > 1 the last levels draw fewer."""
    levels = 6
    fan = [10] * levels
    # Each factor of ten in the scale takes one level's fan down to one.
    lvl = levels - 1
    while scale >= 10 and lvl >= 0:
        fan[lvl] = 1
        scale //= 10
        lvl -= 1
    extra = {}
    for lvl in range(levels):
        name = b"/L" if lvl == levels - 1 else b"/X"
        body = b"".join(b"q 1 0 0 1 %d 0 cm %s Do Q\n" % (k, name) for k in range(fan[lvl]))
        res = b"<< /XObject << %s %d 0 R >> >>" % (name, 20 if lvl == levels - 1 else 11 + lvl)
        extra[10 + lvl] = (b"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources %s /Length %d >>\n"
                           b"stream\n" % (res, len(body)) + body + b"\nendstream")
    extra[20] = leaf
    return page(b"/X Do\n", resources=b"<< /XObject << /X 10 0 R >> >>", extra=extra)


IMAGE = (b"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
         b"/BitsPerComponent 8 /Length 1 >>\nstream\n\x80\nendstream")
EMPTY_FORM = b"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream"


def image_fanout(scale=1):
    return fanout(IMAGE, scale)


def form_fanout(scale=1):
    return fanout(EMPTY_FORM, scale)


def unmatched_bmc(scale=1):
    return page(b"/P BMC\n" * (36_000_000 // scale) + b"BT /F1 12 Tf 72 720 Td (x) Tj ET\n")


def one_tj(scale=1):
    n = 1_048_576 // scale
    return page(b"BT /F1 1 Tf 0 400 Td (" + b"a" * n + b") Tj ET\n")


def glyph_lines(scale=1):
    n = 1_000_000 // scale
    return page(b"BT /F1 1 Tf 2 TL 10 780 Td\n" + b"(a)'\n" * n + b"ET\n")


GENERATORS = (re_unpainted, one_subpath, image_fanout, form_fanout, unmatched_bmc, one_tj, glyph_lines)


def main():
    write_generated(GENERATORS, "/tmp/hostile_pages", sys.argv[1:])


if __name__ == "__main__":
    main()
