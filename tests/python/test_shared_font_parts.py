"""Fonts that name one part by reference (an encoding dictionary, a
Differences array, a descendant font, its /W, a /Widths array) each read
it as their own:
every road gives what it gives when each font holds its own copy of the
part, and the fonts that read a part differently (Symbol, ZapfDingbats, a
Latin font, a program's encoding) keep their differences."""
import re

import pytest

from every_road import roads
from layoutpdf import layout_chars
from pdfbuild import build_pdf

FIRST_FONT = 10
COPY_STRIDE = 1000


def _stream(data, extra=b""):
    return b"<< /Length %d%s >>\nstream\n%s\nendstream" % (len(data), extra, data)


# A Type 1 program whose built-in encoding gives code 69 ("E") the glyph
# Omega: the base that a dictionary without /BaseEncoding is written over
# when the standard ZapfDingbats font embeds it.
_CLEAR = b"%!PS-AdobeFont-1.0: ZapfDingbats\n/Encoding 256 array\ndup 69 /Omega put\nreadonly def\n"
_PROGRAM = _stream(_CLEAR, b" /Length1 %d" % len(_CLEAR))

_TOUNICODE_A = _stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                       b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                       b"1 beginbfrange <0041> <0046> <0061> endbfrange\n"
                       b"endcmap CMapName currentdict /CMap defineresource pop end end")
_TOUNICODE_B = _stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                       b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                       b"1 beginbfrange <0041> <0046> <0031> endbfrange\n"
                       b"endcmap CMapName currentdict /CMap defineresource pop end end")
_W = b"[65 [600 700 800] 69 70 950 3 [500]]"


def _descendant(w):
    return (b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Shared /CIDSystemInfo << /Registry (Adobe) "
            b"/Ordering (Identity) /Supplement 0 >> /FontDescriptor 201 0 R /DW 400 /W " + w + b" >>")


_DESCRIPTOR = b"<< /Type /FontDescriptor /FontName /Shared /Flags 4 /Descent -200 >>"
# Each code shown at an origin of its own, so that characters without a
# width keep their order.
_LATIN_SHOW = [b"(A)", b"(B)", b"(C)", b"(D)", b"(E)", b"(')", b"(\\200)"]
_CID_SHOW = [b"<0041>", b"<0042>", b"<0043>", b"<0044>", b"<0045>", b"<0046>", b"<0003>"]


def _type0(descendants, tounicode, encoding=b"/Identity-H"):
    return (b"<< /Type /Font /Subtype /Type0 /BaseFont /Shared /Encoding " + encoding + b" /DescendantFonts "
            + descendants + b" /ToUnicode " + tounicode + b" >>")


