#!/usr/bin/env python3
"""Writes small files whose plain reading was once wrong, each beside an
intact twin that must read the same on every road:

    python3 tools/gen_misread_files.py [OUTDIR]

- page counts: a page tree root whose /Count is negative, not an integer,
  larger than the file's objects, or missing;
- hex strings with an odd number of digits, whose lone last digit is
  followed by 0 (<4142434> is "ABC@"), in page content, in an object read
  by the page (a label prefix) and in a ToUnicode map;
- pages found by the object scan (no readable /Pages in the catalog, or
  /Pages naming the page itself) whose font, boxes and rotation come from
  their /Parent;
- a file under public-key security (/Filter /Adobe.PubSec), which only
  the standard password handler's files are not;
- references whose object number does not fit 32 bits (or 64) in /Kids,
  /Contents and a font entry, which name no object rather than the one
  their low bits name, and an integer too large for 64 bits in a page;
- a page tree root with empty /Kids and /Count 0, the page naming it as
  its /Parent: the page count is the page the scan finds.

Each case carries the referee whose text it was checked against and that
text: of the file itself where a referee reads it, else of its twin.
The tests build the files in memory (tests/python/test_misread_files.py).
"""

import re
import sys

from gen_damaged_pdfs import HELVETICA, text_pages
from pdfwriter import classic_pdf, save, save_with_twins


def one_page(texts=(b"Hello",), count=None, content=None, extra=None):
    objects = text_pages(list(texts), extra=extra)
    if count is not None:
        objects[2] = re.sub(rb"/Count \d+", count, objects[2])
    if content is not None:
        objects[4] = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
    return objects


# Page counts: (the /Count entry as written, or b"" for none).
COUNTS = {
    "/Count -1": b"/Count -1",
    "/Count -9223372036854775808": b"/Count -9223372036854775808",
    "/Count 1.0": b"/Count 1.0",
    "/Count as a name": b"/Count /One",
    "/Count naming nothing": b"/Count 99 0 R",
    "/Count beyond the objects": b"/Count 9223372036854775807",
    "no /Count": b"",
}

# Hex strings with a lone last digit, and their twins with the 0 written.
HEX_CONTENT = b"BT /F1 12 Tf 72 700 Td <4142434> Tj 0 -20 Td <48 69 2> Tj ET"
HEX_CONTENT_TWIN = b"BT /F1 12 Tf 72 700 Td <41424340> Tj 0 -20 Td <486920> Tj ET"


def tounicode_font(pairs):
    """Helvetica with a ToUnicode map of `pairs` (bfchar lines) as object 20."""
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"/CMapName /Test def 1 begincodespacerange <00> <FF> endcodespacerange\n"
            b"%d beginbfchar\n" % len(pairs) + b"\n".join(pairs) + b"\nendbfchar\n"
            b"endcmap CMapName currentdict /CMap defineresource pop end end")
    return {
        5: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 20 0 R >>",
        20: b"<< /Length %d >>\nstream\n" % len(cmap) + cmap + b"\nendstream",
    }


def hex_in_tounicode(twin):
    # The code <4> is 0x40 (the "@" shown), mapped to "B"; the code 0x41
    # (the "A") is mapped to <004>, U+0040: "@A" reads "B@".
    pairs = [b"<40> <0042>", b"<41> <0040>"] if twin else [b"<4> <0042>", b"<41> <004>"]
    objects = one_page(content=b"BT /F1 12 Tf 72 700 Td (@A) Tj ET", extra=tounicode_font(pairs))
    return classic_pdf(objects)


def hex_in_label(twin):
    prefix = b"<4142434>" if not twin else b"<41424340>"
    objects = one_page()
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /P " + prefix + b" /S /D >>] >> >>"
    return classic_pdf(objects)


# Pages the tree walk does not reach from /Pages: the font, media box and
# rotation are on their parent only.
def inherited_pages(catalog_pages, twin=False):
    """Two pages under object 2, which alone carries their resources, media
    box and rotation; the catalog's /Pages entry is `catalog_pages`."""
    objects = {
        1: b"<< /Type /Catalog " + (b"/Pages 2 0 R" if twin else catalog_pages) + b" >>",
        2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 400] /Rotate 90"
           b" /Resources << /Font << /F1 7 0 R >> >> >>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        4: b"<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
        7: HELVETICA,
    }
    for num, text in ((5, b"First page"), (6, b"Second page")):
        data = b"BT /F1 12 Tf 20 20 Td (" + text + b") Tj ET"
        objects[num] = b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
    return classic_pdf(objects)


def page_as_root(twin=False):
    """/Pages names the one page, whose parent carries its font."""
    objects = {
        1: b"<< /Type /Catalog /Pages " + (b"2" if twin else b"3") + b" 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 400]"
           b" /Resources << /Font << /F1 7 0 R >> >> >>",
        3: b"<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        7: HELVETICA,
    }
    data = b"BT /F1 12 Tf 20 20 Td (Only page) Tj ET"
    objects[5] = b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
    return classic_pdf(objects)


# Numbers that do not fit: a reference whose number does not fit 32 bits
# (or 64) names no object, however its low bits read; an integer too large
# for 64 bits is a real. Objects 6 and 7 are a page and its content
# ("Wrong"), 8 a font mapping R to X, none of which the intact twin names.
WRONG_OBJECTS = {
    6: b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 7 0 R >>",
    7: b"<< /Length 36 >>\nstream\nBT /F1 12 Tf 72 600 Td (Wrong) Tj ET\nendstream",
    8: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [82 /X] >> >>",
}


