"""Builds a PDF file from numbered object bodies: the objects in number
order, a classic cross-reference table (one subsection from 0) and a
trailer. Shared by the fixture and hostile-input generators and by the
Python tests' builders, whose committed files must stay byte for byte as
they are: every knob below keeps one generator's existing layout."""

import os
import re

BINARY_MARKER = b"%\xe2\xe3\xcf\xd3\n"


def classic_pdf(objects, trailer=b"/Root 1 0 R", version=b"1.4", marker=True, free_generation=65535,
                xref_entries=None, extra_tail=b""):
    """objects: {number: body bytes without 'obj'/'endobj'}.

    trailer: the trailer's entries after /Size.
    marker: whether the binary-comment line follows the header.
    free_generation: the generation written for the free entries of gaps
    between numbers (entry 0 always has 65535).
    xref_entries: (number, target) pairs listing further numbers at the
    offset of the object `target`, so several numbers share one object.
    extra_tail: bytes between the last object and the table."""
    out = bytearray(b"%PDF-" + version + b"\n")
    if marker:
        out += BINARY_MARKER
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    out += extra_tail
    entries = dict(offsets)
    for num, target in xref_entries or ():
        entries[num] = offsets[target]
    size = max(entries) + 1
    xref_at = len(out)
    free = b"0000000000 %05d f \n" % free_generation
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        out += b"%010d 00000 n \n" % entries[num] if num in entries else free
    out += b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n" % (size, trailer, xref_at)
    return bytes(out)


def append_objects(base, objects, free_head=False):
    """`base` with `objects` ({objid: body}) written after it and the start
    of a cross-reference section giving each its own subsection (after
    object 0's free entry when `free_head`). Gives the bytes so far and the
    offset of the section; the caller writes the trailer."""
    out = bytearray(base)
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    xref_at = len(out)
    out += b"xref\n"
    if free_head:
        out += b"0 1\n0000000000 65535 f \n"
    for num in sorted(offsets):
        out += b"%d 1\n%010d 00000 n \n" % (num, offsets[num])
    return out, xref_at


def save(outdir, name, data):
    """Writes `data` as outdir/name and prints the path and size, as the
    generators of measuring inputs report what they wrote."""
    path = os.path.join(outdir, name)
    with open(path, "wb") as f:
        f.write(data)
    print(f"{path}: {len(data):,} bytes")


def save_with_twins(outdir, cases):
    """Writes each case of `cases` ({name: (make, make_twin, ...)}) as
    outdir/<name>.pdf beside its intact twin, outdir/<name>_twin.pdf, the
    name's runs of other characters than letters and digits made "_"."""
    os.makedirs(outdir, exist_ok=True)
    for name, (make, make_twin, *_) in cases.items():
        stem = re.sub(r"[^A-Za-z0-9]+", "_", name).strip("_")
        save(outdir, stem + ".pdf", make())
        save(outdir, stem + "_twin.pdf", make_twin())


def generated_files(outdir, generators):
    """Writes each generator's file, fn(), as outdir/<name>.pdf: {name: path}."""
    paths = {}
    for fn in generators:
        path = outdir / (fn.__name__ + ".pdf")
        path.write_bytes(fn())
        paths[fn.__name__] = path
    return paths


def write_generated(generators, default_outdir, argv):
    """The command line of the measuring-input generators: `[outdir]
    [--scale S]`; writes each generator's file, fn(scale), as outdir/<name>.pdf."""
    args = list(argv)
    scale = 1
    if "--scale" in args:
        i = args.index("--scale")
        scale = int(args[i + 1])
        del args[i:i + 2]
    outdir = args[0] if args else default_outdir
    os.makedirs(outdir, exist_ok=True)
    for fn in generators:
        save(outdir, fn.__name__ + ".pdf", fn(scale))
