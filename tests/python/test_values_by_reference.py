"""Values a file gives by reference read as the values in place, checked
against the peers: a content stream's filter chain, a font program's and a
ToUnicode map's chain, the crypt filters of an encryption dictionary, the
kinds (/Type, /Subtype) of fonts, forms and images; and the headers every
road that opens bytes accepts, as the document opener does."""
import asyncio
import base64
import io
import re
import shutil
import subprocess
import zlib

import pytest

import _vantrel as v
from layoutpdf import layout_chars, page_pdf, stream
from pdfbuild import append_objects, build_pdf
from test_font_text import NOTDEF_LOOP, type1_program

pdfminer_high_level = pytest.importorskip("pdfminer.high_level")

WORDS = b"Given by reference"
CONTENT = b"BT /F1 12 Tf 72 720 Td (" + WORDS + b") Tj ET"


def hex_of(data):
    return data.hex().encode() + b">"


def png_up_rows(data, columns):
    """`data` cut into rows of `columns` bytes, each under PNG filter type 2
    (Up), the way a writer would store it under /Predictor 12."""
    out, prev = b"", bytes(columns)
    for i in range(0, len(data), columns):
        row = data[i:i + columns].ljust(columns, b" ")
        out += b"\x02" + bytes((r - p) % 256 for r, p in zip(row, prev))
        prev = row
    return out


def pdfminer_text(pdf):
    return pdfminer_high_level.extract_text(io.BytesIO(pdf))


def pdftotext(pdf, tmp_path):
    if not shutil.which("pdftotext"):
        pytest.skip("pdftotext (poppler-utils) is not installed")
    path = tmp_path / "in.pdf"
    path.write_bytes(pdf)
    return subprocess.run(["pdftotext", "-layout", str(path), "-"], capture_output=True, check=True).stdout.decode()


def words(text):
    return " ".join(text.split())


# Content whose filter chain, or its parameters, are given by reference: the
# stream data, the entries of the content stream and the objects they name.
FLATE = zlib.compress(CONTENT)
CONTENT_CHAINS = {
    "chain by reference": (hex_of(FLATE), b" /Filter 6 0 R", {6: b"[/ASCIIHexDecode /FlateDecode]"}),
    "chain elements by reference": (hex_of(FLATE), b" /Filter [6 0 R 7 0 R]",
                                    {6: b"/ASCIIHexDecode", 7: b"/FlateDecode"}),
    "FlateDecode alone by reference": (FLATE, b" /Filter 6 0 R", {6: b"/FlateDecode"}),
    "FlateDecode in an array by reference": (FLATE, b" /Filter 6 0 R", {6: b"[7 0 R]", 7: b"/FlateDecode"}),
    "predictor parameters by reference": (zlib.compress(png_up_rows(CONTENT, 16)),
                                          b" /Filter /FlateDecode /DecodeParms 6 0 R",
                                          {6: b"<< /Predictor 7 0 R /Columns 8 0 R >>", 7: b"12", 8: b"16"}),
    "chain parameters by reference": (hex_of(zlib.compress(png_up_rows(CONTENT, 16))),
                                      b" /Filter [/AHx /Fl] /DecodeParms [null 6 0 R]",
                                      {6: b"<< /Predictor 12 /Columns 7 0 R >>", 7: b"16"}),
}


def content_pdf(data, entries, objects):
    pdf = page_pdf(b"", extra=dict(objects))
    # The content stream (object 5) with its data and entries.
    body = stream(data, entries)
    return re.sub(rb"5 0 obj\n.*?endstream", lambda m: b"5 0 obj\n" + body, pdf, count=1, flags=re.S)


def rebuilt(pdf):
    """`pdf` with its cross-reference table made anew (objects replaced in
    place shift the offsets)."""
    objects = {int(m.group(1)): m.group(2)
               for m in re.finditer(rb"(\d+) 0 obj\n(.*?)\nendobj", pdf, re.S)}
    return build_pdf(objects)


@pytest.mark.parametrize("case", sorted(CONTENT_CHAINS))
def test_content_filter_chain_given_by_reference(case, tmp_path):
    data, entries, objects = CONTENT_CHAINS[case]
    pdf = rebuilt(content_pdf(data, entries, objects))
    assert words(v.extract_text(pdf)) == WORDS.decode()
    assert words(pdfminer_text(pdf)) == WORDS.decode()
    assert words(pdftotext(pdf, tmp_path)) == WORDS.decode()


