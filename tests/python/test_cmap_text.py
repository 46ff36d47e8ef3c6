"""Text of fonts whose character codes go through CMaps written in the ways
real files write them: a composite font whose /Encoding is an embedded CMap
stream (and the CMaps it uses), ToUnicode maps whose entries run over
several lines, overlap, or give one-byte destinations, and right-to-left
lines holding the "(cid:N)" placeholder. Each fixture is checked against
pdftotext's text where pdftotext is installed."""
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

import _vantrel as v
from layoutpdf import page_pdf, stream

HELLO = b"Hello world!"


def text_of(pdf):
    return v.extract_text(pdf).rstrip("\n\x0c")


def pdftotext(pdf):
    if shutil.which("pdftotext") is None:
        return None
    with tempfile.TemporaryDirectory() as d:
        path = Path(d) / "f.pdf"
        path.write_bytes(pdf)
        out = subprocess.run(["pdftotext", str(path), "-"], check=True, capture_output=True, text=True).stdout
    return out.rstrip("\n\x0c")


def check(pdf, want, needs_cmap=None):
    """Our text is `want`, and so is pdftotext's where it is installed with
    the predefined CMap `needs_cmap` the file names (poppler-data's)."""
    assert text_of(pdf) == want
    if needs_cmap is not None and not any(Path("/usr/share/poppler/cMap").glob("*/" + needs_cmap)):
        return
    peer = pdftotext(pdf)
    if peer is not None:
        assert peer == want


def cmap_program(name, body, usecmap=b"", codespace=b"<00> <FF>"):
    return (b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> def\n"
            b"/CMapName /" + name + b" def\n/CMapType 1 def\n" + usecmap
            + b"1 begincodespacerange\n" + codespace + b"\nendcodespacerange\n" + body
            + b"endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n")


def tounicode_program(body, *codespace):
    codespace = codespace or (b"<00> <FF>",)
    return (b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
            b"/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
            b"%d begincodespacerange\n" % len(codespace) + b"\n".join(codespace) + b"\nendcodespacerange\n" + body
            + b"endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n")


TOUNICODE_ASCII = tounicode_program(b"1 beginbfrange\n<20> <7e> <0020>\nendbfrange\n")


def type0_pdf(shown, encoding, more=None):
    """A composite font with one-byte codes through the CMap `encoding`
    (an object body or a name), CIDs read back to text by a ToUnicode map
    of CID = code."""
    objects = {
        4: b"<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding " + encoding
           + b" /DescendantFonts [6 0 R] /ToUnicode 7 0 R >>",
        6: b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe)"
           b" /Ordering (Identity) /Supplement 0 >> /DW 500 /FontDescriptor 8 0 R /CIDToGIDMap /Identity >>",
        7: stream(TOUNICODE_ASCII),
        8: b"<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0"
           b" /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>",
    }
    objects.update(more or {})
    return page_pdf(b"BT /F1 12 Tf 72 720 Td (" + shown + b") Tj ET", extra=objects)


def cmap_stream(program, dict_extra=b""):
    return stream(program, b" /Type /CMap /CMapName /Test-H /CIDSystemInfo << /Registry (Adobe) /Ordering"
                           b" (Identity) /Supplement 0 >>" + dict_extra)


ASCII_RANGE = b"1 begincidrange\n<20> <7e> 32\nendcidrange\n"


def test_embedded_cmap_stream():
    check(type0_pdf(HELLO, b"9 0 R", {9: cmap_stream(cmap_program(b"Test-H", ASCII_RANGE))}), "Hello world!")


def test_embedded_cmap_stream_with_entries_over_lines():
    body = b"1 begincidrange\n<20>\n<7e>\n32\nendcidrange\n"
    check(type0_pdf(HELLO, b"9 0 R", {9: cmap_stream(cmap_program(b"Test-H", body))}), "Hello world!")


