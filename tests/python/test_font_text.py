"""Text and character boxes of fonts that real files build in less common
ways: simple fonts whose embedded Type 1 program carries the encoding, Type 3
fonts with their own glyph space, ToUnicode CMaps written on one line, simple
fonts whose Widths leave codes out."""
import shutil
import subprocess
import unicodedata
from pathlib import Path

import pytest

import _vantrel as v
from layoutpdf import layout_chars as chars, page_pdf, pdfminer_layout_chars, stream

NOTDEF_LOOP = b"0 1 255 {1 index exch /.notdef put} for\n"


def type1_program(encoding):
    """A Type 1 program: its clear-text header with the given /Encoding
    declaration, then a stand-in for the encrypted part (never read)."""
    clear = (b"%!PS-AdobeFont-1.0: Test 001.000\n12 dict begin\n/FontName /Test def\n"
             b"/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n" + encoding + b"\ncurrentfile eexec\n")
    binary = bytes(range(256)) + b"0" * 512 + b"\ncleartomark\n"
    return clear, clear + binary


def embedded_type1_pdf(encoding, shown, font_extra=b""):
    clear, program = type1_program(encoding)
    widths = b" ".join([b"500"] * 256)
    return page_pdf(b"BT /F1 12 Tf 72 720 Td (" + shown + b") Tj ET", extra={
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 0 /LastChar 255 /Widths ["
        + widths + b"] /FontDescriptor 6 0 R" + font_extra + b" >>",
        6: b"<< /Type /FontDescriptor /FontName /Test /Flags 4 /FontBBox [0 -200 1000 800] /ItalicAngle 0"
        b" /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>",
        7: stream(program, b" /Length1 %d /Length2 %d /Length3 0" % (len(clear), len(program) - len(clear))),
    })


def text_of(pdf):
    return v.extract_text(pdf).rstrip("\n\x0c")


BUILTIN_ENCODINGS = {
    # a symbol font's program puts its glyphs at codes of its own: no more "cd"
    "symbol glyphs": (NOTDEF_LOOP + b"dup 99 /bullet put\ndup 100 /arrowright put\nreadonly def", b"cd", b"",
                      "\u2022\u2192"),
    "private glyph name": (NOTDEF_LOOP + b"dup 99 /g99 put\nreadonly def", b"ca", b"", "(cid:99)(cid:97)"),
    "TeX fi ligature at 12": (NOTDEF_LOOP + b"dup 12 /fi put\ndup 110 /n put\ndup 100 /d put\nreadonly def",
                              b"\\014nd", b"", "\ufb01nd"),
    "entries on one line": (b"/Encoding 256 array " + NOTDEF_LOOP.strip() + b" dup 99 /bullet put readonly def",
                            b"c", b"", "\u2022"),
    "StandardEncoding by name": (b"/Encoding StandardEncoding def", b"c\\047", b"", "c\u2019"),
    "font's own Encoding entry wins": (NOTDEF_LOOP + b"dup 99 /bullet put\nreadonly def", b"cd",
                                       b" /Encoding /WinAnsiEncoding", "cd"),
    "Differences on StandardEncoding win": (NOTDEF_LOOP + b"dup 99 /bullet put\nreadonly def", b"cd",
                                            b" /Encoding << /Differences [100 /e] >>", "ce"),
}


@pytest.mark.parametrize("case", sorted(BUILTIN_ENCODINGS))
def test_builtin_type1_encoding(case):
    encoding, shown, font_extra, want = BUILTIN_ENCODINGS[case]
    if not encoding.startswith(b"/Encoding"):
        encoding = b"/Encoding 256 array\n" + encoding
    assert text_of(embedded_type1_pdf(encoding, shown, font_extra)) == want


def test_builtin_encoding_needs_an_embedded_type1_program():
    # the same font with its program as FontFile3 without /Subtype /Type1C (not read) keeps StandardEncoding
    pdf = embedded_type1_pdf(b"/Encoding 256 array\ndup 99 /bullet put\nreadonly def", b"c")
    assert text_of(pdf.replace(b"/FontFile 7 0 R", b"/FontFile3 7 0 R")) == "c"


CFF_FIXTURE = Path(__file__).parents[1] / "fixtures" / "fonts" / "cff_builtin_encodings.pdf"

# One line per compact program of tools/gen_cff_fixtures.py, in its order.
CFF_LINES = [
    ("enc0_charset0", "\u2022\u2192\ufb01\u03b1"),
    ("enc1_charset1", "ABC\u03b1"),
    ("enc0sup_charset2", "aba\u00a3"),
    ("standard", "\u2019\u2018"),
    ("expert", ",\u2044\u00bd\ufb01"),
    ("charset_isoadobe", '!"#$'),
    ("charset_expert", ",-.\u2044"),
    ("cid_keyed", "AB"),  # left alone: StandardEncoding
    ("damaged", "c"),     # left alone: StandardEncoding
]


def test_builtin_encodings_of_compact_programs():
    # A simple font without /Encoding whose FontFile3 /Type1C carries the
    # encoding: every Encoding and charset format the program can use.
    lines = text_of(CFF_FIXTURE.read_bytes()).split("\n\n")
    assert lines == [want for _, want in CFF_LINES]
    if shutil.which("pdftotext") is None:
        return
    out = subprocess.run(["pdftotext", str(CFF_FIXTURE), "-"], check=True, capture_output=True, text=True).stdout
    peer = [line for line in out.rstrip("\x0c").splitlines() if line]
    # pdftotext takes a CID-keyed program for a composite font and shows
    # nothing with it, and writes ligatures as their letters.
    peer.insert(7, "AB")
    assert [unicodedata.normalize("NFKC", t) for t in lines] == [unicodedata.normalize("NFKC", t) for t in peer]


def type3_pdf(matrix, descriptor=b""):
    # glyph space of a hundredth (or as given): widths 60 and 40 glyph units
    return page_pdf(b"BT /F1 10 Tf 100 700 Td (ab) Tj ET", extra={
        4: b"<< /Type /Font /Subtype /Type3 /FontBBox [0 -20 100 80] /FontMatrix " + matrix
        + b" /CharProcs << /a 6 0 R /b 6 0 R >> /Encoding << /Differences [97 /a /b] >>"
        b" /FirstChar 97 /LastChar 98 /Widths [60 40] /Resources << >>" + descriptor + b" >>",
        6: stream(b"60 0 d0"),
        7: b"<< /Type /FontDescriptor /FontName /T3 /Flags 4 /Descent -30 /Ascent 80 >>",
    })


@pytest.mark.parametrize("matrix, descriptor, widths, bottom", [
    (b"[0.01 0 0 0.01 0 0]", b"", (6.0, 4.0), 700 - 2.5),
    (b"[0.01 0 0 0.01 0 0]", b" /FontDescriptor 7 0 R", (6.0, 4.0), 700 - 3.0),
    (b"[0.001 0 0 0.001 0 0]", b" /FontDescriptor 7 0 R", (0.6, 0.4), 700 - 0.3),
])
def test_type3_widths_and_descent_follow_the_font_matrix(matrix, descriptor, widths, bottom):
    a, b = chars(type3_pdf(matrix, descriptor))
    assert (a.get_text(), b.get_text()) == ("a", "b")
    assert (a.x0, a.x1 - a.x0, b.x0, b.x1 - b.x0) == pytest.approx((100, widths[0], 100 + widths[0], widths[1]))
    assert a.y0 == pytest.approx(bottom)


TOUNICODE_LINES = (b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   b"/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   b"1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                   b"2 beginbfchar\n<01> <0048>\n<02> <0069>\nendbfchar\n"
                   b"1 beginbfrange\n<03> <04> [<0021> <263A>]\nendbfrange\n"
                   b"endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n")


@pytest.mark.parametrize("cmap", [TOUNICODE_LINES, TOUNICODE_LINES.replace(b"\n", b" "),
                                  TOUNICODE_LINES.replace(b"\n", b"\r")],
                         ids=["lines", "one line", "carriage returns"])
def test_tounicode_on_one_line_maps_like_lines(cmap):
    pdf = page_pdf(b"BT /F1 12 Tf 72 720 Td (\\001\\002\\003\\004) Tj ET", extra={
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 1 /LastChar 4 /Widths [500 500 500 500]"
           b" /ToUnicode 6 0 R >>",
        6: stream(cmap),
    })
    assert text_of(pdf) == "Hi!\u263a"


def unlisted_width_pdf(subtype, descriptor):
    # Widths cover code 32 only; "2X" and the space after them are shown at 20
    font = b"<< /Type /Font /Subtype /" + subtype + b" /BaseFont /Survey /FirstChar 32 /LastChar 32 /Widths [278]"
    font += (b" /FontDescriptor 6 0 R >>" if descriptor is not None else b" >>")
    extra = {4: font}
    if descriptor is not None:
        extra[6] = (b"<< /Type /FontDescriptor /FontName /Survey /Flags 32 /FontBBox [0 -200 1000 800]"
                    b" /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80" + descriptor + b" >>")
    return page_pdf(b"BT /F1 10 Tf 20 700 Td (2X Y) Tj ET", extra=extra)


def pdfminer_boxes(pdf):
    return [(c.get_text(), c.x0, c.x1, c.y0, c.y1) for c in pdfminer_layout_chars(pdf)]


@pytest.mark.parametrize("subtype, descriptor, advance", [
    (b"TrueType", None, 0.0),
    (b"TrueType", b"", 0.0),
    (b"Type1", b" /MissingWidth 500", 5.0),
    (b"MMType1", b" /MissingWidth 250.5", 2.505),
])
def test_codes_without_width_advance_by_missing_width(subtype, descriptor, advance):
    pdf = unlisted_width_pdf(subtype, descriptor)
    # glyphs of no width overlap, so the layout's order of them is no matter here
    ours = sorted((c.x0, c.x1, c.get_text(), c.y0, c.y1) for c in chars(pdf))
    assert [c[2] for c in ours] == ["2", "X", " ", "Y"]
    assert [c[0] for c in ours] == pytest.approx([20, 20 + advance, 20 + 2 * advance, 22.78 + 2 * advance])
    peer = sorted((x0, x1, t, y0, y1) for t, x0, x1, y0, y1 in pdfminer_boxes(pdf))
    if descriptor is None:  # without a descriptor the descents differ by design (-0.25 against 0)
        ours, peer = [c[:3] for c in ours], [c[:3] for c in peer]
    assert [c[2] for c in ours] == [c[2] for c in peer]
    for mine, theirs in zip(ours, peer):
        numbers = [v for v in mine if not isinstance(v, str)]
        assert numbers == pytest.approx([v for v in theirs if not isinstance(v, str)], abs=1e-6), (mine, theirs)
