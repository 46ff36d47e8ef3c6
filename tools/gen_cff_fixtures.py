#!/usr/bin/env python3
"""Writes the compact (CFF) font programs of the built-in encoding tests,
byte by byte, into tests/fixtures/fonts/cff/, and a one-page PDF that embeds
each as the FontFile3 /Type1C of a simple font without /Encoding and shows
some of its codes, one line per font (tests/fixtures/fonts/cff_builtin_encodings.pdf).

Each program holds one font whose glyphs are all `endchar`; what differs is
how its Top DICT encodes them:

  enc0_charset0      Encoding format 0, charset format 0, names in the
                     standard strings and in the String INDEX
  enc1_charset1      Encoding format 1 (ranges), charset format 1 (ranges)
  enc0sup_charset2   Encoding format 0 with supplements (one of them
                     replacing a code of the format), charset format 2
  standard           no Encoding entry: the Standard encoding
  expert             the predefined Expert encoding, ExpertSubset charset
  charset_isoadobe   Encoding format 0 over the predefined ISOAdobe charset
  charset_expert     Encoding format 0 over the predefined Expert charset
  cid_keyed          a ROS operator: a CID-keyed program, left alone
  damaged            enc0_charset0 cut inside its charset
  operands_48        enc0_charset0 with 48 operands before one Top DICT
                     operator (the most the format allows), and
  operands_49        with 49: a damaged program (neither is in the PDF)

Run from the repository root.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(__file__))
from pdfwriter import classic_pdf  # noqa: E402

OUT = os.path.join("tests", "fixtures", "fonts")
STANDARD = {"space": 1, "A": 34, "a": 66, "quoteright": 8, "quoteleft": 65, "sterling": 98, "dollar": 5,
            "bullet": 116, "fi": 109, "comma": 13, "period": 15, "fraction": 99}
STANDARD_STRINGS = 391


def index(items):
    if not items:
        return b"\0\0"
    offsets = [1]
    for item in items:
        offsets.append(offsets[-1] + len(item))
    size = 1 if offsets[-1] < 0x100 else 2
    fmt = ">B" if size == 1 else ">H"
    return struct.pack(">HB", len(items), size) + b"".join(struct.pack(fmt, o) for o in offsets) + b"".join(items)


def int32(v):
    return b"\x1d" + struct.pack(">i", v)


def small(v):
    return bytes([v + 139])


def cff(name, glyphs, charset, encoding, extra_top=b"", strings=()):
    """glyphs: count after .notdef. charset, encoding: an int (predefined,
    written as a small operand) or bytes placed after the INDEXes (written
    as a 5-byte offset, so the Top DICT's size does not depend on where
    they land); encoding None leaves the entry out."""
    header = b"\x01\x00\x04\x01"
    names = index([name])

    def top(offsets):
        d = extra_top
        for key, op in (("charset", b"\x0f"), ("encoding", b"\x10")):
            value = charset if key == "charset" else encoding
            if value is None:
                continue
            d += (small(value) if isinstance(value, int) else int32(offsets[key])) + op
        d += int32(offsets["charstrings"]) + b"\x11"
        d += small(1) + int32(offsets["private"]) + b"\x12"
        return d

    string_index = index(list(strings))
    gsubrs = index([])
    dummy = {k: 0 for k in ("charset", "encoding", "charstrings", "private")}
    at = len(header) + len(names) + len(index([top(dummy)])) + len(string_index) + len(gsubrs)
    tail = b""
    offsets = {}
    for key, value in (("charset", charset), ("encoding", encoding)):
        if isinstance(value, bytes):
            offsets[key] = at + len(tail)
            tail += value
    offsets["charstrings"] = at + len(tail)
    tail += index([b"\x0e"] * (glyphs + 1))
    offsets["private"] = at + len(tail)
    tail += small(0) + b"\x14"  # defaultWidthX 0
    return header + names + index([top(offsets)]) + string_index + gsubrs + tail


def sid(name, strings):
    return STANDARD[name] if name in STANDARD else STANDARD_STRINGS + strings.index(name.encode())


def programs():
    out = {}
    # codes c, d, 0x0C, e -> bullet, arrowright, fi, alpha
    enc0_strings = [b"arrowright", b"alpha"]
    enc0_glyphs = ["bullet", "arrowright", "fi", "alpha"]
    enc0 = (b"\x00" + b"".join(struct.pack(">H", sid(g, enc0_strings)) for g in enc0_glyphs),
            b"\x00\x04" + bytes([0x63, 0x64, 0x0C, 0x65]))
    out["enc0_charset0"] = cff(b"Enc0", len(enc0_glyphs), *enc0, strings=enc0_strings)
    # codes 0 1 2 -> A B C, ~ -> alpha
    strings = [b"alpha"]
    out["enc1_charset1"] = cff(
        b"Enc1", 4, b"\x01" + struct.pack(">HB", 34, 2) + struct.pack(">HB", sid("alpha", strings), 0),
        b"\x01\x02" + bytes([0x30, 2, 0x7E, 0]), strings=strings)
    # a b $ from the format, A -> a and $ -> sterling from the supplements
    out["enc0sup_charset2"] = cff(
        b"Sup", 3, b"\x02" + struct.pack(">HH", 66, 1) + struct.pack(">HH", 5, 0),
        b"\x80\x03" + bytes([0x61, 0x62, 0x24]) + b"\x02" + bytes([0x41]) + struct.pack(">H", 66)
        + bytes([0x24]) + struct.pack(">H", 98))
    out["standard"] = cff(b"Std", 2, b"\x00" + struct.pack(">HH", 8, 65), None)
    out["expert"] = cff(b"Exp", 12, 2, 1)
    # codes 0x10 + gid - 1 for the first five glyphs of ISOAdobe
    out["charset_isoadobe"] = cff(b"Iso", 5, 0, b"\x00\x05" + bytes(range(0x10, 0x15)))
    # codes 0x80 + gid - 1 for the first fifteen glyphs of Expert
    out["charset_expert"] = cff(b"ExpCs", 15, 1, b"\x00\x0f" + bytes(range(0x80, 0x8F)))
    # ROS Adobe Identity 0: registry and ordering as standard strings of the program
    out["cid_keyed"] = cff(b"Cid", 2, 0, b"\x00\x02" + bytes([0x41, 0x42]),
                           extra_top=int32(STANDARD_STRINGS) + int32(STANDARD_STRINGS + 1) + small(0) + b"\x0c\x1e",
                           strings=[b"Adobe", b"Identity"])
    full = out["enc0_charset0"]
    out["damaged"] = full[:full.index(b"\x00\x00\x74")]  # inside the charset, after its format byte
    for n in (48, 49):
        # FontBBox takes any number of operands here: only their count matters
        out["operands_%d" % n] = cff(b"Ops", len(enc0_glyphs), *enc0, extra_top=small(0) * n + b"\x05",
                                     strings=enc0_strings)
    return out


# Per program: the codes the page shows (a PDF string body).
SHOWN = {
    "enc0_charset0": rb"cd\014e",
    "enc1_charset1": b"012~",
    "enc0sup_charset2": b"abA$",
    "standard": b"'`",
    "expert": rb",/\275W",
    "charset_isoadobe": rb"\021\022\023\024",
    "charset_expert": rb"\213\214\215\216",
    "cid_keyed": b"AB",
    "damaged": b"c",
}


def pdf(progs):
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        5: b"[" + b" ".join([b"500"] * 256) + b"]",  # the widths every font shares
    }
    fonts = []
    content = [b"BT"]
    y = 760
    objid = 10
    for i, name in enumerate(SHOWN):
        data = progs[name]
        font, descriptor, program = objid, objid + 1, objid + 2
        objid += 3
        base = b"CFF" + name.replace("_", "").encode()
        objects[font] = (b"<< /Type /Font /Subtype /Type1 /BaseFont /" + base
                         + b" /FirstChar 0 /LastChar 255 /Widths 5 0 R /FontDescriptor %d 0 R >>" % descriptor)
        objects[descriptor] = (b"<< /Type /FontDescriptor /FontName /" + base + b" /Flags 4 /FontBBox [0 -200 1000 800]"
                               b" /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80"
                               b" /FontFile3 %d 0 R >>" % program)
        objects[program] = b"<< /Subtype /Type1C /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"
        fonts.append(b"/F%d %d 0 R" % (i, font))
        content.append(b"/F%d 12 Tf 1 0 0 1 72 %d Tm (%s) Tj" % (i, y, SHOWN[name]))
        y -= 30
    content.append(b"ET")
    stream = b"\n".join(content)
    objects[3] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << "
                  + b" ".join(fonts) + b" >> >> >>")
    objects[4] = b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"
    return classic_pdf(objects, b"/Root 1 0 R")


def main():
    progs = programs()
    os.makedirs(os.path.join(OUT, "cff"), exist_ok=True)
    for name, data in progs.items():
        with open(os.path.join(OUT, "cff", name + ".cff"), "wb") as f:
            f.write(data)
    with open(os.path.join(OUT, "cff_builtin_encodings.pdf"), "wb") as f:
        f.write(pdf(progs))


if __name__ == "__main__":
    main()