def test_embedded_cmap_later_cidchar_over_a_range():
    # "!" now names CID 63; the ToUnicode map has no entry for its code, so
    # the CID is looked up instead, and reads as "?"
    body = ASCII_RANGE + b"1 begincidchar\n<21> 63\nendcidchar\n"
    tounicode = tounicode_program(b"2 beginbfrange\n<20> <20> <0020>\n<22> <7e> <0022>\nendbfrange\n")
    more = {9: cmap_stream(cmap_program(b"Test-H", body)), 7: stream(tounicode)}
    assert text_of(type0_pdf(HELLO, b"9 0 R", more)) == "Hello world?"


# ToUnicode maps character codes, which these CMaps give other numbers as CIDs.
@pytest.mark.parametrize("shown, encoding, cmap, tounicode, want", [
    # one-byte codes A-C are CIDs 1-3
    (b"ABC", b"9 0 R", cmap_program(b"Test-H", b"1 begincidrange\n<41> <43> 1\nendcidrange\n", codespace=b"<20> <7e>"),
     tounicode_program(b"1 beginbfrange\n<41> <43> <0041>\nendbfrange\n", b"<20> <7e>"), "ABC"),
    # two-byte codes AA-AC are CIDs 900-902
    (b"AAABAC", b"9 0 R",
     cmap_program(b"Test-H", b"1 begincidrange\n<4141> <4143> 900\nendcidrange\n", codespace=b"<0000> <ffff>"),
     tounicode_program(b"1 beginbfrange\n<4141> <4143> <0041>\nendbfrange\n", b"<0000> <ffff>"), "ABC"),
    # two codes naming one CID keep their own texts
    (b"AaA", b"9 0 R", cmap_program(b"Test-H", b"2 begincidchar\n<41> 1\n<61> 1\nendcidchar\n"),
     tounicode_program(b"2 beginbfchar\n<41> <0041>\n<61> <0061>\nendbfchar\n"), "AaA"),
    # a predefined Shift-JIS CMap: "A" is CID 34, the hiragana a-i-u CIDs 843, 845, 847
    (b"A\\202\\240\\202\\242\\202\\244", b"/90ms-RKSJ-H", None,
     tounicode_program(b"1 beginbfchar\n<41> <0041>\nendbfchar\n1 beginbfrange\n<82a0> <82a4> [<3042> <3043> <3044>"
                       b" <3045> <3046>]\nendbfrange\n", b"<00> <80>", b"<8140> <9ffc>"), "A\u3042\u3044\u3046"),
])
def test_tounicode_is_looked_up_by_code(shown, encoding, cmap, tounicode, want):
    more = {7: stream(tounicode)}
    if cmap is not None:
        more[9] = cmap_stream(cmap)
    else:  # the predefined CMap's own collection
        more[6] = (b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe)"
                   b" /Ordering (Japan1) /Supplement 2 >> /DW 500 /FontDescriptor 8 0 R >>")
    check(type0_pdf(shown, encoding, more), want, None if cmap is not None else encoding[1:].decode())


@pytest.mark.parametrize("how", ["dictionary", "program"])
def test_embedded_cmap_uses_another_stream_or_a_name(how):
    # the font's own CMap maps the capitals and "!"; the CMap it uses maps the rest
    own = b"2 begincidrange\n<41> <5a> 65\n<21> <21> 33\nendcidrange\n"
    if how == "dictionary":
        base = cmap_stream(cmap_program(b"Base-H", b"1 begincidrange\n<20> <7e> 32\nendcidrange\n"
                                        b"1 begincidchar\n<48> 74\nendcidchar\n"))
        more = {9: cmap_stream(cmap_program(b"Test-H", own), b" /UseCMap 10 0 R"), 10: base}
    else:
        # "Identity" would give two-byte codes; OneByteIdentityH gives CID = code
        more = {9: cmap_stream(cmap_program(b"Test-H", own, b"/OneByteIdentityH usecmap\n"))}
    # pdftotext reads no usecmap of a name it does not know
    assert text_of(type0_pdf(HELLO, b"9 0 R", more)) == "Hello world!"
    if how == "dictionary":
        check(type0_pdf(HELLO, b"9 0 R", more), "Hello world!")


