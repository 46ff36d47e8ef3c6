"""Images of extract_pages_with_images checked pixel by pixel: against
poppler's pdfimages where it writes the image's colours, and against the
image's own samples (read with pdfminer.six, drawn with Pillow) where it
converts them (calibrated spaces), cannot read them (an ICC stream without
/N) or does not expand them (1-bit palettes). The fixtures come from
tools/gen_image_fixtures.py."""
import io
import shutil
import subprocess
import zlib
from pathlib import Path

import pytest
from PIL import Image

import _vantrel as v

DATA = Path(__file__).parent / "data" / "images"

# Per image, in drawing order: the file the export writes and how its pixels
# are checked. "peer": equal to pdfimages; "samples": the decoded samples as
# grey or RGB pixels; "palette": the indices through the lookup table (and,
# except for 1 bit, also equal to pdfimages); "table": the indices through
# the lookup table only (pdfimages converts calibrated colours and skips an
# ICC space without /N); "stored": the stream's bytes as they are;
# "indices": the decoded indices as they are.
CASES = {
    "colorspaces.pdf": [
        ("IccRgb_1.bmp", "peer"),
        ("IccAlternateGray_2.bmp", "samples"),
        ("CalRgb_3.bmp", "samples"),
        ("CalGray_4.bmp", "samples"),
        ("IndirectRgb_5.bmp", "peer"),
        ("IndirectIcc_6.bmp", "peer"),
    ],
    "fax.pdf": [
        ("G4White1_1.bmp", "peer"),
        ("G4Black1_2.bmp", "peer"),
        ("G4Aligned_3.bmp", "peer"),
        ("G3_4.bin", "stored"),
    ],
    "indexed.pdf": [
        ("IxRgb1_1.bmp", "palette"),
        ("IxRgb2_2.bmp", "palette"),
        ("IxRgb4_3.bmp", "palette"),
        ("IxRgb8_4.bmp", "palette"),
        ("IxGray1_5.bmp", "palette"),
        ("IxGray2_6.bmp", "palette"),
        ("IxGray4_7.bmp", "palette"),
        ("IxGray8_8.bmp", "palette"),
        ("IxCalRgb_9.bmp", "table"),
    ],
    "palettes.pdf": [
        ("IxIccRgb_1.bmp", "palette"),
        ("IxIccGray_2.bmp", "palette"),
        ("IxIccAltRgb_3.bmp", "table"),
        ("IxIccAltGray_4.bmp", "table"),
        ("IxCalGray_5.bmp", "table"),
        ("IxLab_6.bin", "indices"),
        ("IxCmyk_7.bin", "indices"),
        ("IxIccCmyk_8.bin", "indices"),
        ("IxSeparation_9.bin", "indices"),
    ],
}


def image_streams(path):
    """The page's image XObjects in drawing order, as pdfminer.six reads them."""
    from pdfminer.pdfdocument import PDFDocument
    from pdfminer.pdfpage import PDFPage
    from pdfminer.pdfparser import PDFParser
    from pdfminer.pdftypes import resolve1

    doc = PDFDocument(PDFParser(io.BytesIO(path.read_bytes())))
    page = next(PDFPage.create_pages(doc))
    xobjects = resolve1(page.resources["XObject"])
    return [(name, resolve1(ref)) for name, ref in xobjects.items()]


def resolved(obj):
    from pdfminer.pdftypes import resolve1

    obj = resolve1(obj)
    return [resolve1(o) for o in obj] if isinstance(obj, list) else obj


def palette_channels(base):
    """Components of a palette entry over a grey or RGB base."""
    from pdfminer.psparser import PSLiteral

    if isinstance(base, PSLiteral):
        return {"DeviceRGB": 3, "DeviceGray": 1}[base.name]
    family = base[0].name
    if family == "ICCBased":
        profile = base[1]
        return profile["N"] if "N" in profile else {"DeviceRGB": 3, "DeviceGray": 1}[profile["Alternate"].name]
    return {"CalRGB": 3, "CalGray": 1}[family]


