#!/usr/bin/env python3
"""Writes small hostile PDF files whose fonts share one large font stream,
and one whose page draws one huge image many times, into a directory
(default: /tmp/shared_font_data). They are inputs for measuring, not
fixtures: none is committed, and the tests make small copies of the same
shapes at test time.

    python3 tools/gen_shared_font_data.py [outdir] [--scale S]

  type1_fontfile.pdf    256 simple Type 1 fonts without /Encoding sharing
                        one FontDescriptor, whose FontFile inflates to
                        128 MiB: a 100-byte clear-text part (/Length1 100)
                        declaring a built-in encoding, then blanks
  type0_fontfile2.pdf   256 Type0 fonts (Identity-H, Adobe-Identity, no
                        ToUnicode) sharing one FontFile2 that inflates to
                        128 MiB: a TrueType table directory and a 'cmap'
                        table, then zeros
  shared_tounicode.pdf  8 fonts sharing one ToUnicode CMap that inflates to
                        64 MiB of bfchar entries
  ccitt_redrawn.pdf     one page drawing one CCITT Group 4 image of
                        16,777,216 x 64 pixels eight times

The fonts are spread over eight pages, so that a pool of threads builds
them at once. --scale divides every decoded size (not the counts).
"""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdfwriter import classic_pdf, write_generated  # noqa: E402

PAGES = 8
MIB = 1 << 20


def deflate_repeated(head, filler, size):
    """zlib data of `head` followed by `filler` bytes up to `size` in all,
    compressed piece by piece (never holding the whole text)."""
    comp = zlib.compressobj(9)
    out = [comp.compress(head)]
    left = size - len(head)
    piece = filler * (MIB // len(filler))
    while left > 0:
        n = min(left, len(piece))
        out.append(comp.compress(piece[:n]))
        left -= n
    out.append(comp.flush())
    return b"".join(out)


def stream_obj(packed, extra=b""):
    return b"<< /Length %d /Filter /FlateDecode%s >>\nstream\n" % (len(packed), extra) + packed + b"\nendstream"


def document(fonts, shows, extra_objects, pages=PAGES):
    """Catalog 1, pages 2, page i at 10 + 2i with content 11 + 2i; fonts
    (object numbers) round-robin over the pages, each page showing
    `shows(resource name)` with each of its fonts."""
    objs = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    kids = []
    for p in range(pages):
        page_no, content_no = 10 + 2 * p, 11 + 2 * p
        kids.append(b"%d 0 R" % page_no)
        mine = fonts[p::pages]
        names = b" ".join(b"/F%d %d 0 R" % (i, n) for i, n in enumerate(mine))
        lines = [b"BT /F%d 12 Tf 72 %d Td %s Tj ET" % (i, 760 - 20 * (i % 36), shows(i)) for i in range(len(mine))]
        objs[page_no] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << %s >> >> "
                         b"/Contents %d 0 R >>" % (names, content_no))
        body = b"\n".join(lines)
        objs[content_no] = b"<< /Length %d >>\nstream\n" % len(body) + body + b"\nendstream"
    objs[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (b" ".join(kids), pages)
    objs.update(extra_objects)
    return classic_pdf(objs, version=b"1.7", free_generation=0)


def type1_fontfile(scale=1, count=256):
    clear = b"%!PS-AdobeFont-1.0: Shared 001\n/FontName /Shared def\n/Encoding 256 array\ndup 65 /B put\nreadonly def\n"
    clear = clear.ljust(100, b" ")
    size = (128 * MIB) // scale
    fontfile = stream_obj(deflate_repeated(clear, b" ", size), b" /Length1 100 /Length2 %d /Length3 0" % (size - 100))
    first = 1000
    objs = {
        first: b"<< /Type /FontDescriptor /FontName /Shared /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
               b"/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile %d 0 R >>" % (first + 1),
        first + 1: fontfile,
    }
    fonts = []
    for i in range(count):
        n = first + 2 + i
        objs[n] = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Shared /FirstChar 65 /LastChar 66 /Widths [600 600] "
                   b"/FontDescriptor %d 0 R >>" % first)
        fonts.append(n)
    return document(fonts, lambda i: b"(AA)", objs)


