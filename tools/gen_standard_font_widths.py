#!/usr/bin/env python3
"""Writes one-page files that draw text in a standard font (or an alias of
one) with no /Widths, so that each code's width comes from the published
metrics of the 14 standard fonts: the width of the glyph that the font's
encoding names for the code, not of the character whose code point equals
the byte. Symbol and ZapfDingbats name their own glyphs in /Differences, over
their built-in encodings; a composite font named like a standard font is no
standard font and advances by its default width.

    python3 tools/gen_standard_font_widths.py [OUTDIR]

Each case shows its codes in /F1 at 10 points from x = 72, then "End" in
Times-Bold (/F2, a font no case draws its codes in) placed by an absolute move exactly where the codes end
by the published metrics. A code given no advance or the wrong one moves the
glyphs after it in the same string and opens or closes a gap before "End",
which the layout then reads as a space, or loses.

Each case carries the widths (thousandths of the text size) of the glyphs
the page draws, as Adobe's AFM files of the standard fonts give them, and
the text pdftotext reads (None where the case is a control whose text no
referee is asked about). The tests build the files in memory
(tests/python/test_standard_font_widths.py).
"""

import os
import sys

from pdfwriter import classic_pdf, save

SIZE = 10
END_FONT = b"Times-Bold"
X0 = 72
Y0 = 700

TOUNICODE_ASTERISK = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      b"/CMapName /Bullet-As-Asterisk def /CMapType 2 def\n"
                      b"1 begincodespacerange <00> <FF> endcodespacerange\n"
                      b"1 beginbfchar <95> <002A> endbfchar\n"
                      b"endcmap CMapName currentdict /CMap defineresource pop end end\n")


def font(basefont, extra=b"", subtype=b"Type1"):
    return b"<< /Type /Font /Subtype /" + subtype + b" /BaseFont /" + basefont + extra + b" >>"


WIN = b" /Encoding /WinAnsiEncoding"
MAC = b" /Encoding /MacRomanEncoding"