def test_content_filter_that_names_nothing_is_not_read_as_no_filter():
    # A chain whose reference names no object cannot be read: the stored bytes
    # are not text, and give none.
    pdf = rebuilt(content_pdf(hex_of(FLATE), b" /Filter 9 0 R", {}))
    assert words(v.extract_text(pdf)) == ""


def a85(data):
    return base64.a85encode(data) + b"~>"


def builtin_font_pdf(program_stream, extra=None):
    """A simple font without /Encoding whose Type 1 program maps codes 99
    and 100 to a bullet and an arrow; program_stream(program, clear_length)
    gives the program's stream data and dictionary entries."""
    clear, program = type1_program(b"/Encoding 256 array\n" + NOTDEF_LOOP
                                   + b"dup 99 /bullet put\ndup 100 /arrowright put\nreadonly def")
    data, entries = program_stream(program, len(clear))
    widths = b" ".join([b"500"] * 256)
    objects = {
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 0 /LastChar 255 /Widths ["
        + widths + b"] /FontDescriptor 6 0 R >>",
        6: b"<< /Type /FontDescriptor /FontName /Test /Flags 4 /FontBBox [0 -200 1000 800] /ItalicAngle 0"
        b" /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 7 0 R >>",
        7: stream(data, entries),
    }
    objects.update(extra or {})
    return page_pdf(b"BT /F1 12 Tf 72 720 Td (cd) Tj ET", extra=objects)


def lengths(program, clear_length):
    return b" /Length1 %d /Length2 %d /Length3 0" % (clear_length, len(program) - clear_length)


FONT_PROGRAM_CHAINS = {
    "as stored": lambda p, n: (p, lengths(p, n)),
    "FlateDecode": lambda p, n: (zlib.compress(p), lengths(p, n) + b" /Filter /FlateDecode"),
    "ASCII85 then Flate": lambda p, n: (a85(zlib.compress(p)), lengths(p, n) + b" /Filter [/ASCII85Decode /FlateDecode]"),
    "ASCII85 then Flate by reference": lambda p, n: (a85(zlib.compress(p)), lengths(p, n) + b" /Filter 8 0 R"),
    "Length1 by reference": lambda p, n: (zlib.compress(p), b" /Length1 9 0 R /Filter /FlateDecode"),
}


@pytest.mark.parametrize("case", sorted(FONT_PROGRAM_CHAINS))
def test_font_program_under_a_chain_keeps_its_builtin_encoding(case):
    clear_length = []

    def program_stream(program, n):
        clear_length.append(n)
        return FONT_PROGRAM_CHAINS[case](program, n)

    pdf = builtin_font_pdf(program_stream, {8: b"[/ASCII85Decode /FlateDecode]", 9: b"0"})
    pdf = rebuilt(pdf.replace(b"9 0 obj\n0\n", b"9 0 obj\n%d\n" % clear_length[0]))
    want = "\u2022\u2192"
    assert v.extract_text(pdf).strip() == want
    assert pdfminer_text(pdf).strip() == want


def test_tounicode_under_a_chain_given_by_reference():
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n1 begincodespacerange <00> <FF>"
            b" endcodespacerange\n2 beginbfchar <63> <0041> <64> <0042> endbfchar\nendcmap end end\n")
    pdf = page_pdf(b"BT /F1 12 Tf 72 720 Td (cd) Tj ET", extra={
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>",
        6: stream(a85(zlib.compress(cmap)), b" /Filter 7 0 R"),
        7: b"[8 0 R /FlateDecode]",
        8: b"/ASCII85Decode",
    })
    assert v.extract_text(pdf).strip() == "AB"
    assert pdfminer_text(pdf).strip() == "AB"


# The encryption dictionary's crypt filters given by reference.

def encrypted_r6():
    pikepdf = pytest.importorskip("pikepdf")
    src = io.BytesIO(page_pdf(CONTENT))
    out = io.BytesIO()
    with pikepdf.open(src) as pdf:
        pdf.save(out, encryption=pikepdf.Encryption(owner="owner", user="", R=6),
                 object_stream_mode=pikepdf.ObjectStreamMode.disable)
    return out.getvalue()


