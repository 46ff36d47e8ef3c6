"""Opening files whose cross-reference data are slightly off, pages without
a readable media box, and files without a catalog, each checked against
pdftotext or pdfminer.six (on the file itself or on its intact twin)."""
import asyncio
import io
import re
import shutil
import subprocess
import zlib

import pytest

import _vantrel as v
import pdfbuild  # also puts the tools' PDF writer on the path
from pdfwriter import classic_pdf

pdfminer_high_level = pytest.importorskip("pdfminer.high_level")
pdfminer_pdfpage = pytest.importorskip("pdfminer.pdfpage")

FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def stream(data, extra=b""):
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def show(text):
    return stream(b"BT /F1 12 Tf 72 700 Td (" + text + b") Tj ET")


def one_page(text=b"Hello", pages_box=b" /MediaBox [0 0 612 792]", page_box=b""):
    return {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1" + pages_box + b" >>",
        3: b"<< /Type /Page /Parent 2 0 R" + page_box + b" /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        4: show(text),
        5: FONT,
    }


def two_pages(second_box=b" /MediaBox [0 0 300 400]"):
    return {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        3: b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 7 0 R >> >> /Contents 5 0 R >>",
        4: b"<< /Type /Page /Parent 2 0 R" + second_box + b" /Resources << /Font << /F1 7 0 R >> >> /Contents 6 0 R >>",
        5: show(b"One"),
        6: show(b"Two"),
        7: FONT,
    }


def shift_offsets(pdf, delta):
    """Every in-use entry of the classic table moved `delta` bytes."""
    return re.sub(rb"(\d{10}) 00000 n", lambda m: b"%010d 00000 n" % (int(m.group(1)) + delta), pdf)


def with_comments(objects):
    """The objects each after a comment line, the table pointing at the comment."""
    pdf = classic_pdf(objects)
    for num in sorted(objects, reverse=True):
        pdf = pdf.replace(b"\n%d 0 obj\n" % num, b"\n%% object %d\n%d 0 obj\n" % (num, num), 1)
    # The table was written for the file without comments: rewrite it.
    starts = {int(m.group(2)): m.start() + 1 for m in re.finditer(rb"\n(% object (\d+)\n)", pdf)}
    table = pdf.index(b"xref\n")
    head = pdf[:table]
    out = bytearray(head)
    size = max(objects) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        out += b"%010d 00000 n \n" % starts[num]
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, table)
    return bytes(out)


def update(base, objects, prev, size):
    """An incremental update of `base` adding `objects`, its /Prev `prev`."""
    out, table = pdfbuild.append_objects(base, objects, free_head=True)
    out += b"trailer\n<< /Size %d /Root 1 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (size, prev, table)
    return bytes(out)


def startxref(pdf):
    return int(pdf.rsplit(b"startxref\n", 1)[1].split(b"\n")[0])


def prev_into_padding(prev_back):
    """An update whose /Prev lands `prev_back` bytes before the older table,
    in blank padding."""
    base = classic_pdf(one_page(b"Old"), extra_tail=b"\n" + b" " * 40 + b"\n")
    return update(base, {4: show(b"New")}, startxref(base) - prev_back, 6)


