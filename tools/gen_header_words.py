#!/usr/bin/env python3
"""Writes small files that hold the words of an object header ("N G obj")
where no object begins, each beside an intact twin that it must read like
on every road:

    python3 tools/gen_header_words.py [OUTDIR]

- a page's /Note string "(see 9 0 obj in the old file)", or naming an
  earlier object ("2 0 obj", the page tree root), in a file with no table,
  read by the object scan; also with every "endobj" and the next header on
  one line ("endobj 4 0 obj", "endobj\\r4 0 obj", ">> endobj 4 0 obj");
- the same words in the catalog, with no table and no trailer, where the
  catalog is found by its /Type;
- "endobj 9 0 obj" in a string or a comment of a page's first /Contents
  part whose /Length is 3 bytes off either way or 40 bytes over, with and
  without a table, and with "endstream endobj 21 0 obj" on one line;
- 10,000 /Contents parts over four pages, each with those words in a string
  or a comment and its /Length off, every 50th part drawing a line.

The twins: the same objects laid out the usual way with a table, the
lengths right (a page's note reading "9 0 ob"). Each case carries the referees checked and the text they
give. Also `blank_run(parts, blanks, control)`: the input of the
measurements of lengths that land in one long run of blanks (not a
fixture). The tests build the files in memory
(tests/python/test_header_words.py).
"""

import sys

from gen_damaged_pdfs import HELVETICA
from pdfwriter import save, save_with_twins

# What stands between an object's body and the next header.
USUAL = b"\nendobj\n"
JOINTS = {"endobj and the next header on one line": b"\nendobj ",
          "endobj, CR, the next header": b"\nendobj\r",
          "endobj after the body, the next header on its line": b" endobj "}
HELLO = b"BT /F1 24 Tf 72 700 Td (Hello World) Tj ET"


def stream(data, length=None):
    return b"<< /Length %d >>\nstream\n" % (len(data) if length is None else length) + data + b"\nendstream"


def layout(objects, joint=USUAL, table=True, trailer=True):
    """`objects` ({number: body}) in number order, `joint` after each body;
    a classic table when `table`, else the trailer dictionary alone (none
    when not `trailer`)."""
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + joint
    if joint != USUAL:
        out += b"\n"
    size = max(objects) + 1
    tail = b"<< /Size %d /Root 1 0 R >>\n" % size
    if not table:
        return bytes(out + (b"trailer\n" + tail if trailer else b"") + b"%%EOF\n")
    xref_at = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        out += b"%010d 00000 n \n" % offsets[num] if num in offsets else b"0000000000 65535 f \n"
    return bytes(out + b"trailer\n" + tail + b"startxref\n%d\n%%%%EOF\n" % xref_at)


def pages(contents, catalog_extra=b"", page_extra=b""):
    """A catalog (1), the page tree (2), pages 3.. drawing the content
    bodies `contents` (objects 20, 21, ...; a page's list of bodies is its
    /Contents array) and the font (9)."""
    objects = {1: b"<< " + catalog_extra + b"/Type /Catalog /Pages 2 0 R >>", 9: HELVETICA}
    kids = []
    number = 20
    for i, parts in enumerate(contents):
        refs = []
        for body in parts:
            objects[number] = body
            refs.append(b"%d 0 R" % number)
            number += 1
        kids.append(b"%d 0 R" % (3 + i))
        listed = refs[0] if len(refs) == 1 else b"[" + b" ".join(refs) + b"]"
        objects[3 + i] = (b"<< /Type /Page /Parent 2 0 R " + page_extra + b"/Resources << /Font << /F1 9 0 R >> >>"
                          b" /Contents " + listed + b" >>")
    objects[2] = (b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d /MediaBox [0 0 612 792] >>"
                  % len(kids))
    return objects


def note(words):
    return b"/Note (see " + words + b" in the old file) "


def noted_page(words, joint=USUAL, table=False):
    """One page whose dictionary notes `words` in a string."""
    return layout(pages([[stream(HELLO)]], page_extra=note(words)), joint, table)


def noted_catalog(words, table=False, trailer=False):
    return layout(pages([[stream(HELLO)]], catalog_extra=note(words)), table=table, trailer=trailer)


FIRST = {
    "string": b"BT /F1 12 Tf 72 700 Td (First part) Tj 0 -20 Td (Syntax: endobj 9 0 obj) Tj\n"
              b"0 -20 Td (Last line of part one) Tj ET\n",
    "comment": b"BT /F1 12 Tf 72 700 Td (First part) Tj\n% Syntax: endobj 9 0 obj\n"
               b"0 -20 Td (Last line of part one) Tj ET\n",
}
SECOND = b"BT /F1 12 Tf 72 640 Td (Second part) Tj ET"


def syntax_part(where, off, joint=USUAL, table=True):
    """One page of two /Contents parts; the first holds "endobj 9 0 obj" in
    a string or a comment (`where`) and its /Length is `off` bytes from right."""
    first = FIRST[where]
    objects = pages([[stream(first, len(first) + off), stream(SECOND)]])
    return layout(objects, joint, table)


PART_TEXT = b"BT /F1 10 Tf 72 %d Td (Part %d) Tj ET\n"


