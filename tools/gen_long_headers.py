#!/usr/bin/env python3
"""Writes one-page "Hello World" files whose object headers ("N G obj")
are long but legal, each beside its intact twin (the same objects under
"N 0 obj" headers) that it must read like on every road:

    python3 tools/gen_long_headers.py [OUTDIR]

- 250 leading zeros on every object number, or 300 on every generation;
- 300 spaces, 150 CR LF pairs or 300 line feeds between the parts;
- each with a classic table whose entries point at the header's first
  byte (its line start), and without any table (the object scan's
  reading).

Also the hostile files of the header-reading benchmark and tests: many
table entries pointing into one long run of zeros, of digits or of white
space (`entries_into_run`). Each case carries the referees that were
checked and read it as its twin. The tests build the files in memory
(tests/python/test_long_headers.py).
"""

import sys

from gen_damaged_pdfs import flate_pages
from pdfwriter import BINARY_MARKER, save, save_with_twins

TEXT = "Hello World\n\n\f"


def plain_header(num):
    return b"%d 0 obj" % num


def with_headers(objects, header, table=True, tail=b""):
    """The objects ({number: body}) under header(number), listed by a
    classic table at each header's first byte, or with a trailer and no
    table (`table` False). `tail` goes after the last object."""
    out = bytearray(b"%PDF-1.4\n" + BINARY_MARKER)
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += header(num) + b"\n" + objects[num] + b"\nendobj\n"
    out += tail
    size = max(offsets) + 1
    trailer = b"<< /Size %d /Root 1 0 R >>" % size
    if not table:
        return bytes(out + b"trailer\n" + trailer + b"\n%%EOF\n")
    xref_at = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        out += b"%010d 00000 n \n" % offsets[num] if num in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n" + trailer + b"\nstartxref\n%d\n%%%%EOF\n" % xref_at
    return bytes(out)


def hello(header=plain_header, table=True):
    return with_headers(flate_pages([b"Hello World"]), header, table)


# How each case writes a header.
HEADERS = {
    "250 leading zeros on the number": lambda num: b"0" * 250 + b"%d 0 obj" % num,
    "300 leading zeros on the generation": lambda num: b"%d " % num + b"0" * 300 + b" obj",
    "300 spaces between the parts": lambda num: b"%d" % num + b" " * 300 + b"0" + b" " * 300 + b"obj",
    "150 CR LF between the parts": lambda num: b"%d" % num + b"\r\n" * 150 + b"0" + b"\r\n" * 150 + b"obj",
    "300 line feeds between the parts": lambda num: b"%d" % num + b"\n" * 300 + b"0" + b"\n" * 300 + b"obj",
}

ALL = ("pdftotext", "mutool")


def _cases():
    """Name: (the file, its twin, the referees that read it as its twin).
    pdftotext reads none of the files without a table (it reads their
    twins)."""
    cases = {}
    for name, header in HEADERS.items():
        cases[name] = (lambda header=header: hello(header), hello, ALL)
        cases[name + ", no table"] = (lambda header=header: hello(header, table=False),
                                      lambda: hello(table=False), ("mutool",))
    return cases


LONG_HEADERS = _cases()

# What a long run is made of, and the header it ends in: (the run's byte,
# the bytes before it, the bytes after it).
RUNS = {
    "zeros": (b"0", b"", b"6 0 obj"),
    "digits": (b"1", b"", b" 0 obj"),
    "white space": (b" ", b"6", b"0 obj"),
}


def entries_into_run(kind, run=2 << 20, entries=100_000):
    """The one-page file with one more object, 6, whose header holds a run
    of `run` bytes of `kind`, and `entries` more numbers (from 7) whose
    table entries point into that run, each at its own place (a run of
    white space: all at the header's first byte, where a fetch looks past
    no more than a bounded skip of white space). Every entry reads that
    run's header or none; a reader that reads the run again for each
    entry costs entries x run bytes. The page's /Contents names the page's
    stream, then every one of those numbers (each fetched, none an object)
    and one past them all, which no entry lists: the tables are then
    checked, each entry's header read once more."""
    byte, before, after = RUNS[kind]
    objects = flate_pages([b"Hello World"])
    parts = b" ".join(b"%d 0 R" % num for num in range(7, entries + 8))
    objects[3] = objects[3].replace(b"/Contents 4 0 R", b"/Contents [4 0 R " + parts + b"]")
    out = bytearray(with_headers(objects, plain_header).split(b"xref\n")[0])
    offsets = {}
    for num in sorted(objects):
        offsets[num] = out.index(b"\n%d 0 obj\n" % num) + 1
    offsets[6] = len(out)
    out += before + byte * run + after + b"\n(six)\nendobj\n"
    step = max(1, run // entries)
    for k in range(entries):
        offsets[7 + k] = offsets[6] if kind == "white space" else offsets[6] + len(before) + (k * step) % run
    size = max(offsets) + 1
    xref_at = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    out += b"".join(b"%010d 00000 n \n" % offsets[num] for num in range(1, size))
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref_at)
    return bytes(out)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/long_headers"
    save_with_twins(outdir, LONG_HEADERS)
    for kind in RUNS:
        save(outdir, "entries_into_run_of_%s.pdf" % kind.replace(" ", "_"), entries_into_run(kind))


if __name__ == "__main__":
    main()
