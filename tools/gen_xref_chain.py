#!/usr/bin/env python3
"""Writes PDF files whose cross-reference sections form a /Prev chain, into
a directory (default: /tmp/xref_chain), and measures every road on them.
The large ones are inputs for measuring, not fixtures: none is committed,
and the tests generate them when they run (a few hundred kilobytes each).

    python3 tools/gen_xref_chain.py [outdir]
    python3 tools/gen_xref_chain.py --measure [outdir] [--timeout S] [--limit-mib M]
                                    [--roads a,b] [--cpus 1,8]

  chain_40_distinct.pdf  a one-page file whose chain has 40 cross-reference
                         streams of 4,000,000 in-use rows each (two bytes a
                         row, Flate-packed about 1000:1), every section
                         listing numbers of its own, all at offset 0
  chain_40_same.pdf      the same, every section listing the same numbers
                         with the same entries
  chain_40_same_numbers_other_places.pdf
                         the same numbers in every section, each section
                         giving them another offset

Every section also lists the page's objects, as a writer that repeats its
whole table in each update does. The newest section is the one at
startxref; each names the one before it in the file by /Prev.

--measure prints, for each file, road and CPU count (1: taskset -c 0, and
8), the wall seconds and peak RSS that /usr/bin/time -v reports.
"""

import os
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_hostile_lookups as hostile  # noqa: E402
from pdfwriter import BINARY_MARKER, classic_pdf  # noqa: E402

PAGE = {
    1: b"<< /Type /Catalog /Pages 2 0 R >>",
    2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
       b"/Contents 4 0 R >>",
    5: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
}


def content(text):
    return hostile.plain_stream(b"BT /F1 12 Tf 72 700 Td (%s) Tj ET" % text)


def write_objects(out, objects):
    """Appends the objects to `out`: {number: offset}."""
    offsets = {}
    for num, body in objects.items():
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + body + b"\nendobj\n"
    return offsets


def xref_stream(num, rows, index, size, widths, prev=None, flate=True, extra=b""):
    """A cross-reference stream object `num` of the given packed rows."""
    data = zlib.compress(rows, 9) if flate else rows
    dictionary = b"<< /Type /XRef /Size %d /W [%s] /Index [%s] /Root 1 0 R%s%s%s /Length %d >>" % (
        size, b" ".join(b"%d" % w for w in widths), b" ".join(b"%d" % i for i in index),
        b" /Filter /FlateDecode" if flate else b"", b" /Prev %d" % prev if prev is not None else b"", extra, len(data))
    return b"%d 0 obj\n" % num + dictionary + b"\nstream\n" + data + b"\nendstream\nendobj\n"


def long_chain(sections=40, rows=4000000, same_numbers=False, same_places=True):
    """The page's objects, then `sections` cross-reference streams of /W
    [0 2 0] (no type field: every row in use; a two-byte offset; no
    generation). Section i from the newest lists the page's objects 1-5
    and `rows` numbers from 100 (`same_numbers`) or from 100 + i * rows,
    at offset 0 (`same_places`) or at offset i, where no header of theirs
    is."""
    out = bytearray(b"%PDF-1.7\n" + BINARY_MARKER)
    objects = dict(PAGE)
    objects[4] = content(b"Hello")
    offsets = write_objects(out, dict(sorted(objects.items())))
    listed = b"".join(offsets[n].to_bytes(2, "big") for n in range(1, 6))
    prev = None
    for age in reversed(range(sections)):  # the oldest first in the file
        first = 100 if same_numbers else 100 + age * rows
        place = 0 if same_places else age
        at = len(out)
        out += xref_stream(6 + age, listed + place.to_bytes(2, "big") * rows, [1, 5, first, rows],
                           first + rows if same_numbers else 100 + sections * rows, [0, 2, 0], prev)
        prev = at
    out += b"startxref\n%d\n%%%%EOF\n" % prev
    return bytes(out)


def classic_section(offsets, size, prev=None):
    """A classic table of one subsection per listed number, and its trailer."""
    out = b"xref\n"
    for num in sorted(offsets):
        out += b"%d 1\n%010d 00000 n \n" % (num, offsets[num])
    return out + b"trailer\n<< /Size %d /Root 1 0 R%s >>\n" % (size, b" /Prev %d" % prev if prev is not None else b"")


def sound_chain():
    """A one-page file updated three times, the page's text replaced each
    time: a classic table, an update by a cross-reference stream that lists
    every object again (the unchanged ones where they were), one by a table
    that lists only the new text, and one more stream listing everything.
    The newest text, "Newest", is the page's."""
    out = bytearray(b"%PDF-1.7\n" + BINARY_MARKER)
    objects = dict(PAGE)
    objects[4] = content(b"Oldest")
    objects[6] = b"<< /Producer (chain) >>"
    offsets = write_objects(out, dict(sorted(objects.items())))
    prev = len(out)
    out += classic_section(offsets, 7)
    for number, (text, kind) in enumerate([(b"Middle", "stream"), (b"Newer", "table"), (b"Newest", "stream")]):
        offsets[4] = write_objects(out, {4: content(text)})[4]
        at = len(out)
        if kind == "table":
            out += classic_section({4: offsets[4]}, 7, prev)
        else:
            rows = b"".join(b"\x01" + offsets[n].to_bytes(4, "big") + b"\x00" for n in range(1, 7))
            out += xref_stream(7 + number, rows, [1, 6], 7, [1, 4, 1], prev, flate=False)
        prev = at
    out += b"startxref\n%d\n%%%%EOF\n" % prev
    return bytes(out)


def sound_chain_twin():
    """The newest state of sound_chain() as one section."""
    objects = dict(PAGE)
    objects[4] = content(b"Newest")
    objects[6] = b"<< /Producer (chain) >>"
    return classic_pdf(objects, b"/Root 1 0 R", version=b"1.7")


def chain_40_distinct():
    return long_chain()


def chain_40_same():
    return long_chain(same_numbers=True)


def chain_40_same_numbers_other_places():
    return long_chain(same_numbers=True, same_places=False)


GENERATORS = (chain_40_distinct, chain_40_same, chain_40_same_numbers_other_places)


def main():
    args = sys.argv[1:]
    if args and args[0] == "--measure":
        args = args[1:]
        options = {"--timeout": "120", "--limit-mib": "8192", "--roads": ",".join(hostile.ROADS), "--cpus": "1,8"}
        for name in options:
            if name in args:
                i = args.index(name)
                options[name] = args[i + 1]
                del args[i:i + 2]
        hostile.measure(args[0] if args else "/tmp/xref_chain", int(options["--timeout"]),
                        int(options["--limit-mib"]), options["--roads"].split(","),
                        [int(n) for n in options["--cpus"].split(",")], GENERATORS)
        return
    outdir = args[0] if args else "/tmp/xref_chain"
    os.makedirs(outdir, exist_ok=True)
    for fn in GENERATORS:
        with open(os.path.join(outdir, fn.__name__ + ".pdf"), "wb") as f:
            f.write(fn())


if __name__ == "__main__":
    main()
