#!/usr/bin/env python3
"""Makes the small PDFs of tests/fixtures/cjk: composite fonts without a
ToUnicode CMap, whose text comes only from a predefined CMap and the CID
collection's Unicode table, and invisible text (rendering mode 3) followed by
visible text on the same line.

No font program is embedded: text extraction needs only the font
dictionaries. The tests compare these files with pdfminer.six's reading.

Usage: python3 tools/gen_cjk_fixtures.py [outdir]   (default tests/fixtures/cjk)
"""
import os
import sys

from pdfwriter import classic_pdf

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "cjk")


def stream(content):
    return b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"


def document(pages, fonts):
    """pages: content streams; fonts: {resource name: (type0 dict, descendant dict)}.
    Every page shares the fonts and a US-Letter box."""
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    next_id = 3
    font_refs = []
    for name, (type0, descendant) in fonts.items():
        if descendant is None:
            objects[next_id] = type0
            font_refs.append(b"/%s %d 0 R" % (name.encode(), next_id))
            next_id += 1
            continue
        objects[next_id] = descendant
        objects[next_id + 1] = type0.replace(b"DESCENDANT", b"%d 0 R" % next_id)
        font_refs.append(b"/%s %d 0 R" % (name.encode(), next_id + 1))
        next_id += 2
    resources = b"<< /Font << " + b" ".join(font_refs) + b" >> >>"
    kids = []
    for content in pages:
        objects[next_id] = stream(content)
        objects[next_id + 1] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                                + resources + b" /Contents %d 0 R >>" % next_id)
        kids.append(b"%d 0 R" % (next_id + 1))
        next_id += 2
    objects[2] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % len(kids)
    return classic_pdf(objects)


def cid_font(encoding, ordering, basefont, widths=b"", extra=b""):
    """A Type0 font over a non-embedded CIDFontType0 of Adobe-<ordering>."""
    descriptor = (b"<< /Type /FontDescriptor /FontName /%s /Flags 4 /FontBBox [-100 -140 1000 880]"
                  b" /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >>" % basefont)
    descendant = (b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /%s"
                  b" /CIDSystemInfo << /Registry (Adobe) /Ordering (%s) /Supplement 2 >>"
                  b" /FontDescriptor %s /DW 1000 %s %s >>" % (basefont, ordering, descriptor, widths, extra))
    type0 = (b"<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /%s /DescendantFonts [DESCENDANT] >>"
             % (basefont, encoding))
    return type0, descendant


def hexstr(data):
    return b"<" + data.hex().upper().encode() + b">"


def text_lines(font, size, lines, x=50, top=720, step=30):
    ops = [b"BT /%s %d Tf" % (font.encode(), size)]
    for i, data in enumerate(lines):
        ops.append(b"1 0 0 1 %d %d Tm %s Tj" % (x, top - i * step, hexstr(data)))
    ops.append(b"ET")
    return b"\n".join(ops)


def vertical_lines(font, size, lines, x=500, top=720, step=40):
    ops = [b"BT /%s %d Tf" % (font.encode(), size)]
    for i, data in enumerate(lines):
        ops.append(b"1 0 0 1 %d %d Tm %s Tj" % (x - i * step, top, hexstr(data)))
    ops.append(b"ET")
    return b"\n".join(ops)


def cids(*values):
    return b"".join(v.to_bytes(2, "big") for v in values)


def japan1_identity():
    # CIDs 1..95 are ASCII (34 "A"), 843 and 1200 are a kana and a kanji;
    # 9250 (0x2422) is a JIS X 0208 code value read as a CID, and 7891 has
    # a vertical form. Widths vary so that boxes show which CID was used.
    # (The vertical font has no /W: the layout reads /W for vertical fonts
    # too, where pdfminer.six reads only /W2.)
    widths = b"/W [1 95 500 843 [1000] 1200 [900]]"
    fonts = {"F1": cid_font(b"Identity-H", b"Japan1", b"Ryumin-Light", widths),
             "F2": cid_font(b"Identity-V", b"Japan1", b"Ryumin-Light")}
    horizontal = text_lines("F1", 14, [cids(34, 35, 1, 843, 1200, 844, 845), cids(9250, 7891, 633, 1201)])
    vertical = vertical_lines("F2", 14, [cids(843, 1200, 7891, 633, 34)])
    return document([horizontal, vertical], fonts)