def expected_from_samples(stream):
    w, h, bits = stream["Width"], stream["Height"], stream["BitsPerComponent"]
    cs = resolved(stream["ColorSpace"])
    family = cs[0].name if isinstance(cs, list) else cs.name
    data = stream.get_data()
    if family == "Indexed":
        base, hival, lookup = cs[1], cs[2], cs[3]
        if not isinstance(lookup, bytes):
            lookup = lookup.get_data()
        comps = palette_channels(resolved(base))
        rowbytes = (w * bits + 7) // 8
        indices = []
        for y in range(h):
            row = data[y * rowbytes:(y + 1) * rowbytes]
            for x in range(w):
                bit = x * bits
                indices.append(min(hival, row[bit // 8] >> (8 - bits - bit % 8) & ((1 << bits) - 1)))
        palette = lookup[: (hival + 1) * comps]
        if comps == 1:
            palette = bytes(g for g in palette for _ in range(3))
        im = Image.frombytes("P", (w, h), bytes(indices))
        im.putpalette(palette)
        return im.convert("RGB" if comps == 3 else "L")
    return Image.frombytes("RGB" if len(data) == 3 * w * h else "L", (w, h), data)


def pixels(im):
    return im.size, im.convert("RGB").tobytes()


@pytest.fixture(scope="module")
def exports(tmp_path_factory):
    out = {}
    for name in CASES:
        d = tmp_path_factory.mktemp(name.split(".")[0])
        v.extract_pages_with_images((DATA / name).read_bytes(), str(d / "ours"))
        out[name] = d
    return out


def peer_images(pdf, d):
    """pdfimages' PNG of each image, by the image's object number."""
    subprocess.run(["pdfimages", "-png", str(pdf), str(d / "peer")], check=True, capture_output=True)
    listing = subprocess.run(["pdfimages", "-list", str(pdf)], check=True, capture_output=True, text=True)
    files = {}
    for line in listing.stdout.splitlines()[2:]:
        f = line.split()
        files[int(f[10])] = d / f"peer-{int(f[1]):03d}.png"
    return files


@pytest.mark.parametrize("pdf", sorted(CASES))
def test_exported_images_match_their_pixels(pdf, exports):
    d = exports[pdf]
    written = sorted((d / "ours").iterdir(), key=lambda f: int(f.stem.rsplit("_", 1)[1]))
    assert [f.name for f in written] == [name for name, _ in CASES[pdf]]
    streams = image_streams(DATA / pdf)
    peer = peer_images(DATA / pdf, d) if shutil.which("pdfimages") else None
    for (name, check), (_, stream), f in zip(CASES[pdf], streams, written):
        if check == "stored":
            assert f.read_bytes() == stream.get_rawdata(), name
            continue
        if check == "indices":
            assert f.read_bytes() == zlib.decompress(stream.get_rawdata()), name
            continue
        ours = pixels(Image.open(f))
        if check in ("samples", "palette", "table"):
            assert ours == pixels(expected_from_samples(stream)), name
        bits = stream["BitsPerComponent"]
        if peer is not None and (check == "peer" or (check == "palette" and bits > 1)):
            assert ours == pixels(Image.open(peer[stream.objid])), name


def test_fax_polarity_follows_black_is_1(exports):
    # The same code under both settings gives inverse bitmaps, and the
    # default one shows the source page's black pixels as black.
    d = exports["fax.pdf"] / "ours"
    white1 = Image.open(d / "G4White1_1.bmp").convert("L")
    black1 = Image.open(d / "G4Black1_2.bmp").convert("L")
    assert bytes(255 - p for p in white1.tobytes()) == black1.tobytes()
    source = Path(__file__).parents[1] / "core" / "codec" / "fixtures" / "g4_page.pbm"
    assert white1.tobytes() == Image.open(source).convert("L").tobytes()


def test_image_writer_follows_references_of_document_streams(tmp_path):
    # A stream read from a document sizes its samples through that document
    # (colour space by reference, ICC /N by reference), whatever names the
    # caller passes.
    doc = v.PDFDocument((DATA / "colorspaces.pdf").read_bytes())
    w = v.ImageWriter(str(tmp_path))
    assert [w.export_image("Im", doc.getobj(objid), (13, 7), 8, []) for objid in (104, 105)] == [
        "Im_1.bmp", "Im_2.bmp"]


def test_failed_exports_leave_a_warning_and_the_page(tmp_path):
    import sys

    sys.path.insert(0, str(Path(__file__).parent))
    from pdfbuild import build_pdf

    good = zlib.compress(bytes(range(12)))
    content = b"q 10 0 0 10 0 0 cm /Bad Do Q q 10 0 0 10 20 0 cm /Good Do Q"
    image = b"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace %s" \
            b" /Filter /FlateDecode /Length %d >>\nstream\n%s\nendstream"
    pdf = build_pdf({
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R"
           b" /Resources << /XObject << /Bad 5 0 R /Good 6 0 R >> >> >>",
        4: b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        5: image % (b"/DeviceRGB", 9, b"not flate"),
        6: image % (b"[/ICCBased 7 0 R]", len(good), good),
        7: b"<< /N 3 /Length 0 >>\nstream\n\nendstream",
    })
    with pytest.warns(RuntimeWarning, match=r"^1 image\(s\) could not be exported; the first: Bad: FlateDecode error"):
        pages = v.extract_pages_with_images(pdf, str(tmp_path))
    assert [f.name for f in tmp_path.iterdir()] == ["Good_1.bmp"]
    assert Image.open(tmp_path / "Good_1.bmp").convert("RGB").tobytes() == bytes(range(12))
    assert len(list(pages[0])) == 2  # both figures are recorded
