#!/usr/bin/env python3
"""Writes the expected recorded pages of a few sample-corpus files, as
pdfminer.six's page aggregator records them without layout analysis, for
tests/core/layout_devices/corpus_test.cpp.

One file per PDF in tests/fixtures/layout_devices/, one line per page
("page <n> <x0> <y0> <x1> <y1>") and per item, figures flattened with their
depth:
    char <depth> <text hex> <fontname hex> <size> <x0> <y0> <x1> <y1>
    line|rect|curve <depth> <x0> <y0> <x1> <y1> <points>
    image|figure <depth> <x0> <y0> <x1> <y1>
numbers with three decimals. Image and figure names are left out: pdfminer.six
names inline images after Python object ids.

    python3 tools/gen_device_goldens.py [--corpus ../shared/corpus]
"""
import argparse
import logging
import os

from pdfminer.converter import PDFPageAggregator
from pdfminer.layout import LTChar, LTCurve, LTFigure, LTImage, LTLine, LTRect
from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager
from pdfminer.pdfpage import PDFPage

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Pages on which our devices and pdfminer.six agree item for item: paths of
# every kind, rotated pages, images in figures, forms, one-byte identity
# codes, several font sizes.
FILES = [
    ("pdfminer-samples/simple2.pdf", ""),
    ("pdfminer-samples/font-size-test.pdf", ""),
    ("pdfminer-samples/zen_of_python_corrupted.pdf", ""),
    ("pdfminer-samples/sampleOneByteIdentityEncode.pdf", ""),
    ("pdfminer-samples/test_pattern_colors.pdf", ""),
    ("pdfminer-samples/encryption/rc4-128.pdf", "foo"),
    ("py-pdf-samples/002-trivial-libre-office-writer/002-trivial-libre-office-writer.pdf", ""),
    ("py-pdf-samples/003-pdflatex-image/pdflatex-image.pdf", ""),
    ("py-pdf-samples/012-libreoffice-form/libreoffice-form.pdf", ""),
    ("py-pdf-samples/015-arabic/habibi-rotated.pdf", ""),
    ("py-pdf-samples/017-unreadable-meta-data/unreadablemetadata.pdf", ""),
]


def num(v):
    s = "%.3f" % v
    return "0.000" if s == "-0.000" else s


def box(it):
    return " ".join(num(v) for v in it.bbox)


def walk(items, depth, out):
    for it in items:
        if isinstance(it, LTChar):
            out.append("char %d %s %s %s %s" % (depth, it.get_text().encode().hex() or "-",
                                               it.fontname.encode().hex() or "-", num(it.size), box(it)))
        elif isinstance(it, (LTRect, LTLine, LTCurve)):
            kind = "rect" if isinstance(it, LTRect) else "line" if isinstance(it, LTLine) else "curve"
            out.append("%s %d %s %d" % (kind, depth, box(it), len(it.pts)))
        elif isinstance(it, LTImage):
            out.append("image %d %s" % (depth, box(it)))
        elif isinstance(it, LTFigure):
            out.append("figure %d %s" % (depth, box(it)))
            walk(it, depth + 1, out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=os.path.join(ROOT, "..", "shared", "corpus"))
    opts = ap.parse_args()
    logging.disable(logging.WARNING)
    outdir = os.path.join(ROOT, "tests", "fixtures", "layout_devices")
    os.makedirs(outdir, exist_ok=True)
    for rel, password in FILES:
        lines = []
        with open(os.path.join(opts.corpus, rel), "rb") as fp:
            rsrcmgr = PDFResourceManager(caching=True)
            device = PDFPageAggregator(rsrcmgr, laparams=None)
            interpreter = PDFPageInterpreter(rsrcmgr, device)
            for n, page in enumerate(PDFPage.get_pages(fp, password=password), 1):
                interpreter.process_page(page)
                lt = device.get_result()
                lines.append("page %d %s" % (n, box(lt)))
                walk(lt, 0, lines)
        name = os.path.splitext(os.path.basename(rel))[0] + ".txt"
        with open(os.path.join(outdir, name), "w") as f:
            f.write("# %s (password %r)\n" % (rel, password))
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
