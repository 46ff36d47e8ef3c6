#!/usr/bin/env python3
"""Writes PDF files whose many fonts name one font part by reference, for
measuring what a document costs when N fonts share a part of M entries.
They are inputs for measuring, not fixtures: none is committed.

    python3 tools/gen_shared_font_parts.py [outdir] [--fonts N] [--entries M]

Default outdir /tmp/shared_font_parts, N 1000, M 30000. Each page has a
font object of its own and shows "ABC" in it; every file is written twice,
`<shape>.pdf` with M entries and `<shape>_tiny.pdf` with a part of a few
entries, the cost the first should stay within a small factor of.

  symbol_encoding     Type 1 fonts /BaseFont /Symbol naming one encoding
                      dictionary << /Differences [65 /zz 65 /zz ...] >>
                      (M entries: M/2 code and name pairs)
  zapf_encoding       the same with /BaseFont /ZapfDingbats
  latin_encoding      the same with /BaseFont /Helvetica
  shared_differences  Helvetica fonts, each with its own encoding dictionary
                      naming one /Differences array by reference
  type0_descendant    Type0 fonts (Identity-H) naming one CIDFontType2
                      descendant whose /W is [0 [500 ... ]] with M widths
  type0_w_ref         the same with the descendant's /W by reference
  simple_widths       TrueType fonts of no standard name (/FirstChar 0)
                      naming one /Widths array of M widths
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdfwriter import classic_pdf, save  # noqa: E402

CONTENT = b"BT /F1 12 Tf 72 720 Td (ABC) Tj ET"


def _pages(fonts, shared):
    """The document: page i uses font object fonts[i]; `shared` holds the
    objects from 9 up that the fonts name."""
    objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 3: b"<< /Length %d >>\nstream\n%s\nendstream" %
            (len(CONTENT), CONTENT)}
    objs.update(shared)
    first = 100
    kids = []
    for i, font in enumerate(fonts):
        page, obj = first + 2 * i, first + 2 * i + 1
        kids.append(b"%d 0 R" % page)
        objs[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 3 0 R "
                      b"/Resources << /Font << /F1 %d 0 R >> >> >>" % obj)
        objs[obj] = font
    objs[2] = b"<< /Type /Pages /Count %d /Kids [%s] >>" % (len(fonts), b" ".join(kids))
    return classic_pdf(objs)


def _differences(entries):
    return b"[" + b" ".join(b"65 /zz" for _ in range(max(1, entries // 2))) + b"]"


def _encoding_dict(basefont):
    def make(n, m):
        font = b"<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding 9 0 R >>" % basefont
        return _pages([font] * n, {9: b"<< /Differences %s >>" % _differences(m)})
    return make


def shared_differences(n, m):
    font = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences 9 0 R >> >>"
    return _pages([font] * n, {9: _differences(m)})


def _type0(w_by_ref):
    def make(n, m):
        w = b"[0 [" + b" ".join(b"500" for _ in range(m)) + b"]]"
        desc = (b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Shared /CIDSystemInfo << /Registry (Adobe) "
                b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor 10 0 R /W %s >>")
        shared = {10: b"<< /Type /FontDescriptor /FontName /Shared /Flags 4 /Descent -200 >>"}
        if w_by_ref:
            shared[9] = desc % b"11 0 R"
            shared[11] = w
        else:
            shared[9] = desc % w
        font = (b"<< /Type /Font /Subtype /Type0 /BaseFont /Shared /Encoding /Identity-H "
                b"/DescendantFonts [9 0 R] >>")
        return _pages([font] * n, shared)
    return make


def simple_widths(n, m):
    font = b"<< /Type /Font /Subtype /TrueType /BaseFont /Plain /FirstChar 0 /Widths 9 0 R >>"
    return _pages([font] * n, {9: b"[" + b" ".join(b"500" for _ in range(m)) + b"]"})


SHAPES = {
    "symbol_encoding": _encoding_dict(b"Symbol"),
    "zapf_encoding": _encoding_dict(b"ZapfDingbats"),
    "latin_encoding": _encoding_dict(b"Helvetica"),
    "shared_differences": shared_differences,
    "type0_descendant": _type0(False),
    "type0_w_ref": _type0(True),
    "simple_widths": simple_widths,
}


def main(argv):
    args = list(argv)
    opts = {"--fonts": 1000, "--entries": 30000}
    for flag in opts:
        if flag in args:
            i = args.index(flag)
            opts[flag] = int(args[i + 1])
            del args[i:i + 2]
    outdir = args[0] if args else "/tmp/shared_font_parts"
    os.makedirs(outdir, exist_ok=True)
    for shape, make in SHAPES.items():
        save(outdir, shape + ".pdf", make(opts["--fonts"], opts["--entries"]))
        save(outdir, shape + "_tiny.pdf", make(opts["--fonts"], 4))


if __name__ == "__main__":
    main(sys.argv[1:])
