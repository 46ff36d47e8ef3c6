#!/usr/bin/env python3
"""Writes small hostile PDF files that multiply decoding work or memory, one
per budget of the document store, into a directory (default: /tmp/hostile).
They are inputs for measuring, not fixtures: none is committed.

    python3 tools/gen_hostile_budgets.py [outdir]

Each file is tens of kilobytes at most:
  objcache_one_offset.pdf   2,000 cross-reference entries naming one large array
  objstm_one_offset.pdf     2,000 object-stream numbers naming one stream that
                            inflates to 16 MiB, one object fetched from each
  objstm_alternating.pdf    6 object streams of 16 MiB each, their objects
                            fetched in turn (more than the kept streams hold)
  contents_repeated.pdf     a page listing one 4 MiB Flate stream 500 times
  numtree_shared_nums.pdf   page labels whose 200 nodes share one /Nums array
                            of 100,000 pairs
  tounicode_long_dest.pdf   a font whose ToUnicode range gives every code a
                            destination of 16,384 UTF-16 units
"""

import os
import sys
import zlib

from pdfwriter import classic_pdf, save


def build(objects, trailer, xref_entries=None, extra_tail=b""):
    """objects: {num: body}. Without xref_entries a classic table lists each
    object at its offset; with them (a list of (num, target)) the table also
    lists each num at its target's offset, several numbers sharing one."""
    return classic_pdf(objects, trailer, version=b"1.7", free_generation=0, xref_entries=xref_entries,
                       extra_tail=extra_tail)


def stream(data, extra=b"", compress=True):
    if compress:
        data = zlib.compress(data, 9)
        extra += b" /Filter /FlateDecode"
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def objstm(listed, pad, first_obj=b"1"):
    """An object stream listing `listed` numbers (all at offset 0), whose
    decoded data are padded with spaces to `pad` bytes."""
    head = b" ".join(b"%d 0" % n for n in listed) + b" "
    body = first_obj + b" " * max(0, pad - len(head) - len(first_obj))
    return stream(head + body, b" /Type /ObjStm /N %d /First %d" % (len(listed), len(head)))


def xref_stream_file(objects, entries, root=1):
    """objects: {num: body} at file offsets; entries: {num: (type, f2, f3)}
    besides those objects. One cross-reference stream (W [1 4 2])."""
    out = bytearray(b"%PDF-1.7\n")
    offs = {}
    for num in sorted(objects):
        offs[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    xnum = max(list(objects) + list(entries)) + 1
    x = len(out)
    rows = {n: (1, o, 0) for n, o in offs.items()}
    rows.update(entries)
    rows[xnum] = (1, x, 0)
    data = bytearray()
    for n in range(xnum + 1):
        t, a, b = rows.get(n, (0, 0, 0))
        data += bytes([t]) + a.to_bytes(4, "big") + b.to_bytes(2, "big")
    packed = zlib.compress(bytes(data), 9)
    out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root %d 0 R /Filter /FlateDecode /Length %d >>\nstream\n"
            % (xnum, xnum + 1, root, len(packed)) + packed + b"\nendstream\nendobj\n")
    out += b"startxref\n%d\n%%%%EOF\n" % x
    return bytes(out), offs


def pages(extra_page=b"", catalog=b""):
    return {
        1: b"<< /Type /Catalog /Pages 2 0 R" + catalog + b" >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" + extra_page + b" >>",
    }


def objcache_one_offset():
    objs = pages()
    objs[10] = b"[" + b" ".join(b"%d" % (i % 10) for i in range(20000)) + b"]"
    return build(objs, b"/Root 1 0 R", [(n, 10) for n in range(11, 2010)])


def objstm_one_offset():
    # Stream numbers 10..2009 all name the offset of one object stream; the
    # objects 3000.. each sit in another of those numbers.
    pad = 16 << 20
    body = objstm([3000], pad)
    probe, offs = xref_stream_file({**pages(), 10: body}, {})
    entries = {n: (1, offs[10], 0) for n in range(11, 2010)}
    entries.update({3000 + i: (2, 10 + i, 0) for i in range(2000)})
    data, _ = xref_stream_file({**pages(), 10: body}, entries)
    return data


def objstm_alternating():
    pad = 16 << 20
    objs = pages()
    entries = {}
    for s in range(6):
        listed = [1000 + s + 6 * k for k in range(100)]
        objs[10 + s] = objstm(listed, pad)
        for k, n in enumerate(listed):
            entries[n] = (2, 10 + s, k)
    data, _ = xref_stream_file(objs, entries)
    return data


def contents_repeated():
    objs = pages(b" /Contents [" + b"4 0 R " * 500 + b"]")
    objs[4] = stream(b"0 0 m 1 1 l S\n" + b" " * (4 << 20))
    return build(objs, b"/Root 1 0 R")


def numtree_shared_nums():
    objs = pages(catalog=b" /PageLabels 5 0 R")
    objs[5] = b"<< /Kids [" + b" ".join(b"%d 0 R" % (100 + k) for k in range(200)) + b"] >>"
    for k in range(200):
        objs[100 + k] = b"<< /Nums 6 0 R >>"
    objs[6] = b"[" + b" ".join(b"%d << /S /D >>" % i for i in range(100000)) + b"]"
    return build(objs, b"/Root 1 0 R")


def tounicode_long_dest():
    dest = b"0041" * 16384
    cmap = b"begincmap\n1 beginbfrange\n<00> <FF> <" + dest + b">\nendbfrange\nendcmap\n"
    objs = pages(b" /Resources << /Font << /F1 4 0 R >> >> /Contents 6 0 R")
    objs[4] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 5 0 R >>"
    objs[5] = stream(cmap)
    objs[6] = stream(b"BT /F1 12 Tf (" + bytes(range(32, 127)) * 4 + b") Tj ET")
    return build(objs, b"/Root 1 0 R")


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/hostile"
    os.makedirs(outdir, exist_ok=True)
    for fn in (objcache_one_offset, objstm_one_offset, objstm_alternating, contents_repeated, numtree_shared_nums,
               tounicode_long_dest):
        data = fn()
        save(outdir, fn.__name__ + ".pdf", data)


if __name__ == "__main__":
    main()
