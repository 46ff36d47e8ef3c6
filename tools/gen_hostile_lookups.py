#!/usr/bin/env python3
"""Writes small hostile PDF files that repeat one costly lookup many times,
into a directory (default: /tmp/hostile_lookups), and measures every road
on them. They are inputs for measuring, not fixtures: none is committed,
and the tests build small copies of the same shapes.

    python3 tools/gen_hostile_lookups.py [outdir]
    python3 tools/gen_hostile_lookups.py --measure [outdir] [--timeout S] [--limit-mib M]
                                         [--roads a,b] [--cpus 1,8]

  cmap_shared_100.pdf    100 Type0 fonts naming one embedded CMap stream
                         whose cidrange lines ask for 4 x 65,536 four-byte
                         codes; the page shows one code in each font
  cmap_shared_1000.pdf   the same with 1,000 fonts
  cmap_copies_1000.pdf   1,000 fonts, each naming its own copy of the stream
  widths_chain.pdf       a /Widths array of 20,000 elements (/LastChar
                         19999), each naming the head of a chain of 2,000
                         reference-only objects ending in a number
  widths_chain_long.pdf  100,000 elements, a chain of 10,000, /LastChar 255
  w_chain.pdf            a composite font's /W [0 [...]] of 20,000
                         elements naming the head of a chain of 2,000
  missing_400.pdf        400 incremental sections that each list one object
                         at an offset holding 1,000 blanks and no object;
                         a composite font's /W names it 65,536 times
  objstm_blank_member.pdf
                         a cross-reference stream lists object 9 as member 0
                         of an object stream whose data inflate to "9 0"
                         and 4 MiB of blanks, with no object; a composite
                         font's /W names it 10,000 times
  objstm_blank_member_long.pdf
                         the same with 32 MiB of blanks and 100,000 names
  usecmap_1000.pdf       1,000 Type0 fonts, each with its own one-line
                         embedded CMap stream whose /UseCMap names one
                         stream of 50,000 one-code cidranges
  announced_8m.pdf       a cross-reference stream of tens of kilobytes
                         announcing 8,388,607 objects, all but six in use
                         at offset 0, beside a page tree that cannot be
                         read (the pages are looked for object by object)
  announced_8m_members.pdf
                         the same with every such row naming member 0 of
                         an object stream that holds one other object
  announced_8m_in_content.pdf
                         the same with every such row at the page's
                         content data, where no object header is, and a
                         /MediaBox naming a number that no row lists

--measure prints, for each file, road and CPU count (1: taskset -c 0, and
8), the wall seconds and peak RSS that /usr/bin/time -v reports.
"""

import os
import resource
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_shared_font_aliases as shared_font_aliases  # noqa: E402
from pdfwriter import classic_pdf, save  # noqa: E402

FONT0 = 100  # the first font object; fonts and their parts follow


def flate_stream(data, extra=b""):
    packed = zlib.compress(data, 9)
    return b"<< /Length %d /Filter /FlateDecode%s >>\nstream\n" % (len(packed), extra) + packed + b"\nendstream"


def plain_stream(data, extra=b""):
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def page_doc(resources, content, objects):
    """Catalog 1, pages 2, page 3 with content 4 and the given /Resources."""
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << %s >> /Contents 4 0 R >>"
           % resources,
        4: plain_stream(content),
    }
    objs.update(objects)
    return classic_pdf(objs, b"/Root 1 0 R", version=b"1.7")


def cmap_program(lines=4):
    """An embedded CMap whose cidrange lines each ask for 65,536 four-byte
    codes (lines x 65,536 in all)."""
    body = b"".join(b"<%08X> <%08X> %d\n" % (i << 16, (i << 16) | 0xFFFF, 1 + i) for i in range(lines))
    return (b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
            b"/CMapName /Hostile-H def\n/CMapType 1 def\n"
            b"1 begincodespacerange\n<00000000> <FFFFFFFF>\nendcodespacerange\n"
            b"%d begincidrange\n" % lines + body + b"endcidrange\n"
            b"endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n")


