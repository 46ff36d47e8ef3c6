"""Fonts whose numbers and names are given by reference, and the code maps
of simple fonts that name no usable /Encoding: each fixture checked against
pdfminer.six or pdftotext where they agree."""
import io
import shutil
import struct
import subprocess

import pytest

import _vantrel as v
from layoutpdf import layout_chars, page_pdf, pdfminer_layout_chars, stream
from ttfbuild import truetype

pdftotext = pytest.mark.skipif(shutil.which("pdftotext") is None, reason="needs pdftotext")


def chars(pdf):
    return [(c.get_text(), c.x0, c.x1, c.y0, c.y1, c.fontname) for c in layout_chars(pdf)]


def pdfminer_chars(pdf):
    return [(c.get_text(), c.x0, c.x1, c.y0, c.y1, c.fontname) for c in pdfminer_layout_chars(pdf)]


def same_as_pdfminer(pdf):
    ours, peer = chars(pdf), pdfminer_chars(pdf)
    assert [(c[0], c[5]) for c in ours] == [(c[0], c[5]) for c in peer]
    assert [x for c in ours for x in c[1:5]] == pytest.approx([x for c in peer for x in c[1:5]])


def peer_text(pdf):
    out = subprocess.run(["pdftotext", "-", "-"], input=pdf, check=True, capture_output=True).stdout
    return out.decode().strip()


def text_of(pdf):
    return v.extract_text(pdf).strip()


# A simple font whose Widths cover 32 and 65 only: "X" and "z" advance by
# the descriptor's MissingWidth, so every number shows in the boxes.
SIMPLE_FONT = (b"<< /Type /Font /Subtype /TrueType /BaseFont /AAAAAA+Arial,Bold /FirstChar 32 /LastChar 65"
               b" /Widths [278" + b" 0" * 32 + b" 667] /FontDescriptor 6 0 R >>")
DESCRIPTOR = (b"<< /Type /FontDescriptor /FontName /AAAAAA+Arial,Bold /Flags 32 /FontBBox [0 -200 1000 800]"
              b" /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /MissingWidth 500 >>")


def simple_font_pdf(font=SIMPLE_FONT, descriptor=DESCRIPTOR, objects=None):
    extra = {4: font, 6: descriptor}
    extra.update(objects or {})
    return page_pdf(b"BT /F1 10 Tf 20 700 Td (A Xz A) Tj ET", extra=extra)


# (what, font dictionary, descriptor, objects holding the values)
SIMPLE_BY_REFERENCE = {
    "FirstChar": (SIMPLE_FONT.replace(b"/FirstChar 32", b"/FirstChar 9 0 R"), DESCRIPTOR, {9: b"32"}),
    "a Widths element": (SIMPLE_FONT.replace(b"[278", b"[9 0 R"), DESCRIPTOR, {9: b"278"}),
    "MissingWidth": (SIMPLE_FONT, DESCRIPTOR.replace(b"/MissingWidth 500", b"/MissingWidth 9 0 R"), {9: b"500"}),
    "Descent": (SIMPLE_FONT, DESCRIPTOR.replace(b"/Descent -200", b"/Descent 9 0 R"), {9: b"-200"}),
    "BaseFont and FontName": (SIMPLE_FONT.replace(b"/BaseFont /AAAAAA+Arial,Bold", b"/BaseFont 9 0 R"),
                              DESCRIPTOR.replace(b"/FontName /AAAAAA+Arial,Bold", b"/FontName 10 0 R"),
                              {9: b"/AAAAAA+Arial,Bold", 10: b"/AAAAAA+Arial,Bold"}),
}


def test_simple_font_in_place_matches_pdfminer():
    pdf = simple_font_pdf()
    ours = chars(pdf)
    assert "".join(c[0] for c in ours) == "A Xz A"
    assert {c[5] for c in ours} == {"AAAAAA+Arial,Bold"}
    same_as_pdfminer(pdf)


@pytest.mark.parametrize("what", sorted(SIMPLE_BY_REFERENCE))
def test_simple_font_values_by_reference(what):
    font, descriptor, objects = SIMPLE_BY_REFERENCE[what]
    pdf = simple_font_pdf(font, descriptor, objects)
    # the same characters, boxes and font name as with the values in place
    assert chars(pdf) == chars(simple_font_pdf())
    same_as_pdfminer(pdf)


def test_first_char_past_the_codes_names_none():
    # 2^32 + 65 must not wrap onto 65: no code has a width, all advance by 500
    pdf = simple_font_pdf(SIMPLE_FONT.replace(b"/FirstChar 32", b"/FirstChar 4294967361"))
    ours = chars(pdf)
    assert [c[2] - c[1] for c in ours] == pytest.approx([5.0] * 6)
    same_as_pdfminer(pdf)