# name: (font dictionary of /F1, codes shown, widths of the drawn glyphs,
#        text pdftotext reads, further objects)
CASES = {
    "Helvetica WinAnsi quotes dashes bullet": (
        font(b"Helvetica", WIN), b"\x93\x94\x96\x97\x95", [333, 333, 556, 1000, 350],
        "\u201c\u201d\u2013\u2014\u2022End", {}),
    "Helvetica WinAnsi Euro": (font(b"Helvetica", WIN), b"\x80", [556], "\u20acEnd", {}),
    "Helvetica WinAnsi bullet inside a word": (
        font(b"Helvetica", WIN), b"Schiller\x95stra\xdfe",
        [667, 500, 556, 222, 222, 222, 556, 333, 350, 500, 278, 333, 556, 611, 556],
        "Schiller\u2022stra\u00dfeEnd", {}),
    "Courier WinAnsi scaron": (font(b"Courier", WIN), b"\x9a", [600], "\u0161End", {}),
    "Times-Roman MacRoman quotes emdash bullet": (
        font(b"Times-Roman", MAC), b"\xd2\xd3\xd1\xa5", [444, 444, 1000, 350],
        "\u201c\u201d\u2014\u2022End", {}),
    "Times-Roman StandardEncoding quotes": (
        font(b"Times-Roman"), b"\x27\x60", [333, 333], "\u2019\u2018End", {}),
    "Helvetica StandardEncoding bullet": (font(b"Helvetica"), b"\xb7", [350], "\u2022End", {}),
    "Helvetica Differences bullet": (
        font(b"Helvetica", b" /Encoding << /Differences [65 /bullet] >>"), b"A", [350], "\u2022End", {}),
    "Arial TrueType WinAnsi quotes": (
        font(b"Arial", WIN, b"TrueType"), b"\x93\x94", [333, 333], "\u201c\u201dEnd", {}),
    "Symbol built-in Greek": (
        font(b"Symbol"), b"abgdp", [631, 549, 411, 494, 549], "\u03b1\u03b2\u03b3\u03b4\u03c0End", {}),
    "Symbol built-in signs": (
        font(b"Symbol"), b"\xb0\x6d\xb1\x57\x71\xd6\x3d\x2b", [400, 576, 549, 768, 521, 549, 549, 549],
        "\u00b0\u00b5\u00b1\u2126\u03b8\u221a=+End", {}),
    "Helvetica WinAnsi no-break space": (
        font(b"Helvetica", WIN), b"a\xa0b", [556, 278, 556], None, {}),
    "Times-Roman MacRoman no-break space": (
        font(b"Times-Roman", MAC), b"a\xcab", [444, 250, 500], None, {}),
    "Helvetica WinAnsi emdash between letters": (
        font(b"Helvetica", WIN), b"A\x97B", [667, 1000, 667], "A\u2014BEnd", {}),
    "ZapfDingbats Differences naming its own glyphs": (
        font(b"ZapfDingbats", b" /Encoding << /Differences [65 /a1 /a2 /a3 /a4 /a5] >>"), b"ABCDE",
        [974, 961, 980, 719, 789], "\u2701\u2702\u2704\u260e\u2706End", {}),
    "ZapfDingbats Differences over WinAnsi": (
        font(b"ZapfDingbats", b" /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /a10] >>"), b"A",
        [692], "\u2721End", {}),
    "Symbol Differences over its built-in encoding": (
        font(b"Symbol", b" /Encoding << /Differences [65 /bullet] >>"), b"ABC", [460, 667, 722],
        "\u2022\u0392\u03a7End", {}),
    "ZapfDingbats Differences over its built-in encoding": (
        font(b"ZapfDingbats", b" /Encoding << /Differences [65 /a2] >>"), b"A!\x22", [961, 974, 961],
        "\u2702\u2701\u2702End", {}),
    "composite font named Helvetica": (
        b"<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding /Identity-H /DescendantFonts [7 0 R] >>",
        b"\0A\0B\0C", [1000, 1000, 1000], None,
        {7: b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica"
            b" /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R >>",
         8: b"<< /Type /FontDescriptor /FontName /Helvetica /Flags 32 /FontBBox [-166 -225 1000 931]"
            b" /ItalicAngle 0 /Ascent 718 /Descent -207 /CapHeight 718 /StemV 88 >>"}),
    # controls
    "Helvetica Differences keeps StandardEncoding": (
        font(b"Helvetica", b" /Encoding << /Differences [65 /bullet] >>"), b"AB\x27", [350, 667, 222],
        "\u2022B\u2019End", {}),
    "Helvetica WinAnsi plain ASCII": (font(b"Helvetica", WIN), b"AVa 1", [667, 667, 556, 278, 556],
                                      "AVa 1End", {}),
    "Helvetica with Widths": (
        font(b"Helvetica", WIN + b" /FirstChar 147 /LastChar 149 /Widths [500 600 700]"),
        b"\x93\x94\x95", [500, 600, 700], "\u201c\u201d\u2022End", {}),
    "ZapfDingbats built-in": (
        font(b"ZapfDingbats"), b"\x21\x22\x20\x6c\xac", [974, 961, 278, 791, 788],
        "\u2701\u2702 \u25cf\u2460End", {}),
    "ToUnicode names another character": (
        font(b"Helvetica", WIN + b" /ToUnicode 7 0 R"), b"\x95", [350], "*End",
        {7: b"<< /Length %d >>\nstream\n" % len(TOUNICODE_ASTERISK) + TOUNICODE_ASTERISK + b"\nendstream"}),
    "subset prefix keeps no standard metrics": (
        font(b"ABCDEF+Helvetica", WIN), b"A\x95B", [0, 0, 0], None, {}),
}


def escape(data):
    return data.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")


def make(case):
    """The file of a case of CASES."""
    font1, codes, widths, _text, extra = CASES[case]
    end = X0 + sum(widths) * SIZE / 1000
    content = (b"BT /F1 %d Tf 1 0 0 1 %d %d Tm (%s) Tj /F2 %d Tf 1 0 0 1 %s %d Tm (End) Tj ET"
               % (SIZE, X0, Y0, escape(codes), SIZE, ("%.3f" % end).encode(), Y0))
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]"
           b" /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> /Contents 6 0 R >>",
        4: font1,
        5: font(END_FONT, WIN),
        6: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
    }
    objects.update(extra)
    return classic_pdf(objects)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "standard_font_widths"
    os.makedirs(outdir, exist_ok=True)
    for case in CASES:
        save(outdir, "_".join(case.replace("-", " ").split()).lower() + ".pdf", make(case))


if __name__ == "__main__":
    main()