def with_crypt_filters_by_reference(data):
    """An update that writes the encryption dictionary again with /CF, its
    /StdCF, the filter's /CFM, and /R, /OE each in an object of their own."""
    trailer = data[data.rindex(b"trailer"):]
    encrypt_num = int(re.search(rb"/Encrypt (\d+) 0 R", trailer).group(1))
    size = int(re.search(rb"/Size (\d+)", trailer).group(1))
    body = re.search(rb"\n%d 0 obj\n?(.*?)endobj" % encrypt_num, data, re.S).group(1)
    cf = re.search(rb"/CF\s*<<\s*/StdCF\s*(<<.*?>>)\s*>>", body, re.S)
    std = cf.group(1)
    oe = re.search(rb"/OE\s*(<[0-9a-fA-F\s]*>|\((?:\\.|[^\\)])*\))", body, re.S)
    r = re.search(rb"/R\s+(\d+)", body)
    cfm = re.search(rb"/CFM\s*(/\w+)", std)
    n_cf, n_std, n_cfm, n_r, n_oe = range(size, size + 5)
    new_body = body.replace(cf.group(0), b"/CF %d 0 R" % n_cf)
    new_body = new_body.replace(oe.group(0), b"/OE %d 0 R" % n_oe).replace(r.group(0), b"/R %d 0 R" % n_r)
    objects = {
        encrypt_num: new_body.strip(),
        n_cf: b"<< /StdCF %d 0 R >>" % n_std,
        n_std: std.replace(cfm.group(0), b"/CFM %d 0 R" % n_cfm),
        n_cfm: cfm.group(1),
        n_r: r.group(1),
        n_oe: oe.group(1),
    }
    out, xref_at = append_objects(data, objects)
    prev = int(re.search(rb"startxref\s+(\d+)", trailer).group(1))
    root = re.search(rb"/Root \d+ 0 R", trailer).group(0)
    ids = re.search(rb"/ID\s*\[.*?\]", trailer, re.S).group(0)
    out += (b"trailer\n<< /Size %d %s /Encrypt %d 0 R %s /Prev %d >>\nstartxref\n%d\n%%%%EOF\n"
            % (size + 5, root, encrypt_num, ids, prev, xref_at))
    return bytes(out)


def test_crypt_filters_given_by_reference(tmp_path):
    plain = encrypted_r6()
    moved = with_crypt_filters_by_reference(plain)
    assert b"/CF %d 0 R" % int(re.search(rb"/Size (\d+)", plain[plain.rindex(b"trailer"):]).group(1)) in moved
    assert words(v.extract_text(plain)) == WORDS.decode()
    assert words(v.extract_text(moved)) == WORDS.decode()
    assert words(pdftotext(moved, tmp_path)) == WORDS.decode()


# Headers: every road opens the bytes the document opener opens, and refuses
# the others with the opener's error.

BANNER = b"Converted by a tool that writes its banner first\n" * 5


def headed(variant):
    pdf = page_pdf(CONTENT)
    if variant == "plain":
        return pdf
    if variant == "banner first":
        return BANNER + pdf
    if variant == "binary comment, no %PDF-":
        return b"%\xe2\xe3\xcf\xd3\n" + pdf[pdf.index(b"\n") + 1:]
    return b"not a PDF file at all"


def road_results(data, tmp_path):
    path = tmp_path / "in.pdf"
    path.write_bytes(data)

    def texts(pages):
        return [words("".join(o.get_text() for o in p if hasattr(o, "get_text"))) for p in pages]

    async def drain(s):
        return [p async for p in s]

    roads = {
        "PDFDocument": lambda: len(v.PDFDocument(data).page_mediaboxes()),
        "extract_text": lambda: words(v.extract_text(data)),
        "extract_text_from_path": lambda: words(v.extract_text_from_path(str(path))),
        "extract_pages": lambda: texts(v.extract_pages(data)),
        "extract_pages_from_path": lambda: texts(v.extract_pages_from_path(str(path))),
        "extract_pages_with_images": lambda: texts(v.extract_pages_with_images(data, str(tmp_path / "i1"))),
        "extract_pages_with_images_from_path":
            lambda: texts(v.extract_pages_with_images_from_path(str(path), str(tmp_path / "i2"))),
        "extract_pages_async": lambda: texts(asyncio.run(drain(v.extract_pages_async(data)))),
        "process_pages": lambda: texts(v.process_pages(v.PDFDocument(data))),
    }
    out = {}
    for name, road in roads.items():
        try:
            out[name] = ("ok", road())
        except ValueError as exc:
            out[name] = ("error", str(exc))
    return out