def wide_numbers(kids=b"3 0 R", contents=b"4 0 R", font=b"5 0 R", page_extra=b""):
    """One page reading "REAL", the wrong objects beside it; the page tree's
    /Kids, the page's /Contents, its font /F1 and further page entries as given."""
    objects = one_page(texts=(b"REAL",), extra=WRONG_OBJECTS)
    objects[2] = objects[2].replace(b"[3 0 R]", b"[" + kids + b"]")
    objects[3] = (b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 " + font + b" >> >> /Contents "
                  + contents + page_extra + b" >>")
    return classic_pdf(objects)


# A font entry past 32 bits, and its twin naming no font: pdfminer.six
# shows the codes as R, E, A, L (each on a line of its own, as it places a
# font it lacks); read as object 8 they would show XEAL.
WIDE_FONT = (lambda: wide_numbers(font=b"4294967304 0 R"), lambda: wide_numbers(font=b"null"))


def empty_kids(twin=False):
    """The catalog's /Pages has no kids and counts none; the one page names
    it as its /Parent, which carries its media box."""
    objects = one_page()
    if not twin:
        objects[2] = b"<< /Type /Pages /Kids [] /Count 0 /MediaBox [0 0 612 792] >>"
    return classic_pdf(objects)


def public_key_security():
    """A document under public-key security: its /R is no revision of the
    standard handler (Acrobat writes the handler's version there)."""
    objects = one_page()
    objects[9] = (b"<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 131105 /Length 128"
                  b" /CF << /DefaultCryptFilter << /CFM /AESV2 /Recipients [<3082>] >> >>"
                  b" /StmF /DefaultCryptFilter /StrF /DefaultCryptFilter >>")
    return classic_pdf(objects, trailer=b"/Root 1 0 R /Encrypt 9 0 R /ID [<0102> <0102>]")


PUBLIC_KEY_REASON = ("Unsupported security handler /Adobe.PubSec (/SubFilter /adbe.pkcs7.s5): "
                     "only the standard password handler is supported")

HELLO = "Hello\n\n\f"
TWO_PAGES_TURNED = "F\ni\nr\ns\nt\np\na\ng\ne\n\n \n\fS\ne\nc\no\nn\nd\n\np\na\ng\ne\n\n \n\f"
# Name: (the file, its intact twin, the referee, what it reads ("file", or
# "twin" where no referee reads the file as its twin), the referee's text).
# pdftotext and mutool refuse a /Count that is no count and a catalog
# without a readable /Pages; pdfminer.six walks the tree as the twin's.
MISREAD = {
    **{count: (lambda c=c: classic_pdf(one_page(count=c)), lambda: classic_pdf(one_page()), "pdfminer.six",
               "file", HELLO)
       for count, c in COUNTS.items()},
    "odd hex digits in content": (lambda: classic_pdf(one_page(content=HEX_CONTENT)),
                                  lambda: classic_pdf(one_page(content=HEX_CONTENT_TWIN)), "mutool", "file",
                                  "ABC@\n\nHi \n\n\f"),
    "odd hex digits in a ToUnicode map": (lambda: hex_in_tounicode(False), lambda: hex_in_tounicode(True),
                                          "mutool", "file", "B@\n\n\f"),
    "odd hex digits in a label prefix": (lambda: hex_in_label(False), lambda: hex_in_label(True), "pdftotext",
                                         "file", HELLO),
    "no /Pages": (lambda: inherited_pages(b""), lambda: inherited_pages(b"", True), "pdfminer.six", "twin",
                  TWO_PAGES_TURNED),
    "/Pages naming nothing": (lambda: inherited_pages(b"/Pages 99 0 R"), lambda: inherited_pages(b"", True),
                              "pdfminer.six", "twin", TWO_PAGES_TURNED),
    "/Pages naming the page": (page_as_root, lambda: page_as_root(True), "pdfminer.six", "twin",
                               "Only page\n\n\f"),
    "/Kids naming a page past 32 bits": (lambda: wide_numbers(kids=b"3 0 R 4294967302 0 R"), wide_numbers,
                                         "pdftotext", "file", "REAL\n\n\f"),
    "/Contents naming a stream past 32 bits": (lambda: wide_numbers(contents=b"[4 0 R 4294967303 0 R]"),
                                               wide_numbers, "pdfminer.six", "file", "REAL\n\n\f"),
    "/Contents naming a stream past 64 bits": (lambda: wide_numbers(contents=b"[18446744073709551623 0 R 4 0 R]"),
                                               wide_numbers, "pdfminer.six", "file", "REAL\n\n\f"),
    "an integer past 64 bits in the page": (lambda: wide_numbers(page_extra=b" /Foo 9999999999999999999"),
                                            lambda: wide_numbers(page_extra=b" /Foo 10000000000000000000.0"),
                                            "pdftotext", "file", "REAL\n\n\f"),
    "empty /Kids and a page naming it": (empty_kids, lambda: empty_kids(True), "pdfminer.six", "file", HELLO),
}


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/misread"
    save_with_twins(outdir, MISREAD)
    save(outdir, "public_key_security.pdf", public_key_security())


if __name__ == "__main__":
    main()
