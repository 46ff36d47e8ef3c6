#!/usr/bin/env python3
"""Writes small PDF files whose one page holds many one-glyph text lines
piled on four spots, into a directory (default: /tmp/piled_lines). Every
line overlaps every other line of its spot, so a neighbour search that
reads all overlaps costs the square of the lines per spot. Inputs for
measuring, not fixtures: none is committed.

    python3 tools/gen_piled_lines.py [outdir] [lines ...]

Default line counts: 16384 65536 131072 262144 (files of 1-2 KB: one Flate
content stream that repeats four glyphs, each at the next spot, so no two
consecutive glyphs join one line).
"""

import os
import sys
import zlib

from pdfwriter import classic_pdf

SPOTS = b"1 0 0 1 100 100 Tm (a) Tj 1 0 0 1 300 100 Tm (a) Tj 1 0 0 1 100 500 Tm (a) Tj 1 0 0 1 300 500 Tm (a) Tj\n"


def piled(lines):
    content = b"BT /F1 12 Tf\n" + SPOTS * (lines // 4) + b"ET\n"
    data = zlib.compress(content, 9)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data) + data + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    return classic_pdf(dict(enumerate(objects, 1)), version=b"1.7", marker=False)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/piled_lines"
    counts = [int(a) for a in sys.argv[2:]] or [16384, 65536, 131072, 262144]
    os.makedirs(outdir, exist_ok=True)
    for n in counts:
        path = os.path.join(outdir, "piled_%d.pdf" % n)
        with open(path, "wb") as f:
            f.write(piled(n))
        print(path, os.path.getsize(path))


if __name__ == "__main__":
    main()