def composite_pdf(font_extra, objects=None):
    extra = {
        4: b"<< /Type /Font /Subtype /Type0 /BaseFont /Comp /Encoding /Identity-H /DescendantFonts [6 0 R] >>",
        6: b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Comp /CIDSystemInfo << /Registry (Adobe)"
           b" /Ordering (Identity) /Supplement 0 >> /FontDescriptor 7 0 R" + font_extra + b" >>",
        7: b"<< /Type /FontDescriptor /FontName /Comp /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0"
           b" /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>",
    }
    extra.update(objects or {})
    return page_pdf(b"BT /F1 10 Tf 20 700 Td <000100020003> Tj ET", extra=extra)


@pytest.mark.parametrize("by_reference, objects", [
    (b" /DW 9 0 R /W [2 [9 0 R]]", {9: b"500"}),
    (b" /DW 1000 /W 9 0 R", {9: b"[1 [10 0 R 500 500]]", 10: b"500"}),
    (b" /DW 1000 /W [9 0 R 10 0 R 500]", {9: b"1", 10: b"3"}),
], ids=["DW and a W element", "W and its list", "W range numbers"])
def test_composite_font_widths_by_reference(by_reference, objects):
    ours = chars(composite_pdf(by_reference, objects))
    in_place = chars(composite_pdf(b" /DW 500 /W [2 [500]]"))
    assert [c[1:5] for c in ours] == [c[1:5] for c in in_place]
    # every code advances by 500 thousandths of 10
    assert [c[2] - c[1] for c in ours] == pytest.approx([5.0, 5.0, 5.0])


def test_width_range_from_below_zero_starts_at_zero():
    # codes 1 and 2 fall in the range -5..2, code 3 takes DW
    pdf = composite_pdf(b" /DW 1000 /W [-5 2 700]")
    assert [c[2] - c[1] for c in chars(pdf)] == pytest.approx([7.0, 7.0, 10.0])
    same_as_pdfminer(pdf)


# --- code maps of simple fonts without a usable /Encoding ---

HELVETICA_WIDTHS = b" /FirstChar 32 /LastChar 255 /Widths [" + b" 500" * 224 + b"]"


def standard_font_pdf(font_extra, shown):
    return page_pdf(b"BT /F1 12 Tf 72 720 Td (" + shown + b") Tj ET", extra={
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica" + font_extra + HELVETICA_WIDTHS + b" >>",
        6: stream(b"<< /Type /CMap >>"),
    })


@pdftotext
def test_encoding_stream_is_ignored():
    # an /Encoding that is a stream leaves the font its default, never drops its text
    pdf = standard_font_pdf(b" /Encoding 6 0 R", b"Hello, world")
    assert text_of(pdf) == "Hello, world" == peer_text(pdf)


@pdftotext
def test_encoding_dictionary_values_by_reference():
    # BaseEncoding, Differences and a Differences element each given by reference
    pdf = page_pdf(b"BT /F1 12 Tf 72 720 Td (co\\255op\\001) Tj ET", extra={
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding 6 0 R"
           b" /Differences 7 0 R >>" + HELVETICA_WIDTHS + b" >>",
        6: b"/WinAnsiEncoding",
        7: b"[8 0 R /Euro]",
        8: b"1",
    })
    assert text_of(pdf) == "co-op\u20ac" == peer_text(pdf)


@pdftotext
def test_winansi_173_is_the_hyphen():
    pdf = standard_font_pdf(b" /Encoding /WinAnsiEncoding", b"co\\255op")
    # pdftotext's text; pdfminer.six gives the soft hyphen U+00AD there
    assert text_of(pdf) == "co-op" == peer_text(pdf)


TOUNICODE_127 = stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def\n"
                       b"1 begincodespacerange <00> <FF> endcodespacerange\n1 beginbfchar <7F> <0078> endbfchar\n"
                       b"endcmap CMapName currentdict /CMap defineresource pop end end")
WIN_ANSI = b" /Encoding /WinAnsiEncoding"

# (font entries, the code shown, the text): WinAnsiEncoding's unused codes
# above 32, then codes the encoding uses, /Differences and ToUnicode over
# 127, and StandardEncoding, which leaves 127 unused and unmapped.
WIN_ANSI_UNUSED = [
    *[(WIN_ANSI, b"\\%03o" % code, "\u2022") for code in (0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D)],
    (WIN_ANSI, b"\\225", "\u2022"),
    (WIN_ANSI, b"A", "A"),
    (b" /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [127 /Euro] >>", b"\\177", "\u20ac"),
    (WIN_ANSI + b" /ToUnicode 6 0 R", b"\\177", "x"),
    (b"", b"\\177", "(cid:127)"),
]


@pdftotext
@pytest.mark.parametrize("font_extra, shown, want", WIN_ANSI_UNUSED,
                         ids=[f"{f.decode().strip() or 'no Encoding'}-{s.decode()}" for f, s, _ in WIN_ANSI_UNUSED])