def xref_stream_pdf(objects, in_stream, swap=(), pad_before_xref=b"", relist=None):
    """The objects numbered in `in_stream` go into one object stream, in that
    order; the cross-reference stream gives each its index there, with the
    indices of the two numbers in `swap` exchanged. `relist` maps numbers to
    the numbers the stream's header lists in their place."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offs = {}
    for num in sorted(set(objects) - set(in_stream)):
        offs[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    head, parts, pos = [], [], 0
    for num in in_stream:
        head.append(b"%d %d" % ((relist or {}).get(num, num), pos))
        parts.append(objects[num] + b"\n")
        pos += len(parts[-1])
    header = b" ".join(head) + b"\n"
    stm = max(objects) + 1
    offs[stm] = len(out)
    packed = zlib.compress(header + b"".join(parts))
    out += (b"%d 0 obj\n" % stm + stream(packed, b" /Type /ObjStm /N %d /First %d /Filter /FlateDecode"
                                         % (len(in_stream), len(header))) + b"\nendobj\n")
    index = {num: k for k, num in enumerate(in_stream)}
    if swap:
        a, b = swap
        index[a], index[b] = index[b], index[a]
    out += pad_before_xref
    xnum, x = stm + 1, len(out)
    rows = {num: (1, o) for num, o in offs.items()}
    rows.update({num: (2, stm) for num in in_stream})
    rows[xnum] = (1, x)
    raw = bytearray()
    for num in range(xnum + 1):
        kind, f2 = rows.get(num, (0, 0))
        raw += bytes([kind]) + f2.to_bytes(4, "big") + (index[num] if kind == 2 else 0).to_bytes(2, "big")
    packed = zlib.compress(bytes(raw))
    out += (b"%d 0 obj\n" % xnum + stream(packed, b" /Type /XRef /Size %d /W [1 4 2] /Root 1 0 R /Filter /FlateDecode"
                                          % (xnum + 1)) + b"\nendobj\n")
    out += b"startxref\n%d\n%%%%EOF\n" % x
    return bytes(out)


def xref_stream_prev_into_padding():
    base = xref_stream_pdf(one_page(b"Old"), [1, 2, 3, 5], pad_before_xref=b"\n" + b" " * 30 + b"\n")
    return update(base, {4: show(b"New")}, startxref(base) - 10, 8)


def run_pdftotext(tmp_path, data):
    if not shutil.which("pdftotext"):
        pytest.skip("pdftotext not installed")
    path = tmp_path / "referee.pdf"
    path.write_bytes(data)
    return subprocess.run(["pdftotext", str(path), "-"], capture_output=True, timeout=60)


def pdftotext(tmp_path, data):
    done = run_pdftotext(tmp_path, data)
    assert done.returncode == 0, done.stderr
    return done.stdout.decode()


def pdfminer_text(data):
    return pdfminer_high_level.extract_text(io.BytesIO(data))


# ---- cross-reference data slightly off ------------------------------------

OFF_TABLES = {
    # every offset at the line break before "N 0 obj"
    "offsets a byte early": (shift_offsets(classic_pdf(one_page()), -1), classic_pdf(one_page())),
    # every offset at a comment line before the header
    "offsets at comments": (with_comments(one_page()), classic_pdf(one_page())),
    # a table whose /Prev lands in the blank padding before the older table
    "/Prev into padding": (prev_into_padding(20), prev_into_padding(0)),
    # the same before an older cross-reference stream
    "/Prev into padding before a stream": (xref_stream_prev_into_padding(), None),
}


@pytest.mark.parametrize("name", OFF_TABLES)
def test_tables_slightly_off_read_as_pdftotext_reads_them(tmp_path, name):
    damaged, intact = OFF_TABLES[name]
    text = v.extract_text(damaged)
    assert text == pdftotext(tmp_path, damaged)
    assert text.strip() in ("Hello", "New")
    if intact is not None:
        assert text == v.extract_text(intact)
    # Read from the tables, not rebuilt by the object scan.
    assert not any(v.PDFDocument(damaged).xref_fallbacks)


def test_prev_into_padding_keeps_every_section():
    doc = v.PDFDocument(prev_into_padding(20))
    assert doc.xref_fallbacks == [False, False]
    assert doc.getobj(4)  # the newer content, from the newer section
    assert v.extract_text(prev_into_padding(20)) == "New\n\n\f"


def test_an_entry_naming_another_objects_header_is_not_that_object():
    pdf = classic_pdf(one_page())
    # Object 4's entry points at object 5's header: 4 is found by the scan,
    # never read as the font.
    table = pdf.index(b"xref\n")
    lines = pdf[table:].split(b"\n")
    lines[2 + 4] = b"%010d 00000 n " % (pdf.index(b"\n5 0 obj\n") + 1)
    damaged = pdf[:table] + b"\n".join(lines)
    doc = v.PDFDocument(damaged)
    assert isinstance(doc.getobj(4), v.PDFStream)
    assert doc.getobj(5)["BaseFont"].name == b"Helvetica"
    assert v.extract_text(damaged) == v.extract_text(pdf) == "Hello\n\n\f"


# ---- object streams --------------------------------------------------------


def test_object_stream_member_found_by_its_number():
    # The cross-reference stream gives pages 3 and 4 each the other's index.
    intact = xref_stream_pdf(two_pages(b""), [1, 2, 3, 4, 7])
    swapped = xref_stream_pdf(two_pages(b""), [1, 2, 3, 4, 7], swap=(3, 4))
    assert v.extract_text(swapped) == v.extract_text(intact) == pdfminer_text(intact) == "One\n\n\fTwo\n\n\f"
    doc = v.PDFDocument(swapped)
    assert doc.getobj(3)["Contents"].objid == 5
    assert doc.getobj(4)["Contents"].objid == 6
    # The catalog swapped with the page tree node still is the catalog.
    doc = v.PDFDocument(xref_stream_pdf(two_pages(b""), [1, 2, 3, 4, 7], swap=(1, 2)))
    assert doc.catalog["Type"].name == b"Catalog"
    assert doc.getobj(2)["Type"].name == b"Pages"


def test_object_stream_member_not_listed_is_absent():
    objects = two_pages(b"")
    objects[8] = b"(eight)"
    assert v.PDFDocument(xref_stream_pdf(objects, [1, 2, 3, 4, 7, 8])).getobj(8) == b"eight"
    # The stream's header lists 9 where the table says 8 is.
    damaged = xref_stream_pdf(objects, [1, 2, 3, 4, 7, 8], relist={8: 9})
    doc = v.PDFDocument(damaged)
    with pytest.raises(ValueError, match="not found: 8"):
        doc.getobj(8)
    assert v.extract_text(damaged) == "One\n\n\fTwo\n\n\f"


# ---- page boxes ------------------------------------------------------------


def page_boxes_and_text(data):
    ours = [(p.bbox, p.pageid) for p in v.extract_pages(data)]
    theirs = [(tuple(p.mediabox)) for p in pdfminer_pdfpage.PDFPage.get_pages(io.BytesIO(data))]
    return ours, theirs


@pytest.mark.parametrize("pages_box,page_box,expected", [
    (b"", b"", (0, 0, 612, 792)),  # none anywhere
    (b" /MediaBox [0 0 595 842]", b" /MediaBox [0 0 612]", (0, 0, 612, 792)),  # unreadable own box hides the parent's
    (b" /MediaBox [6 0 R 7 0 R 8 0 R 9 0 R]", b"", (0, 0, 600, 800)),  # elements by reference
    (b"", b" /MediaBox 10 0 R", (0, 0, 600, 800)),  # an array by reference of references
])
def test_media_box_as_pdfminer_reads_it(pages_box, page_box, expected):
    objects = one_page(pages_box=pages_box, page_box=page_box)
    objects.update({6: b"0", 7: b"0", 8: b"600", 9: b"800", 10: b"[6 0 R 7 0 R 8 0 R 9 0 R]"})
    data = classic_pdf(objects)
    theirs = [tuple(p.mediabox) for p in pdfminer_pdfpage.PDFPage.get_pages(io.BytesIO(data))]
    assert theirs == [expected]
    assert v.PDFDocument(data).page_mediaboxes() == [expected]
    assert [tuple(p.mediabox) for p in v.PDFDocument(data).get_pages()] == [expected]
    assert [p.bbox for p in v.extract_pages(data)] == [expected]
    assert v.extract_text(data) == pdfminer_text(data) == "Hello\n\n\f"


def test_page_without_media_box_leaves_the_others_alone(tmp_path):
    data = classic_pdf(two_pages(b""))
    boxed = classic_pdf(two_pages())
    assert v.PDFDocument(data).page_mediaboxes() == [(0, 0, 612, 792), (0, 0, 612, 792)]
    assert v.PDFDocument(boxed).page_mediaboxes() == [(0, 0, 612, 792), (0, 0, 300, 400)]
    assert v.extract_text(data) == pdftotext(tmp_path, data) == "One\n\n\fTwo\n\n\f"
    pages = v.extract_pages(boxed)
    assert [p.bbox for p in pages] == [(0, 0, 612, 792), (0, 0, 300, 400)]


# ---- documents without a catalog -------------------------------------------


def no_root():
    objects = one_page()
    objects[1] = b"<< /Pages 2 0 R >>"
    return classic_pdf(objects, trailer=b"")


# Each with whether pdfminer.six refuses it too (pdftotext refuses all).
NO_CATALOG = {
    "no /Root": (no_root(), True),
    # pdfminer.six finds the page by its /Type and reads it at US Letter
    "/Root names a missing object": (classic_pdf(one_page(), trailer=b"/Root 9 0 R"), False),
}


def roads(data, path, out_dir):
    async def drain():
        return [p async for p in v.extract_pages_async(data)]

    return {
        "extract_text": lambda: v.extract_text(data),
        "extract_text_from_path": lambda: v.extract_text_from_path(str(path)),
        "extract_pages": lambda: v.extract_pages(data),
        "extract_pages_from_path": lambda: v.extract_pages_from_path(str(path)),
        "extract_pages_with_images": lambda: v.extract_pages_with_images(data, str(out_dir)),
        "extract_pages_with_images_from_path": lambda: v.extract_pages_with_images_from_path(str(path), str(out_dir)),
        "extract_pages_async": lambda: asyncio.run(drain()),
        "PDFDocument": lambda: v.PDFDocument(data),
        "PDFDocument.from_path": lambda: v.PDFDocument.from_path(str(path)),
    }


@pytest.mark.parametrize("name", NO_CATALOG)
def test_no_catalog_is_refused_on_every_road(tmp_path, name):
    data, pdfminer_refuses = NO_CATALOG[name]
    assert run_pdftotext(tmp_path, data).returncode != 0
    if pdfminer_refuses:
        with pytest.raises(Exception, match="Root"):
            pdfminer_text(data)
    path = tmp_path / "in.pdf"
    path.write_bytes(data)
    for road, call in roads(data, path, tmp_path / "images").items():
        with pytest.raises(ValueError, match="no catalog found") as err:
            call()
        assert "no catalog found" in str(err.value), road


def test_empty_page_tree_is_zero_pages(tmp_path):
    data = classic_pdf({1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [] /Count 0 >>"})
    assert pdfminer_text(data) == ""
    path = tmp_path / "in.pdf"
    path.write_bytes(data)
    got = {road: call() for road, call in roads(data, path, tmp_path / "images").items()}
    assert got["extract_text"] == got["extract_text_from_path"] == ""
    for road in ("extract_pages", "extract_pages_from_path", "extract_pages_with_images",
                 "extract_pages_with_images_from_path", "extract_pages_async"):
        assert list(got[road]) == [], road
    assert got["PDFDocument"].page_count() == 0
    assert got["PDFDocument"].page_mediaboxes() == []