def rksj():
    # Shift-JIS: one-byte ASCII and half-width katakana, two-byte kana and kanji.
    widths = b"/W [1 95 500 231 632 500 843 [1000]]"
    fonts = {"F1": cid_font(b"90ms-RKSJ-H", b"Japan1", b"MS-Mincho", widths),
             "F2": cid_font(b"90ms-RKSJ-V", b"Japan1", b"MS-Mincho")}
    lines = ["AB あいう一二", "ｱｲｳ（テスト）ー。"]
    horizontal = text_lines("F1", 12, [s.encode("cp932") for s in lines])
    vertical = vertical_lines("F2", 12, [s.encode("cp932") for s in lines])
    return document([horizontal, vertical], fonts)


def gbk():
    widths = b"/W [1 95 500]"
    fonts = {"F1": cid_font(b"GBK-EUC-H", b"GB1", b"STSong-Light", widths)}
    return document([text_lines("F1", 12, [s.encode("gbk") for s in ["Chinese 中文测试", "（汉字）、。"]])], fonts)


def big5():
    fonts = {"F1": cid_font(b"B5pc-H", b"CNS1", b"MSung-Light", b"/W [1 95 500]")}
    return document([text_lines("F1", 12, [s.encode("big5") for s in ["Big5 中文測試", "（漢字）"]])], fonts)


def uhc():
    fonts = {"F1": cid_font(b"KSCms-UHC-H", b"Korea1", b"HYSMyeongJo-Medium", b"/W [1 95 500]")}
    return document([text_lines("F1", 12, [s.encode("cp949") for s in ["Korean 한국어", "（漢字）"]])], fonts)


# Courier's widths under another name, with a descriptor: for the standard
# name itself pdfminer.six takes the descent from its own metrics, we from
# the font dictionary, which would move every box up or down.
MONO = (b"<< /Type /Font /Subtype /Type1 /BaseFont /MonoTest /FirstChar 32 /LastChar 126 /Widths [%s]"
        b" /FontDescriptor << /Type /FontDescriptor /FontName /MonoTest /Flags 33 /FontBBox [-20 -200 620 800]"
        b" /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 600 /StemV 80 >> >>" % b" ".join([b"600"] * 95),
        None)


def invisible():
    # A monospaced font of Courier's widths. Page 1: the plain case. Page 2:
    # spacing and TJ numbers inside the invisible string. Page 3: a vertical
    # font.
    plain = b"BT /F1 12 Tf 20 700 Td 3 Tr (HIDDEN) Tj 0 Tr (VISIBLE) Tj ET"
    spaced = (b"BT /F1 12 Tf 20 700 Td 1.5 Tc 4 Tw 3 Tr [(HID) -500 (DEN TEXT)] TJ 0 Tr (VISIBLE) Tj\n"
              b"0 -30 Td 7 Tr (A B) Tj 0 Tr [(C) 250 (D)] TJ ET")
    vertical = b"BT /F2 14 Tf 1 0 0 1 300 700 Tm 3 Tr %s Tj 0 Tr %s Tj ET" % (hexstr(cids(843, 1200)),
                                                                             hexstr(cids(844, 845)))
    fonts = {"F1": MONO, "F2": cid_font(b"Identity-V", b"Japan1", b"Ryumin-Light")}
    return document([plain, spaced, vertical], fonts)


def invisible_table():
    # A two-column ruled table. In row 1 the invisible run fills most of the
    # first cell, so the visible "B" after it belongs in the second cell.
    ops = [b"0.5 w"]
    for y in (700, 670, 640):
        ops.append(b"10 %d m 210 %d l S" % (y, y))
    for x in (10, 110, 210):
        ops.append(b"%d 700 m %d 640 l S" % (x, x))
    ops.append(b"BT /F1 12 Tf 14 680 Td (A) Tj 3 Tr (XXXXXXXXXXXX) Tj 0 Tr (B) Tj ET")
    ops.append(b"BT /F1 12 Tf 14 650 Td (C) Tj ET BT /F1 12 Tf 114 650 Td (D) Tj ET")
    return document([b"\n".join(ops)], {"F1": MONO})


FIXTURES = {
    "japan1-identity-no-tounicode.pdf": japan1_identity,
    "japan1-90ms-rksj.pdf": rksj,
    "gb1-gbk-euc-h.pdf": gbk,
    "cns1-b5pc-h.pdf": big5,
    "korea1-kscms-uhc-h.pdf": uhc,
    "invisible-text.pdf": invisible,
    "invisible-text-table.pdf": invisible_table,
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in FIXTURES.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
