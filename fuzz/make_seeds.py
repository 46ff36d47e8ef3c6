#!/usr/bin/env python3
"""Seed corpora for the fuzz targets, from sample PDFs (and TrueType and CFF fonts)
and a few hand-made inputs. Usage: make_seeds.py [--fresh] <output dir>
<sample dir or PDF file>...; writes <output dir>/<target>/ for each target (with
--fresh, the output directory is emptied first)."""
import hashlib
import os
import re
import shutil
import struct
import sys
import zlib

MAX_SEED = 1 << 18


def write(out, target, data):
    d = os.path.join(out, target)
    os.makedirs(d, exist_ok=True)
    data = data[:MAX_SEED]
    with open(os.path.join(d, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


def streams(pdf):
    """(dictionary text, raw data) of each stream found by a plain scan."""
    for m in re.finditer(rb"(?<!end)stream\r?\n", pdf):
        head = pdf[max(0, m.start() - 2048):m.start()]
        start = head.rfind(b"obj")
        end = pdf.find(b"endstream", m.end())
        if start >= 0 and end >= 0:
            attrs = head[start + 3:].strip()
            if attrs.startswith(b"<<") and attrs.endswith(b">>"):
                yield attrs[2:-2], pdf[m.end():end]


def inflate(raw):
    try:
        return zlib.decompressobj().decompress(raw, MAX_SEED)
    except zlib.error:
        return None


def main(out, srcs):
    pdfs = []
    for src in srcs:
        if os.path.isfile(src):
            pdfs += [src] if src.lower().endswith(".pdf") else []
            continue
        for root, _, files in os.walk(src):
            pdfs += [os.path.join(root, f) for f in files if f.lower().endswith(".pdf")]
            for f in files:
                if f.lower().endswith(".ttf"):
                    write(out, "truetype_cmap", open(os.path.join(root, f), "rb").read())
                elif f.lower().endswith(".cff"):
                    write(out, "cff_encoding", open(os.path.join(root, f), "rb").read())
    for path in sorted(pdfs):
        pdf = open(path, "rb").read()
        write(out, "document", pdf)
        write(out, "page", pdf)
        write(out, "layout", pdf)
        write(out, "lexer", pdf[:4096])
        write(out, "stack_parser", pdf[:4096])
        write(out, "pdf_parser", pdf[:4096])
        for m in re.finditer(rb"/Encrypt\s+(\d+)\s+0\s+R", pdf):
            obj = re.search(rb"\b" + m.group(1) + rb"\s+0\s+obj\s*(<<.*?>>)\s*endobj", pdf, re.S)
            ids = re.search(rb"/ID\s*(\[[^\]]*\])", pdf)
            if obj:
                write(out, "security", obj.group(1) + b" " + (ids.group(1) if ids else b"[]") + b" () (data)")
        for attrs, raw in streams(pdf):
            if b"/FlateDecode" in attrs:
                write(out, "filter_chain", b"<<" + attrs + b">>\n" + raw[:4096])
                data = inflate(raw)
            else:
                data = raw
            if not data:
                continue
            if b"begincmap" in data:
                write(out, "tounicode", data)
                write(out, "font", b"<</Subtype/Type0/Encoding/Identity-H>>" + data)
            elif data[:4] in (b"\0\1\0\0", b"true"):
                write(out, "truetype_cmap", data)
            elif b"BT" in data:
                write(out, "lexer", data[:8192])
                write(out, "stack_parser", data[:8192])
                write(out, "content", b"\x01" + data[:8192])
    # A whole document whose page tree's root cannot be read: it opens, and
    # only its pages are refused.
    pdf = bytearray(b"%PDF-1.7\n")
    at = len(pdf)
    pdf += b"1 0 obj\n<< /Type /Catalog /Pages 9 0 R >>\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 2\n0000000000 65535 f \n%010d 00000 n \ntrailer\n<< /Size 2 /Root 1 0 R >>\n" % at
    pdf += b"startxref\n%d\n%%%%EOF\n" % xref
    for target in ("document", "page", "layout"):
        write(out, target, bytes(pdf))
    # Hand-made inputs for the codecs.
    text = b"The quick brown fox jumps over the lazy dog. " * 8
    write(out, "ascii85", b"87cURD]i,\"Ebo80~>")
    write(out, "ascii85", b"<~z!!*&~>")
    write(out, "asciihex", b"48656c6c6f20 776f726c64>")
    write(out, "runlength", b"\x04hello\xfd!\x80")
    write(out, "lzw", b"\x01\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01")
    write(out, "lzw", b"\x00\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01")
    row = lambda t, b: bytes([t]) + b
    png = b"".join(row(t, bytes(range(12))) for t in range(5))
    write(out, "png_predictor", struct.pack(">HBB", 12, 1, 8) + png)
    write(out, "png_predictor", struct.pack(">HBB", 4, 3, 8) + png)
    write(out, "png_predictor", struct.pack(">HBB", 7, 1, 1) + png)
    write(out, "filter_chain", b"<</Filter/FlateDecode>>\n" + zlib.compress(text))
    write(out, "filter_chain", b"<</Filter[/FlateDecode]/DecodeParms[<</Predictor 12/Columns 4>>]>>\n"
          + zlib.compress(png))
    write(out, "filter_chain", b"<</Filter[/ASCIIHexDecode/FlateDecode]>>\n" + zlib.compress(text).hex().encode() + b">")
    write(out, "filter_chain", b"<</Filter/LZWDecode/DecodeParms<</EarlyChange 0>>>>\n\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01")
    write(out, "filter_chain", b"<</Filter/RunLengthDecode>>\n\x04hello\xfd!\x80")
    # CCITT: width 16, then a few all-white and mixed G4 lines.
    write(out, "ccitt", b"\x00\x10\x00" + b"\x80" * 8 + b"\x00\x10\x01")
    write(out, "ccitt", b"\x06\xc0\x01" + b"\x26\xa0\x1c\x8b\xf0\xb8\x00\x80\x08")
    # JBIG2: an end-of-page segment then an end-of-file segment.
    seg = lambda num, typ, page, body: struct.pack(">IBBBI", num, typ, 0, page, len(body)) + body
    write(out, "jbig2", seg(0, 48, 1, struct.pack(">IIIIBH", 8, 8, 0, 0, 0, 0)) + seg(1, 49, 1, b"") + seg(2, 51, 0, b""))
    for s in ["", "user", "I\u00adX", "\u2168", "\u0627\u0031", "a\u200bb", "\U000e0001", "p\u00e4ss w\u00f6rd"]:
        write(out, "saslprep", b"\0" + s.encode())
        write(out, "saslprep", b"\1" + s.encode())
    write(out, "security", b"<</Filter/Standard/V 2/R 3/Length 128/P -4/O <" + b"00" * 32 + b">/U <"
          + b"00" * 32 + b">>> [<0102>] () (secret)")
    write(out, "security", b"<</Filter/Standard/V 5/R 6/Length 256/P -4/O <" + b"11" * 48 + b">/U <"
          + b"22" * 48 + b">/OE <" + b"33" * 32 + b">/UE <" + b"44" * 32 + b">/Perms <" + b"55" * 16
          + b">/CF<</StdCF<</CFM/AESV3/Length 32>>>>/StmF/StdCF/StrF/StdCF>> [] (pw) (data)")
    write(out, "font", b"<</Subtype/Type1/BaseFont/Helvetica/FirstChar 32/Widths[278 278]"
          b"/Encoding<</Differences[32/space/A]>>>>\n /CIDInit begincmap 1 begincodespacerange <00> <ff>"
          b" endcodespacerange 1 beginbfchar <20> <0041> endbfchar endcmap")
    write(out, "font", b"<</Subtype/Type0/Encoding/Identity-H/W[1[500 600]10 20 700]/DW 900"
          b"/CIDSystemInfo<</Registry(Adobe)/Ordering(Japan1)/Supplement 6>>>>\x00\x01\x00\x0a")
    write(out, "pdf_parser", b"<</A [1 2.5 -3 (a\\)b) <41 42> /N#20x true null 4 0 R]>> [ << >> ] {")
    write(out, "content", b"\x03q 1 0 0 1 72 700 cm BT /F1 12 Tf 0 0 Td [(He) -20 (llo)] TJ T* (x) ' ET Q"
          b" 0 0 m 10 10 l 20 0 30 10 40 0 c h S 5 5 10 10 re f BI /W 2 /H 2 /BPC 8 /CS /G ID \x00\xff\xff\x00 EI"
          b" /P <</MCID 0>> BDC EMC")
    write(out, "cmap_json", b'{"CMapName": "Fuzz-H", "IS_VERTICAL": false, "CODE2CID": {"65": 34,'
          b' "129": {"64": 633, "65": 634}}}')
    write(out, "cmap_json", b'{"CID2UNICHR_H": {"1": " ", "34": "A", "633": "\\u3042"},'
          b' "CID2UNICHR_V": {"633": "\\ufe35"}}')
    write(out, "stack_parser", b"/F { 1 2 add } def [1 [2 <</A 3>>] (s)] << /K [ ] >> ]")
    write(out, "tounicode", b"begincodespacerange <0000> <ffff> endcodespacerange 2 beginbfrange"
          b" <0000> <00ff> <0041> <0100> <0102> [<0061> <00620063> <d83dde00>] endbfrange"
          b" 1 begincidrange <0000> <ffff> 65 endcidrange")
    write(out, "tounicode", b"/CMapName /Test-H def /WMode 1 def /Base-H usecmap\n1 begincodespacerange\n<00> <ff>"
          b"\nendcodespacerange\n2 begincidrange\n<20>\n<7e> 32 <8140> <817e> 633\nendcidrange\n"
          b"1 begincidchar (!) 63 endcidchar\n1 beginbfrange <00> <7f>\n[<00>\n<0041> (\\000B)] endbfrange")


if __name__ == "__main__":
    args = sys.argv[1:]
    if args[:1] == ["--fresh"]:
        args = args[1:]
        shutil.rmtree(args[0], ignore_errors=True)
    main(args[0], args[1:])