def cmap_fonts(count, own_copies):
    """`count` Type0 fonts (each its own object) naming one embedded CMap
    stream, or each its own copy of it; the page shows code <00000041> in
    each."""
    program = flate_stream(cmap_program(), b" /Type /CMap /CMapName /Hostile-H")
    objs = {}
    stream_at = FONT0 + 3 * count
    fonts, shows = [], []
    for i in range(count):
        n = FONT0 + 3 * i
        cmap = stream_at + (i if own_copies else 0)
        objs[n] = (b"<< /Type /Font /Subtype /Type0 /BaseFont /F%d /Encoding %d 0 R /DescendantFonts [%d 0 R] >>"
                   % (i, cmap, n + 1))
        objs[n + 1] = (b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F%d /CIDSystemInfo << /Registry (Adobe) "
                       b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 500 >>" % (i, n + 2))
        objs[n + 2] = (b"<< /Type /FontDescriptor /FontName /F%d /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                       b"/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>" % i)
        objs[cmap] = program
        fonts.append(b"/F%d %d 0 R" % (i, n))
        shows.append(b"/F%d 10 Tf <00000041> Tj" % i)
    content = b"BT 72 700 Td " + b" ".join(shows) + b" ET"
    return page_doc(b"/Font << " + b" ".join(fonts) + b" >>", content, objs)


def cmap_shared_100():
    return cmap_fonts(100, False)


def cmap_shared_1000():
    return cmap_fonts(1000, False)


def cmap_copies_1000():
    return cmap_fonts(1000, True)


def chain(head, length, end=b"500"):
    """Reference-only objects head -> head + 1 -> ... whose last holds `end`."""
    objs = {head + i: b"%d 0 R" % (head + i + 1) for i in range(length - 1)}
    objs[head + length - 1] = end
    return objs


def simple_font_widths(elements, chain_length, last_char):
    head = 10
    widths = b"[" + b" ".join([b"%d 0 R" % head] * elements) + b"]"
    objs = chain(head, chain_length)
    objs[5] = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 /LastChar %d /Widths %s >>"
               % (last_char, widths))
    return page_doc(b"/Font << /F1 5 0 R >>", b"BT /F1 12 Tf 72 700 Td (Hello) Tj ET", objs)


def widths_chain():
    return simple_font_widths(20000, 2000, 19999)


def widths_chain_long():
    return simple_font_widths(100000, 10000, 255)


def composite_font_w(w_array, objs):
    objs[5] = b"<< /Type /Font /Subtype /Type0 /BaseFont /W /Encoding /Identity-H /DescendantFonts [6 0 R] >>"
    objs[6] = (b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /W /CIDSystemInfo << /Registry (Adobe) "
               b"/Ordering (Identity) /Supplement 0 >> /DW 1000 /W %s >>" % w_array)
    return page_doc(b"/Font << /F1 5 0 R >>", b"BT /F1 12 Tf 72 700 Td <00410042> Tj ET", objs)


def w_chain():
    head = 10
    return composite_font_w(b"[0 [" + b" ".join([b"%d 0 R" % head] * 20000) + b"]]", chain(head, 2000))


def missing_400(sections=400, references=65536):
    """Object 7 is listed by every section at an offset of 1,000 blanks."""
    missing = 7
    base = composite_font_w(b"[0 [" + b" ".join([b"%d 0 R" % missing] * references) + b"]]", {})
    out = bytearray(base)
    prev = int(base[base.rindex(b"startxref") + 9:].split()[0])
    size = int(base[base.index(b"/Size ") + 6:].split()[0])
    for _ in range(sections):
        blank = len(out)
        out += b" " * 1000 + b"xx\n"
        at = len(out)
        out += (b"xref\n%d 1\n%010d 00000 n \ntrailer\n<< /Size %d /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n"
                % (missing, blank, size, prev, at))
        prev = at
    return bytes(out)


def xref_stream_pdf(objects, members, root=1):
    """objects: {number: body}, written in number order; members: {number:
    (object stream number, index)}, listed by a cross-reference stream
    (without filter) as members of object streams."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    xref = max(list(offsets) + list(members)) + 1
    offsets[xref] = len(out)
    rows = bytearray(b"\x00\x00\x00\x00\x00\xff\xff")
    for num in range(1, xref + 1):
        if num in offsets:
            rows += b"\x01" + offsets[num].to_bytes(4, "big") + b"\x00\x00"
        elif num in members:
            stream, index = members[num]
            rows += b"\x02" + stream.to_bytes(4, "big") + index.to_bytes(2, "big")
        else:
            rows += b"\x00\x00\x00\x00\x00\x00\x00"
    out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root %d 0 R /Length %d >>\nstream\n"
            % (xref, xref + 1, root, len(rows)) + bytes(rows) + b"\nendstream\nendobj\n")
    out += b"startxref\n%d\n%%%%EOF\n" % offsets[xref]
    return bytes(out)


def objstm_blank_member(blank_mib=4, references=10000):
    """Object 9 is member 0 of object stream 20, whose member data are blanks."""
    data = b"9 0\n" + b" " * (blank_mib << 20)
    packed = zlib.compress(data, 9)
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
           b"/Contents 4 0 R >>",
        4: plain_stream(b"BT /F1 12 Tf 72 700 Td <00410042> Tj ET"),
        5: b"<< /Type /Font /Subtype /Type0 /BaseFont /W /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
        6: b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /W /CIDSystemInfo << /Registry (Adobe) "
           b"/Ordering (Identity) /Supplement 0 >> /DW 1000 /W [0 [" + b" ".join([b"9 0 R"] * references) + b"]] >>",
        20: b"<< /Type /ObjStm /N 1 /First 4 /Filter /FlateDecode /Length %d >>\nstream\n" % len(packed)
            + packed + b"\nendstream",
    }
    return xref_stream_pdf(objs, {9: (20, 0)})


def objstm_blank_member_long():
    return objstm_blank_member(32, 100000)


def cmap_stream(lines, kind, extra):
    """An embedded CMap program of `lines` (bytes each) in one `kind` block
    (cidchar or cidrange), Flate-packed, with `extra` dictionary entries."""
    program = (b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
               b"1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
               b"%d begin%s\n" % (len(lines), kind) + b"".join(lines) + b"end%s\n" % kind +
               b"endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n")
    return flate_stream(program, b" /Type /CMap " + extra)


def usecmap_fonts(count=1000, used_ranges=50000):
    """`count` Type0 fonts, each with its own embedded CMap stream mapping
    <0042> to CID 9 and using (/UseCMap) one stream of `used_ranges`
    one-code cidranges, code c to CID 2c + 1; the page shows <00410042> in
    each font."""
    used = FONT0 + 4 * count
    objs = {used: cmap_stream([b"<%04X> <%04X> %d\n" % (c, c, 2 * c + 1) for c in range(used_ranges)], b"cidrange",
                              b"/CMapName /Used-H")}
    fonts, shows = [], []
    for i in range(count):
        n = FONT0 + 4 * i
        objs[n] = (b"<< /Type /Font /Subtype /Type0 /BaseFont /F%d /Encoding %d 0 R /DescendantFonts [%d 0 R] >>"
                   % (i, n + 3, n + 1))
        objs[n + 1] = (b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /F%d /CIDSystemInfo << /Registry (Adobe) "
                       b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 500 >>" % (i, n + 2))
        objs[n + 2] = (b"<< /Type /FontDescriptor /FontName /F%d /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                       b"/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>" % i)
        objs[n + 3] = cmap_stream([b"<0042> 9\n"], b"cidchar", b"/CMapName /Own%d-H /UseCMap %d 0 R" % (i, used))
        fonts.append(b"/F%d %d 0 R" % (i, n))
        shows.append(b"/F%d 10 Tf <00410042> Tj" % i)
    content = b"BT 72 700 Td " + b" ".join(shows) + b" ET"
    return page_doc(b"/Font << " + b" ".join(fonts) + b" >>", content, objs)


def usecmap_1000():
    return usecmap_fonts()


def announced_table(entries=8388607, member_rows=False, in_content=False):
    """A page whose tree cannot be read (/Pages names object 2, which is
    nowhere), so that the pages are looked for object by object, and a
    Flate-packed cross-reference stream announcing `entries` objects: every
    number the file does not hold is in use at offset 0 (where the header
    of object 1 follows the comments), or with `in_content` at the page's
    content data (where no header is; the page's /MediaBox then names a
    number no row lists, which has every entry's place checked for a
    header), or with `member_rows` member 0 of object stream 6, which
    holds object 9 alone.
    The rows pack to almost nothing: 8,388,607 of them make a file of tens
    of kilobytes."""
    content = b"BT /F1 12 Tf 72 700 Td (Hello) Tj ET"
    members = b"9 0 "
    member = b"<< /Kind /Member >>"
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        3: b"<< /Type /Page /MediaBox %s /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"
           % (b"%d 0 R" % (entries + 1) if in_content else b"[0 0 612 792]"),
        4: plain_stream(content),
        5: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        6: b"<< /Type /ObjStm /N 1 /First %d /Length %d >>\nstream\n" % (len(members), len(members + member))
           + members + member + b"\nendstream",
    }
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for num in sorted(objs):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objs[num] + b"\nendobj\n"
    xref = entries - 1
    offsets[xref] = len(out)
    filler = b"\x01\x00\x00\x00\x00\x00"
    if member_rows:
        filler = b"\x02\x00\x00\x00\x06\x00"
    elif in_content:
        filler = b"\x01" + out.index(b"BT /F1").to_bytes(4, "big") + b"\x00"
    packer = zlib.compressobj(9)
    packed = bytearray(packer.compress(b"\x00" * 6))
    run = 0
    for num in range(1, entries):
        if num in offsets:
            packed += packer.compress(filler * run) + packer.compress(b"\x01" + offsets[num].to_bytes(4, "big") + b"\x00")
            run = 0
        else:
            run += 1
            if run == 65536:
                packed += packer.compress(filler * run)
                run = 0
    packed += packer.compress(filler * run) + packer.flush()
    out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 1] /Root 1 0 R /Filter /FlateDecode /Length %d >>\nstream\n"
            % (xref, entries, len(packed)) + bytes(packed) + b"\nendstream\nendobj\n")
    out += b"startxref\n%d\n%%%%EOF\n" % offsets[xref]
    return bytes(out)


def announced_8m():
    return announced_table()


def announced_8m_members():
    return announced_table(member_rows=True)


def announced_8m_in_content():
    return announced_table(in_content=True)


GENERATORS = (cmap_shared_100, cmap_shared_1000, cmap_copies_1000, widths_chain, widths_chain_long, w_chain,
              missing_400, objstm_blank_member, objstm_blank_member_long, usecmap_1000, announced_8m,
              announced_8m_members, announced_8m_in_content)

# Every road but pdfminer.six's, as the shared-font generator spells them.
ROADS = {road: code for road, code in shared_font_aliases.ROADS.items() if road != "pdfminer"}


def measure(outdir, timeout, limit_mib, roads=None, cpu_counts=(1, 8), generators=GENERATORS):
    """A table of every file, road and CPU count: wall seconds and peak RSS
    as /usr/bin/time -v reports them; a run past `timeout` seconds is
    stopped and shown as such, and each runs under an address-space limit
    of `limit_mib` MiB (a run that passes it ends in MemoryError)."""

    def limit():
        n = limit_mib << 20
        resource.setrlimit(resource.RLIMIT_AS, (n, n))

    print("| file | road | CPUs | seconds | peak RSS (MB) |\n|---|---|---|---|---|")
    for fn in generators:
        path = os.path.join(outdir, fn.__name__ + ".pdf")
        for road, code in ROADS.items():
            if roads and road not in roads:
                continue
            for cpus in cpu_counts:
                prog = "import _vantrel as v\nDATA = open(%r, 'rb').read()\n%s" % (path, code)
                pin = ["taskset", "-c", "0" if cpus == 1 else "0-7"]
                try:
                    proc = subprocess.run(["/usr/bin/time", "-v"] + pin + [sys.executable, "-c", prog],
                                          capture_output=True, text=True, timeout=timeout, preexec_fn=limit)
                except subprocess.TimeoutExpired:
                    print("| %s | %s | %d | > %d | - |" % (fn.__name__, road, cpus, timeout), flush=True)
                    continue
                fields = {}
                for line in proc.stderr.splitlines():
                    key, _, value = line.strip().rpartition(": ")
                    fields[key] = value
                wall = fields.get("Elapsed (wall clock) time (h:mm:ss or m:ss)", "0:0")
                seconds = sum(float(p) * 60 ** i for i, p in enumerate(reversed(wall.split(":"))))
                rss = int(fields.get("Maximum resident set size (kbytes)", "0")) / 1024
                status = ""
                if proc.returncode != 0:
                    last = (proc.stderr.split("Command exited")[0].strip().splitlines() or ["?"])[-1]
                    status = " (%s)" % (last if "Error" in last else "exit %d" % proc.returncode)
                print("| %s | %s | %d | %.2f%s | %.0f |" % (fn.__name__, road, cpus, seconds, status, rss), flush=True)


def main():
    args = sys.argv[1:]
    if args and args[0] == "--measure":
        args = args[1:]
        options = {"--timeout": "120", "--limit-mib": "4096", "--roads": ",".join(ROADS), "--cpus": "1,8"}
        for name in options:
            if name in args:
                i = args.index(name)
                options[name] = args[i + 1]
                del args[i:i + 2]
        measure(args[0] if args else "/tmp/hostile_lookups", int(options["--timeout"]), int(options["--limit-mib"]),
                options["--roads"].split(","), [int(n) for n in options["--cpus"].split(",")])
        return
    outdir = args[0] if args else "/tmp/hostile_lookups"
    os.makedirs(outdir, exist_ok=True)
    for fn in GENERATORS:
        save(outdir, fn.__name__ + ".pdf", fn())


if __name__ == "__main__":
    main()