# name: (the fonts, each (body, what it shows), the objects they share).
CASES = {
    "one encoding dictionary, read by Symbol, ZapfDingbats, Helvetica and an embedded ZapfDingbats": (
        [(b"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding 100 0 R >>", _LATIN_SHOW),
         (b"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding 100 0 R >>", _LATIN_SHOW),
         (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 100 0 R >>", _LATIN_SHOW),
         (b"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding 100 0 R /FontDescriptor 101 0 R "
          b"/FirstChar 65 /LastChar 69 /Widths [500 500 500 500 500] >>", _LATIN_SHOW)],
        {100: b"<< /Type /Encoding /Differences [65 /a1 /bullet /alpha /Euro] >>",
         101: b"<< /Type /FontDescriptor /FontName /ZapfDingbats /Flags 4 /FontFile 102 0 R >>",
         102: _PROGRAM},
    ),
    "one Differences array, under dictionaries of each font's own": (
        [(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences 100 0 R >> >>",
          _LATIN_SHOW),
         (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding "
          b"/Differences 100 0 R >> >>", _LATIN_SHOW),
         (b"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding << /Differences 100 0 R >> >>",
          _LATIN_SHOW),
         (b"<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /Encoding << /BaseEncoding /WinAnsiEncoding "
          b"/Differences 100 0 R >> >>", _LATIN_SHOW)],
        {100: b"[65 /a1 /bullet /alpha /Euro]"},
    ),
    "one descendant with /W written in it": (
        [(_type0(b"[200 0 R]", b"202 0 R"), _CID_SHOW), (_type0(b"[200 0 R]", b"203 0 R"), _CID_SHOW),
         (_type0(b"[200 0 R]", b"202 0 R", b"/Identity-V"), _CID_SHOW)],
        {200: _descendant(_W), 201: _DESCRIPTOR, 202: _TOUNICODE_A, 203: _TOUNICODE_B},
    ),
    "one descendant with /W by reference": (
        [(_type0(b"[200 0 R]", b"202 0 R"), _CID_SHOW), (_type0(b"[200 0 R]", b"203 0 R"), _CID_SHOW)],
        {200: _descendant(b"204 0 R"), 201: _DESCRIPTOR, 202: _TOUNICODE_A, 203: _TOUNICODE_B, 204: _W},
    ),
    "one DescendantFonts array by reference": (
        [(_type0(b"205 0 R", b"202 0 R"), _CID_SHOW), (_type0(b"205 0 R", b"203 0 R"), _CID_SHOW)],
        {201: _DESCRIPTOR, 202: _TOUNICODE_A, 203: _TOUNICODE_B, 205: b"[" + _descendant(_W) + b"]"},
    ),
    "one /Widths array, from the same and from other first codes": (
        [(b"<< /Type /Font /Subtype /TrueType /BaseFont /Plain /FirstChar 65 /LastChar 70 /Widths 100 0 R >>",
          _LATIN_SHOW),
         (b"<< /Type /Font /Subtype /TrueType /BaseFont /Plain /FirstChar 65 /LastChar 70 /Widths 100 0 R >>",
          _LATIN_SHOW),
         (b"<< /Type /Font /Subtype /TrueType /BaseFont /Plain /FirstChar 63 /Widths 100 0 R >>", _LATIN_SHOW),
         (b"<< /Type /Font /Subtype /TrueType /BaseFont /Plain /FirstChar 65 /LastChar 66 /Widths 100 0 R "
          b"/FontDescriptor << /MissingWidth 333 >> >>", _LATIN_SHOW)],
        {100: b"[610 620 630 640 650 660 670 680]"},
    ),
    "descendants of their own naming one /W": (
        [(_type0(b"[<< /Subtype /CIDFontType2 /W 204 0 R >>]", b"202 0 R"), _CID_SHOW),
         (_type0(b"[<< /Subtype /CIDFontType2 /W 204 0 R /DW 100 >>]", b"203 0 R"), _CID_SHOW)],
        {202: _TOUNICODE_A, 203: _TOUNICODE_B, 204: _W},
    ),
}

_SHOWN_LATIN = "A\u2022\u03b1\u20acE\u2019(cid:128)"  # StandardEncoding beneath
_SHOWN_DINGBATS = "\u2701\u2022\u03b1\u20ac\u2725\u2707\u2768"  # the font's own encoding beneath
_SHOWN_WINANSI = "A\u2022\u03b1\u20acE'\u20ac"

# What each font's line shows, by case: the Differences name the font's own
# glyphs first (a1 is a dingbat, no Symbol or Latin glyph), over the base
# the font and its dictionary choose.
LINES = {
    "one encoding dictionary, read by Symbol, ZapfDingbats, Helvetica and an embedded ZapfDingbats":
        ["\u0391\u2022\u03b1\u20ac\u0395\u220b(cid:128)", _SHOWN_DINGBATS, _SHOWN_LATIN,
         "\u2701\u2022\u03b1\u20ac\u2126(cid:39)(cid:128)"],
    "one Differences array, under dictionaries of each font's own":
        [_SHOWN_LATIN, _SHOWN_WINANSI, _SHOWN_DINGBATS, _SHOWN_WINANSI],
    "one descendant with /W written in it": ["abcdef(cid:3)", "123456(cid:3)", "abcdef(cid:3)"],
    "one descendant with /W by reference": ["abcdef(cid:3)", "123456(cid:3)"],
    "one DescendantFonts array by reference": ["abcdef(cid:3)", "123456(cid:3)"],
    "descendants of their own naming one /W": ["abcdef(cid:3)", "123456(cid:3)"],
    "one /Widths array, from the same and from other first codes": ["ABCDE\u2019(cid:128)"] * 4,
}


def _lines(data):
    """Each font's characters, the first font's first: by the font's line
    (the vertical font's column starts on its line)."""
    by_line = {}
    for c in layout_chars(data):
        by_line.setdefault(round(c.matrix[5]), []).append(c)
    return [sorted(chars, key=lambda c: c.matrix[4]) for _y, chars in sorted(by_line.items(), reverse=True)]


def _document(fonts, shared, copies):
    """One page showing each font's string on a line of its own. With
    `copies`, each font names its own copy of every shared object."""
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>",
               2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>"}
    resources, content = [], []
    for i, (body, show) in enumerate(fonts):
        num = FIRST_FONT + i
        if copies:
            shift = COPY_STRIDE * (i + 1)

            def renumber(data, shift=shift):
                return re.sub(rb"\b(\d+) 0 R",
                              lambda m: b"%d 0 R" % (int(m[1]) + shift if int(m[1]) in shared else int(m[1])),
                              data)
            body = renumber(body)
            for objid, part in shared.items():
                objects[objid + shift] = renumber(part)
        objects[num] = body
        resources.append(b"/F%d %d 0 R" % (i, num))
        content.append(b"BT /F%d 12 Tf 72 %d Td " % (i, 700 - 40 * i) + b" 20 0 Td ".join(c + b" Tj" for c in show)
                       + b" ET")
    if not copies:
        objects.update(shared)
    stream = b"\n".join(content)
    objects[4] = _stream(stream)
    objects[3] = (b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << "
                  + b" ".join(resources) + b" >> >> >>")
    return build_pdf(objects)


@pytest.mark.parametrize("case", list(CASES))
def test_fonts_sharing_a_part_read_it_as_their_own(case, tmp_path):
    fonts, shared = CASES[case]
    shared_doc = _document(fonts, shared, copies=False)
    own_doc = _document(fonts, shared, copies=True)
    got, want = roads(shared_doc, tmp_path / "shared"), roads(own_doc, tmp_path / "own")
    assert got.keys() == want.keys()
    for road in got:
        assert got[road] == want[road], road
    assert ["".join(c.get_text() for c in line) for line in _lines(shared_doc)] == LINES[case]


@pytest.mark.parametrize("case", [c for c in CASES if "/W" in c])
def test_a_shared_part_gives_each_font_its_widths(case):
    # /W gives codes 65..67 600, 700 and 800, 69..70 950 and 3 500; code
    # 68 takes the descendant's /DW, or in a vertical font DW2's default.
    # /Widths gives code FirstChar + i element i, up to LastChar; the other
    # codes the descriptor's MissingWidth, else nothing.
    fonts, shared = CASES[case]
    advances = [[round(c.adv * 1000 / 12) for c in line] for line in _lines(_document(fonts, shared, False))]
    horizontal = [600, 700, 800, 400, 950, 950, 500]
    want = {"one descendant with /W written in it": [horizontal, horizontal, [600, 700, 800, -1000, 950, 950, 500]],
            "one descendant with /W by reference": [horizontal, horizontal],
            "descendants of their own naming one /W": [[600, 700, 800, 1000, 950, 950, 500],
                                                       [600, 700, 800, 100, 950, 950, 500]],
            "one /Widths array, from the same and from other first codes": [[610, 620, 630, 640, 650, 0, 0]] * 2
            + [[630, 640, 650, 660, 670, 0, 0], [610, 620, 333, 333, 333, 333, 333]]}
    assert advances == want[case]