def many_parts(off=True, count=10000, pages_of=4, every=50):
    """`count` /Contents parts over `pages_of` pages, each holding
    "endobj N 0 obj" in a string (even parts, a marked-content property)
    or a comment (odd parts), their /Length 3 bytes off either way (right
    when not `off`); every `every`-th part draws its line."""
    per_page = count // pages_of
    contents = []
    for p in range(pages_of):
        parts = []
        for k in range(p * per_page, (p + 1) * per_page):
            if k % 2 == 0:
                data = b"/Span << /Alt (Syntax: endobj %d 0 obj) >> BDC EMC\n" % (k + 20)
            else:
                data = b"% Syntax: endobj " + b"%d 0 obj\n" % (k + 20)
            if k % every == 0:
                data += PART_TEXT % (740 - 14 * ((k - p * per_page) // every), k)
            parts.append(stream(data, len(data) + ((3 if k % 4 < 2 else -3) if off else 0)))
        contents.append(parts)
    return layout(pages(contents))


def many_parts_text(count=10000, pages_of=4, every=50):
    per_page = count // pages_of
    return "".join("".join("Part %d\n" % k for k in range(p * per_page, (p + 1) * per_page, every)) + "\n\f"
                   for p in range(pages_of))


HELLO_TEXT = "Hello World\n\n\f"
SYNTAX_TEXT = {"string": "First part\n\nSyntax: endobj 9 0 obj\n\nLast line of part one\n\nSecond part\n\n\f",
               "comment": "First part\n\nLast line of part one\n\nSecond part\n\n\f"}
ALL = ("pdftotext", "mutool", "pdfminer.six")


def _cases():
    """Name: (the file, its twin, the referees that read it as the twin,
    the text)."""
    cases = {}
    for words in (b"9 0 obj", b"2 0 obj"):
        w = words.decode()
        twin = lambda: layout(pages([[stream(HELLO)]], page_extra=note(b"9 0 ob")))  # noqa: E731
        cases[f"{w} in a page's string, no table"] = (lambda words=words: noted_page(words), twin, ALL, HELLO_TEXT)
        # pdfminer.six reads no page of a file without a table whose
        # headers follow "endobj" on its line.
        for name, joint in JOINTS.items():
            cases[f"{w} in a page's string, no table, {name}"] = (
                lambda words=words, joint=joint: noted_page(words, joint), twin, ("pdftotext", "mutool"), HELLO_TEXT)
        # pdftotext reads no page of a file without a trailer.
        cases[f"{w} in the catalog's string, no table, no trailer"] = (
            lambda words=words: noted_catalog(words), lambda: layout(pages([[stream(HELLO)]])), ("mutool",),
            HELLO_TEXT)
    for where in FIRST:
        twin = lambda where=where: syntax_part(where, 0)  # noqa: E731
        for off in (-3, 3, 40):
            length = f"length {abs(off)} bytes {'short' if off < 0 else 'over'}"
            # mutool (and pdfminer.six, 40 bytes over) take a length over as
            # written, the next part's start with it.
            referees = ALL if off < 0 else ("pdftotext",)
            cases[f"endobj 9 0 obj in a {where} of the data, {length}"] = (
                lambda where=where, off=off: syntax_part(where, off), twin, referees, SYNTAX_TEXT[where])
            # pdftotext's own scan takes the words for object 9, the font.
            cases[f"endobj 9 0 obj in a {where} of the data, {length}, no table"] = (
                lambda where=where, off=off: syntax_part(where, off, table=False), twin, ("mutool",),
                SYNTAX_TEXT[where])
            cases[f"endobj 9 0 obj in a {where} of the data, {length}, endstream endobj on one line"] = (
                lambda where=where, off=off: syntax_part(where, off, b" endobj "), twin, referees, SYNTAX_TEXT[where])
    cases["10,000 parts holding endobj N 0 obj, lengths off"] = (many_parts, lambda: many_parts(False),
                                                                   ("pdftotext",), many_parts_text())
    return cases


HEADER_WORDS = _cases()


def blank_run(parts, blanks, control=False):
    """One page of `parts` small /Contents streams whose /Length each lands
    in the middle of one run of `blanks` spaces, the data of a last stream
    that no page draws (`control`: a comment line of as many bytes instead)."""
    data = b"BT /F1 12 Tf 72 700 Td (Hello) Tj ET"
    run = b"%" + b"x" * (blanks - 1) if control else b" " * blanks
    # Lengths of eight digits, so that writing them moves no offset.
    objects = pages([[b"<< /Length %08d >>\nstream\n" % len(data) + data + b"\nendstream"] * parts])
    last = 20 + parts
    objects[last] = stream(run)
    probe = layout(objects)
    starts = []
    at = 0
    for number in range(20, last + 1):
        at = probe.index(b"stream\n", probe.index(b"\n%d 0 obj\n" % number, at)) + 7
        starts.append(at)
    middle = starts.pop() + blanks // 2
    for number, start in zip(range(20, last), starts):
        objects[number] = objects[number].replace(b"/Length %08d" % len(data), b"/Length %08d" % (middle - start))
    return layout(objects)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/header_words"
    save_with_twins(outdir, HEADER_WORDS)
    # A part for each kilobyte of the run: 1.2, 2.4 and 4.8 MB files.
    for kb in (1200, 2400, 4800):
        save(outdir, f"blank_run_{kb}kb.pdf", blank_run(kb, kb * 1000))
        save(outdir, f"blank_run_{kb}kb_control.pdf", blank_run(kb, kb * 1000, control=True))


if __name__ == "__main__":
    main()
