#!/usr/bin/env python3
"""Writes the page-tree fixtures under tests/fixtures/pages/: small PDFs with
one feature or defect each, with a classic cross-reference table."""
import os

from pdfwriter import classic_pdf

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "pages")


def pdf(objects, root=1):
    objects = {num: body.encode("latin-1") if isinstance(body, str) else body for num, body in objects.items()}
    return classic_pdf(objects, b"/Root %d 0 R" % root, version=b"1.7", free_generation=0)


def stream(data):
    return b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def page(extra=""):
    return "<< /Type /Page /Parent 2 0 R %s >>" % extra


FIXTURES = {
    # Catalog -> root (Resources, MediaBox) -> middle (Rotate) -> leaf node
    # (CropBox) -> pages; the catalog's own /Rotate is overridden below it.
    "inheritance.pdf": {
        1: "<< /Type /Catalog /Pages 2 0 R /Rotate 180 >>",
        2: "<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 3 /Resources 10 0 R /MediaBox [0 0 595 842] >>",
        3: "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 2 /Rotate 90 >>",
        4: "<< /Type /Pages /Parent 3 0 R /Kids [5 0 R 6 0 R] /Count 2 /CropBox [10 10 585 832] >>",
        5: "<< /Type /Page /Parent 4 0 R /Contents 7 0 R >>",
        6: "<< /Type /Page /Parent 4 0 R /MediaBox [0 0 300 400] /Rotate -90 /Resources << >> >>",
        7: stream(b"BT /F1 12 Tf (inherited) Tj ET"),
        9: "<< /Type /Page /Parent 2 0 R >>",
        10: "<< /Font << /F1 11 0 R >> >>",
        11: "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    },
    # Kids that point nowhere, to a non-dictionary and to an empty one.
    "kids_missing.pdf": {
        1: "<< /Type /Catalog /Pages 2 0 R >>",
        2: "<< /Type /Pages /Kids [20 0 R 3 0 R 4 0 R 5 0 R 21 0 R] /Count 5 /MediaBox [0 0 612 792] >>",
        3: "[0 0 612 792]",
        4: "<< >>",
        5: page(),
    },
    # A /Kids entry pointing back to the root, and a page listed twice.
    "kids_cycle.pdf": {
        1: "<< /Type /Catalog /Pages 2 0 R >>",
        2: "<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
        3: page(),
        4: "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R 4 0 R] /Count 1 >>",
        5: "<< /Type /Page /Parent 4 0 R >>",
    },
    # The second page has no media box, neither its own nor inherited.
    "page_without_mediabox.pdf": {
        1: "<< /Type /Catalog /Pages 2 0 R >>",
        2: "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        3: page("/MediaBox [0 0 612 792]"),
        4: page(),
        5: page("/MediaBox [0 0 612 792]"),
    },
    # Every numbering style with a start value, plus prefixes.
    "labels_all_styles.pdf": {
        1: "<< /Type /Catalog /Pages 2 0 R /PageLabels 20 0 R >>",
        2: "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 12 0 R] "
           "/Count 10 /MediaBox [0 0 612 792] >>",
        **{n: page() for n in range(3, 13)},
        20: "<< /Kids [21 0 R 22 0 R] >>",
        21: "<< /Nums [0 << /S /r /St 3 >> 2 << /S /R /St 9 >> 4 << /S /D /St 7 /P (p-) >>] >>",
        22: "<< /Nums [6 << /S /A /St 26 >> 8 << /S /a /St 52 /P <FEFF00E9> >>] >>",
    },
    # Boxes with their corners the wrong way round, in varied spacing; one
    # given by reference (left alone) and one with three numbers.
    "inverted_boxes.pdf": {
        1: "<< /Type /Catalog /Pages 2 0 R >>",
        2: "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        3: page("/MediaBox [612 792 0 0] /CropBox[ 600.5  780 12 12 ]"),
        4: page("/MediaBox\n[0 10 612.5 -1] /CropBox 6 0 R"),
        5: page("/MediaBox [100.25 0 5 0] /CropBox [0 0 595]"),
        6: "[595 842 0 0]",
    },
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, objects in FIXTURES.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(pdf(objects))


if __name__ == "__main__":
    main()