def truetype_cmap_program():
    """A TrueType table directory naming one 'cmap' table whose format 4
    subtable maps U+0041 and U+0042 to glyphs 1 and 2."""
    seg_end, seg_start, seg_delta = [0x42, 0xFFFF], [0x41, 0xFFFF], [(1 - 0x41) & 0xFFFF, 1]
    body = struct.pack(">HHHHHHH", 4, 16 + 8 * 2, 0, 4, 4, 1, 0)
    body += struct.pack(">HH", *seg_end) + b"\0\0" + struct.pack(">HH", *seg_start)
    body += struct.pack(">HH", *seg_delta) + struct.pack(">HH", 0, 0)
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + body
    return struct.pack(">IHHHH", 0x00010000, 1, 16, 0, 0) + b"cmap" + struct.pack(">III", 0, 28, len(cmap)) + cmap


def type0_fontfile2(scale=1, count=256):
    size = (128 * MIB) // scale
    first = 1000
    objs = {
        first: b"<< /Type /FontDescriptor /FontName /SharedCID /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
               b"/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 %d 0 R >>" % (first + 1),
        first + 1: stream_obj(deflate_repeated(truetype_cmap_program(), b"\0", size), b" /Length1 %d" % size),
    }
    fonts = []
    for i in range(count):
        n = first + 2 + 2 * i
        objs[n] = b"<< /Type /Font /Subtype /Type0 /BaseFont /SharedCID /Encoding /Identity-H /DescendantFonts [%d 0 R] >>" % (n + 1)
        objs[n + 1] = (b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /SharedCID /CIDSystemInfo << /Registry (Adobe) "
                       b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 600 >>" % first)
        fonts.append(n)
    return document(fonts, lambda i: b"<00010002>", objs)


def tounicode_stream(size, ranges=False):
    """A ToUnicode CMap inflating to `size` bytes of entries that map each
    printable code to the next character, as a Flate stream object: bfchar
    entries (one per code, so the map is small), or with `ranges` the one
    bfrange doing the same over and over (each kept, so the map is large)."""
    op = b"bfrange" if ranges else b"bfchar"
    if ranges:
        entries = b"<20> <7E> <0021>\n"
    else:
        entries = b"".join(b"<%02X> <%04X>\n" % (c, c + 1) for c in range(0x20, 0x7F))
    head = b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n1 begincodespacerange\n<00> <FF>\n" \
           b"endcodespacerange\n100 begin%s\n" % op
    tail = b"end%s\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n" % op
    comp = zlib.compressobj(9)
    out = [comp.compress(head)]
    left = size - len(head) - len(tail)
    piece = entries * (MIB // len(entries))
    while left >= len(entries):
        n = min(left, len(piece)) // len(entries) * len(entries)
        out.append(comp.compress(piece[:n]))
        left -= n
    out.append(comp.compress(b"\n" * left + tail))
    out.append(comp.flush())
    return stream_obj(b"".join(out))


def shared_tounicode(scale=1, count=8):
    first = 1000
    objs = {first: tounicode_stream((64 * MIB) // scale)}
    fonts = []
    for i in range(count):
        n = first + 1 + i
        objs[n] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode %d 0 R >>" % first
        fonts.append(n)
    return document(fonts, lambda i: b"(AB)", objs)


def ccitt_redrawn(scale=1, draws=8):
    width, height = (1 << 24) // scale, 64
    # Group 4: a white line under a white reference line is one vertical-0
    # code, a single 1 bit.
    data = b"\xff" * (height // 8)
    image = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /BitsPerComponent 1 /ColorSpace /DeviceGray "
             b"/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %d /Rows %d >> /Length %d >>\nstream\n"
             % (width, height, width, height, len(data)) + data + b"\nendstream")
    content = b"".join(b"q 500 0 0 10 50 %d cm /Im1 Do Q\n" % (50 + 20 * i) for i in range(draws))
    objs = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 5 0 R >> >> "
           b"/Contents 4 0 R >>",
        4: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        5: image,
    }
    return classic_pdf(objs, version=b"1.7", free_generation=0)


GENERATORS = (type1_fontfile, type0_fontfile2, shared_tounicode, ccitt_redrawn)


def main():
    write_generated(GENERATORS, "/tmp/shared_font_data", sys.argv[1:])


if __name__ == "__main__":
    main()