@pytest.mark.parametrize("variant", ["banner first", "binary comment, no %PDF-", "refused"])
def test_every_road_accepts_the_headers_the_document_accepts(variant, tmp_path):
    data = headed(variant)
    got = road_results(data, tmp_path)
    if variant == "refused":
        opener = got["PDFDocument"]
        assert opener[0] == "error"
        assert {name: r for name, r in got.items()} == {name: opener for name in got}
        return
    (tmp_path / "plain").mkdir()
    want = road_results(headed("plain"), tmp_path / "plain")
    assert got == want
    assert want["extract_text"] == ("ok", WORDS.decode())
    # So does poppler; pdfminer.six too when "%PDF-" is there, however late.
    assert words(pdftotext(data, tmp_path)) == WORDS.decode()
    if b"%PDF-" in data:
        assert words(pdfminer_text(data)) == WORDS.decode()


# Images: their filter chain, parameters, size and palette given by
# reference export the same files as given in place.

def image_pdf(image_entries, extra):
    pixels = bytes(i % 4 for i in range(8 * 4))  # 8 x 4 palette indices
    data = hex_of(zlib.compress(pixels))
    objects = {7: stream(data, b" /Type /XObject /Subtype /Image " + image_entries)}
    objects.update(extra)
    return page_pdf(b"q 80 0 0 40 72 600 cm /Im0 Do Q", resources_extra=b" /XObject << /Im0 7 0 R >>",
                    extra=objects)


PALETTE = stream(bytes(range(12)))
IMAGE_IN_PLACE = image_pdf(b"/Width 8 /Height 4 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 3 8 0 R]"
                           b" /Filter [/ASCIIHexDecode /FlateDecode]", {8: PALETTE})
IMAGES_BY_REFERENCE = {
    "the chain": image_pdf(b"/Width 8 /Height 4 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 3 8 0 R]"
                           b" /Filter 9 0 R", {8: PALETTE, 9: b"[/ASCIIHexDecode 10 0 R]", 10: b"/FlateDecode"}),
    "size and colour space": image_pdf(b"/Width 9 0 R /Height 10 0 R /BitsPerComponent 11 0 R /ColorSpace 12 0 R"
                                       b" /Filter [/ASCIIHexDecode /FlateDecode]",
                                       {8: PALETTE, 9: b"8", 10: b"4", 11: b"8", 12: b"[/Indexed 13 0 R 14 0 R 8 0 R]",
                                        13: b"/DeviceRGB", 14: b"3"}),
    "palette chain": image_pdf(b"/Width 8 /Height 4 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 3 8 0 R]"
                               b" /Filter [/ASCIIHexDecode /FlateDecode]",
                               {8: stream(hex_of(zlib.compress(bytes(range(12)))), b" /Filter 9 0 R"),
                                9: b"[/AHx /Fl]"}),
}


def exported(pdf, outdir):
    pages = v.extract_pages_with_images(pdf, str(outdir))
    images = [o for p in pages for f in p for o in f if type(o).__name__ == "LTImage"]
    return ([(i.srcsize, i.bits, i.colorspace) for i in images],
            {f.name: f.read_bytes() for f in sorted(outdir.iterdir())})


@pytest.mark.parametrize("case", sorted(IMAGES_BY_REFERENCE))
def test_image_entries_given_by_reference_export_as_in_place(case, tmp_path):
    want = exported(rebuilt(IMAGE_IN_PLACE), tmp_path / "in_place")
    assert want[0] == [((8, 4), 8, ["Indexed", "DeviceRGB"])]
    assert [name[-4:] for name in want[1]] == [".bmp"]
    assert exported(rebuilt(IMAGES_BY_REFERENCE[case]), tmp_path / "by_reference") == want


# The kinds of things, /Type and /Subtype, given by reference: a font is
# built as the kind it names, and an embedded CMap that maps nothing is
# read by its name, as when given in place.

