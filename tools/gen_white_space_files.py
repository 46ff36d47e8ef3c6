#!/usr/bin/env python3
"""Writes small files that separate the parts of their object headers
("N G obj"), or a stream dictionary's ">>" from the keyword "stream", by
one byte of PDF white space other than space and line feed: a tab, a form
feed or a NUL. Each has an intact twin (the same file with a space between
the header's parts and a line feed before "stream") that it must read like
on every road:

    python3 tools/gen_white_space_files.py [OUTDIR]

- headers written "1\\t0\\tobj" (or with form feeds, NULs) throughout;
- that byte between ">>" and "stream" for a page content stream, and for
  an object stream and a cross-reference stream;
- the same bodies with no cross-reference data, read by the object scan;
- that byte after the keyword "trailer" of an encrypted file, whose
  encryption is lost with its trailer;
- a vertical tab in those places, which PDF does not count as white space:
  no reader takes its headers, nor the keyword after it.

Each byte replaces one, so that the offsets of the intact layout still hold.
Each case carries the referees that were checked and the text they give.
The tests build the files in memory (tests/python/test_white_space.py).
"""

import os
import re
import sys

from gen_damaged_pdfs import flate_pages, xref_stream_pdf
from pdfwriter import classic_pdf, save

TEXTS = [b"Page one", b"Page two"]
TWO_PAGES = "Page one\n\n\fPage two\n\n\f"

# The white space that writers put where a space or a line feed usually is.
SEPARATORS = {"tab": b"\t", "form feed": b"\x0c", "NUL": b"\0"}
VERTICAL_TAB_BYTE = b"\x0b"
ENCRYPTED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "encryption",
                         "r6_aes_256_empty_user.pdf")

HEADER = re.compile(rb"(?m)^(\d+) (\d+) obj\n")


def classic():
    """Two pages of Flate content, each object listed by a classic table."""
    return classic_pdf(flate_pages(TEXTS))


def compressed():
    """The catalog, page tree and pages in an object stream, listed by a
    cross-reference stream."""
    return xref_stream_pdf(flate_pages(TEXTS), [1, 2, 3, 4])


def with_headers(pdf, sep):
    """Every object header written with `sep` between its parts."""
    return HEADER.sub(lambda m: m.group(1) + sep + m.group(2) + sep + b"obj\n", pdf)


def with_keywords(pdf, sep, types=None):
    """`sep` between ">>" and "stream" in every stream object, or in those of
    the /Type names `types` (b"ObjStm", b"XRef") only."""
    def one(m):
        if types is not None and not any(b"/Type /" + t + b" " in m.group(1) for t in types):
            return m.group(0)
        return m.group(1) + b">>" + sep + b"stream\n"
    # A dictionary without nested ones: the streams written here have none.
    return re.sub(rb"(<<[^<>]*)>>\nstream\n", one, pdf)


def without_table(pdf):
    """The bodies alone: a classic file keeps its trailer dictionary and
    loses its table and startxref; a file whose trailer is a
    cross-reference stream loses its startxref, so that nothing leads to
    that stream but the object scan."""
    if b"\nxref\n" in pdf:
        head, tail = pdf.split(b"\nxref\n", 1)
        trailer = tail[tail.index(b"trailer\n"):tail.index(b"startxref")]
        return head + b"\n" + trailer + b"%%EOF\n"
    return re.sub(rb"startxref\n\d+\n", b"", pdf)


def encrypted():
    """A committed one-page file under AES-256 with an empty user password,
    whose trailer names its encryption dictionary."""
    with open(ENCRYPTED, "rb") as f:
        return f.read()


def with_trailer(pdf, sep):
    """`sep` between the keyword "trailer" and its dictionary."""
    return pdf.replace(b"trailer <<", b"trailer" + sep + b"<<")


ALL = ("pdftotext", "mutool", "pdfminer.six")


def _cases():
    """Name: (the file, its twin, the referees that read it as its twin,
    their text). pdftotext and pdfminer.six give up on some of the files
    without a table (the scan's territory), or with NULs in them."""
    cases = {}
    for kind, sep in SEPARATORS.items():
        nul = sep == b"\0"
        cases["headers with %s" % kind] = (lambda sep=sep: with_headers(classic(), sep), classic, ALL)
        cases["%s before stream, page content" % kind] = (lambda sep=sep: with_keywords(classic(), sep), classic,
                                                          ALL)
        cases["%s before stream, object and cross-reference streams" % kind] = (
            lambda sep=sep: with_keywords(compressed(), sep, [b"ObjStm", b"XRef"]), compressed, ALL)
        cases["headers with %s, no table" % kind] = (lambda sep=sep: without_table(with_headers(classic(), sep)),
                                                      classic, ("mutool",) if nul else ALL)
        cases["%s before stream, page content, no table" % kind] = (
            lambda sep=sep: without_table(with_keywords(classic(), sep)), classic, ALL)
        cases["%s before stream, object and cross-reference streams, no table" % kind] = (
            lambda sep=sep: without_table(with_keywords(compressed(), sep, [b"ObjStm", b"XRef"])), compressed,
            ("mutool",))
        # A trailer that is not read leaves an encrypted file undecrypted.
        cases["%s after trailer, encrypted" % kind] = (lambda sep=sep: with_trailer(encrypted(), sep), encrypted,
                                                       ("pdftotext", "mutool") if nul else ALL)
    return cases


WHITE_SPACE = _cases()
TEXT = {classic: TWO_PAGES, compressed: TWO_PAGES, encrypted: "Hello vantrel\n\n\f"}

# A vertical tab in the same places: (the file, what pdftotext and mutool
# give: None where they refuse it). Its headers are none, and a stream's
# dictionary before it is a dictionary alone, whose page shows nothing.
VERTICAL_TAB = {
    "headers with vertical tab": (lambda: with_headers(classic(), VERTICAL_TAB_BYTE), None),
    "headers with vertical tab, no table": (lambda: without_table(with_headers(classic(), VERTICAL_TAB_BYTE)),
                                            None),
    "vertical tab before stream, page content": (lambda: with_keywords(classic(), VERTICAL_TAB_BYTE), "\f\f"),
    "vertical tab before stream, page content, no table": (
        lambda: without_table(with_keywords(classic(), VERTICAL_TAB_BYTE)), "\f\f"),
}


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/white_space"
    os.makedirs(outdir, exist_ok=True)
    for name, (make, *_) in list(WHITE_SPACE.items()) + list(VERTICAL_TAB.items()):
        save(outdir, re.sub(r"[^A-Za-z0-9]+", "_", name).strip("_") + ".pdf", make())


if __name__ == "__main__":
    main()