def test_winansi_unused_codes_are_the_bullet(font_extra, shown, want):
    pdf = page_pdf(b"BT /F1 12 Tf 72 720 Td (" + shown + b") Tj ET", extra={
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica" + font_extra + HELVETICA_WIDTHS + b" >>",
        6: TOUNICODE_127,
    })
    assert text_of(pdf) == want
    if not want.startswith("(cid:"):  # pdftotext writes an unmapped code as nothing
        assert peer_text(pdf) == want


@pdftotext
@pytest.mark.parametrize("basefont, shown, want", [
    (b"Symbol", b"a b c \\267 W D m q", "\u03b1 \u03b2 \u03c7 \u2022 \u2126 \u2206 \u00b5 \u03b8"),
    (b"ZapfDingbats", b"!\"#l\\254 n", "\u2701\u2702\u2703\u25cf\u2460 \u25a0"),
])
def test_standard_symbol_fonts_use_their_own_encodings(basefont, shown, want):
    pdf = page_pdf(b"BT /F1 12 Tf 72 720 Td (" + shown + b") Tj ET",
                   extra={4: b"<< /Type /Font /Subtype /Type1 /BaseFont /" + basefont + b" >>"})
    assert text_of(pdf) == want
    # pdftotext puts no spaces between the symbols
    assert text_of(pdf).replace(" ", "") == peer_text(pdf).replace(" ", "")


def symbolic_truetype_pdf(program, flags=4, shown=b"\\300\\303A\\200"):
    return page_pdf(b"BT /F1 12 Tf 72 720 Td (" + shown + b") Tj ET", extra={
        4: b"<< /Type /Font /Subtype /TrueType /BaseFont /Sym /FirstChar 0 /LastChar 255 /Widths ["
           + b" 500" * 256 + b"] /FontDescriptor 6 0 R >>",
        6: b"<< /Type /FontDescriptor /FontName /Sym /Flags %d /FontBBox [0 -200 1000 800] /ItalicAngle 0"
           b" /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>" % flags,
        7: stream(program, b" /Length1 %d" % len(program)),
    })


GLYPHS = [".notdef", "Agrave", "Atilde", "A", "Euro"]

SYMBOLIC_PROGRAMS = {
    "(3,0) at 0xF000 + code": truetype(GLYPHS, [(3, 0, {0xF0C0: 1, 0xF0C3: 2, 0x41: 3, 0xF080: 4})]),
    "(1,0)": truetype(GLYPHS, [(1, 0, {0xC0: 1, 0xC3: 2, 0x41: 3, 0x80: 4})]),
    "no glyph names": truetype(GLYPHS, [(3, 0, {0xF0C0: 1, 0xF0C3: 2, 0x41: 3, 0xF080: 4})], 0x00030000),
}


@pdftotext
@pytest.mark.parametrize("what", sorted(SYMBOLIC_PROGRAMS))
def test_symbolic_truetype_without_encoding_reads_its_own_cmap(what):
    pdf = symbolic_truetype_pdf(SYMBOLIC_PROGRAMS[what])
    from pdfminer.high_level import extract_text
    assert text_of(pdf) == "\u00c0\u00c3A\u20ac" == peer_text(pdf) == extract_text(io.BytesIO(pdf)).strip()


def test_symbolic_truetype_glyph_names_name_the_text():
    # where the program's names and the Latin codes part, the names give the
    # text (the peers read such codes as WinAnsiEncoding: "AB")
    program = truetype([".notdef", "alpha", "uni2713"], [(3, 0, {0xF041: 1, 0xF042: 2})])
    assert text_of(symbolic_truetype_pdf(program, shown=b"AB")) == "\u03b1\u2713"
    # a font not flagged symbolic keeps StandardEncoding
    assert text_of(symbolic_truetype_pdf(program, flags=32, shown=b"AB")) == "AB"


def with_cmap_record_count(program, count):
    """The program with its 'cmap' table claiming `count` encoding records."""
    for i in range(struct.unpack(">H", program[4:6])[0]):
        tag, _, offset, _ = struct.unpack(">4sIII", program[12 + 16 * i:28 + 16 * i])
        if tag == b"cmap":
            return program[:offset + 2] + struct.pack(">H", count) + program[offset + 4:]
    raise AssertionError("no cmap table")


@pdftotext
def test_symbolic_truetype_cmap_records_cut_by_the_end_keep_the_first():
    program = with_cmap_record_count(SYMBOLIC_PROGRAMS["(3,0) at 0xF000 + code"], 0xFFFF)
    pdf = symbolic_truetype_pdf(program)
    assert text_of(pdf) == "\u00c0\u00c3A\u20ac" == peer_text(pdf)