def test_embedded_cmap_chain_that_uses_itself_ends():
    # each stream uses the other: read once each, then the chain stops
    more = {9: cmap_stream(cmap_program(b"Test-H", b"1 begincidrange\n<41> <5a> 65\nendcidrange\n"), b" /UseCMap 10 0 R"),
            10: cmap_stream(cmap_program(b"Base-H", b"1 begincidrange\n<20> <7e> 32\nendcidrange\n"),
                            b" /UseCMap 9 0 R")}
    assert text_of(type0_pdf(HELLO, b"9 0 R", more)) == "Hello world!"


def test_embedded_cmap_mapping_nothing_falls_back_to_its_name():
    # no entries: the stream's /CMapName is read as a predefined name
    more = {9: stream(cmap_program(b"Identity-H", b""), b" /Type /CMap /CMapName /Identity-H")}
    assert text_of(type0_pdf(b"\\000H\\000i", b"9 0 R", more)) == "Hi"


def simple_pdf(tounicode, shown):
    return page_pdf(b"BT /F1 12 Tf 72 720 Td (" + shown + b") Tj ET", extra={
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 0 /LastChar 255 /Widths ["
           + b" ".join([b"500"] * 256) + b"] /ToUnicode 6 0 R >>",
        6: stream(b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                  b"/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                  b"1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" + tounicode
                  + b"endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n"),
    })


def test_tounicode_destination_array_over_lines():
    # codes 1.. spell "Please be sure to pay on time", the array written
    # a few destinations a line
    want = "Please be sure to pay on time"
    letters = sorted(set(want))
    dests = [b"<%04X>" % ord(c) for c in letters]
    lines = b"\n".join(b" ".join(dests[i:i + 4]) for i in range(0, len(dests), 4))
    cmap = b"1 beginbfrange\n<01> <%02X> [" % len(letters) + lines + b"]\nendbfrange\n"
    shown = b"".join(b"\\%03o" % (letters.index(c) + 1) for c in want)
    check(simple_pdf(cmap, shown), want)


def test_tounicode_later_overlapping_range_wins():
    # the Thai map of a real file: U+0E40 for code 0x130, from the later range
    pdf = type0_pdf(b"\\001\\060\\001\\031\\001\\061", b"/Identity-H", {
        7: stream(b"/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                  b"/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                  b"1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                  b"2 beginbfrange\n<00ff> <01ff> <0e0b>\n<0130> <0130> <0e40>\nendbfrange\nendcmap\n"
                  b"CMapName currentdict /CMap defineresource pop\nend\nend\n"),
    })
    check(pdf, "\u0e40\u0e25\u0e3d")


def test_tounicode_one_byte_destination():
    check(simple_pdf(b"1 beginbfrange\n<00> <7f> <00>\nendbfrange\n", HELLO), "Hello world!")


def test_placeholder_stays_whole_in_right_to_left_line():
    # Hebrew letters from the ToUnicode map, code 1 with no text anywhere
    cmap = b"1 beginbfrange\n<61> <64> <05D0>\nendbfrange\n"
    pdf = simple_pdf(cmap, b"ab\\001cd")
    assert text_of(pdf) == "\u05d3\u05d2(cid:1)\u05d1\u05d0"
    peer = pdftotext(pdf)
    if peer is not None:  # the same letters in the same order around the glyph without text
        assert [c for c in peer if "\u05d0" <= c <= "\u05ea"] == ["\u05d3", "\u05d2", "\u05d1", "\u05d0"]


@pytest.mark.parametrize("entry", [b"<41> (abc", b"<41> <00"])
def test_tounicode_entry_cut_by_the_end_maps_nothing(entry):
    # the stream ends inside the destination: "A" keeps the font's own text
    tounicode = b"2 beginbfchar\n<42> <0062>\n" + entry
    pdf = page_pdf(b"BT /F1 12 Tf 72 720 Td (AB) Tj ET", extra={
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding /ToUnicode 6 0 R >>",
        6: stream(tounicode),
    })
    check(pdf, "Ab")