TWO_BYTE_TOUNICODE = stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            b"1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                            b"1 beginbfrange <0020> <007e> <0020> endbfrange\nendcmap end end\n")


def type0_pdf(font_entries, shown, extra):
    objects = {
        4: b"<< /Type /Font /BaseFont /Test /DescendantFonts [6 0 R] /ToUnicode 7 0 R " + font_entries + b" >>",
        6: b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo << /Registry (Adobe)"
           b" /Ordering (Identity) /Supplement 0 >> /DW 500 /FontDescriptor 8 0 R >>",
        7: TWO_BYTE_TOUNICODE,
        8: b"<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0"
           b" /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >>",
    }
    objects.update(extra)
    return page_pdf(b"BT /F1 12 Tf 72 720 Td (" + shown + b") Tj ET", extra=objects)


HELLO_CODES = b"\\000H\\000e\\000l\\000l\\000o"
EMPTY_CMAP = stream(b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                    b"1 begincodespacerange <0000> <FFFF> endcodespacerange\nendcmap end end\n", b" /CMapName 11 0 R")
KINDS_BY_REFERENCE = {
    # Built as a simple font, the codes came out one byte each: "\x00H\x00e..."
    "a Type0 font's /Subtype": (b"/Subtype 9 0 R /Encoding /Identity-H", {9: b"/Type0"}),
    "/Type and /Subtype": (b"/Type 9 0 R /Subtype 10 0 R /Encoding /Identity-H",
                           {9: b"/Font", 10: b"/Type0", 6: b"<< /Type 11 0 R /Subtype 12 0 R /BaseFont /Test"
                            b" /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 500"
                            b" /FontDescriptor 8 0 R >>", 11: b"/Font", 12: b"/CIDFontType2"}),
    # An embedded CMap that maps nothing is read by its /CMapName (which
    # pdftotext does not do: it shows "H e l l o" also for the name in place).
    "an embedded CMap's /CMapName": (b"/Subtype /Type0 /Encoding 10 0 R", {10: EMPTY_CMAP, 11: b"/Identity-H"}),
}


def names_in_place(pdf, names):
    """`pdf` with each reference to an object of `names` written as the name."""
    for number, name in names.items():
        pdf = pdf.replace(b" %d 0 R" % number, b" " + name)
    return rebuilt(pdf)


@pytest.mark.parametrize("case", sorted(KINDS_BY_REFERENCE))
def test_font_kinds_given_by_reference(case, tmp_path):
    entries, extra = KINDS_BY_REFERENCE[case]
    pdf = type0_pdf(entries, HELLO_CODES, extra)
    in_place = names_in_place(pdf, {n: body for n, body in extra.items() if body.startswith(b"/")})
    for given in (pdf, in_place):
        assert v.extract_text(given).strip() == "Hello"
        assert [c.get_text() for c in layout_chars(given)] == list("Hello")
    if "CMapName" not in case:
        assert words(pdftotext(pdf, tmp_path)) == "Hello"


def test_form_and_image_kinds_given_by_reference(tmp_path):
    # A form and an image whose /Subtype (and /Type) are references run
    # and export as when given in place.
    def pdf(kind_of):
        form = stream(b"BT /F1 12 Tf 0 0 Td (In the form) Tj ET",
                      b" /Type " + kind_of(b"/XObject", 20) + b" /Subtype " + kind_of(b"/Form", 21)
                      + b" /BBox [0 0 200 50] /Resources << /Font << /F1 4 0 R >> >>")
        image = stream(bytes(range(12)), b" /Type " + kind_of(b"/XObject", 22) + b" /Subtype "
                       + kind_of(b"/Image", 23) + b" /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB")
        objects = {7: form, 8: image}
        objects.update({n: body for n, body in kinds.items()})
        return page_pdf(b"q 1 0 0 1 72 600 cm /Fm0 Do Q q 20 0 0 20 72 500 cm /Im0 Do Q",
                        resources_extra=b" /XObject << /Fm0 7 0 R /Im0 8 0 R >>", extra=objects)

    kinds = {}

    def by_reference(value, number):
        kinds[number] = value
        return b"%d 0 R" % number

    in_place = pdf(lambda value, number: value)
    given = pdf(by_reference)
    assert words(v.extract_text(given)) == "In the form"
    assert exported(given, tmp_path / "given") == exported(in_place, tmp_path / "in_place")
