"""PDFPage and the page members of PDFDocument."""
import gc

import pytest

import _vantrel as v
from pdfbuild import build_pdf, pages_pdf

pdftypes = pytest.importorskip("pdfminer.pdftypes")


def test_pages_in_order_by_walk_and_by_index():
    doc = v.PDFDocument(pages_pdf(3))
    pages = doc.get_pages()
    assert [p.pageid for p in pages] == [3, 4, 5]
    assert [doc.get_page(i).pageid for i in range(3)] == [3, 4, 5]
    assert doc.page_count() == 3
    assert doc.page_mediaboxes() == [(0.0, 0.0, 612.0, 792.0)] * 3
    with pytest.raises(ValueError, match="^Failed to get page 3: "):
        doc.get_page(3)
    with pytest.raises(OverflowError):
        doc.get_page(-1)
    with pytest.raises(TypeError):
        v.PDFPage()


def test_plain_attributes_and_repr():
    doc = v.PDFDocument(
        pages_pdf(
            3,
            page_extra={
                0: b"/CropBox [10 10 600 700] /Rotate -90",
                1: b"/MediaBox [0 0 10000000000000000 0.5] /ArtBox [0 0 0.00001 3]",
            },
        )
    )
    p0, p1, p2 = doc.get_pages()
    assert repr(p2) == "PDFPage(pageid=5, mediabox=Some((0.0, 0.0, 612.0, 792.0)), rotate=0)"
    assert p0.cropbox == (10.0, 10.0, 600.0, 700.0) and p0.rotate == 270
    assert p2.cropbox == p2.mediabox  # the core gives every page a crop box
    assert p2.bleedbox is None and p2.trimbox is None and p2.artbox is None
    assert p2.label is None
    assert repr(p1) == "PDFPage(pageid=4, mediabox=Some((0.0, 0.0, 1e16, 0.5)), rotate=0)"
    assert p1.artbox == (0.0, 0.0, 1e-05, 3.0)


def test_page_without_a_media_box():
    data = build_pdf(
        {
            1: b"<< /Type /Catalog /Pages 2 0 R >>",
            2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
            3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>",
            4: b"<< /Type /Page /Parent 2 0 R >>",
        }
    )
    # US Letter for the page without one, as pdfminer.six gives it; the
    # other page keeps its own.
    doc = v.PDFDocument(data)
    assert [p.mediabox for p in doc.get_pages()] == [(0, 0, 10, 10), (0, 0, 612, 792)]
    assert doc.page_mediaboxes() == [(0, 0, 10, 10), (0, 0, 612, 792)]
    assert doc.get_page(1).cropbox == (0, 0, 612, 792)


def test_attrs_resources_and_annots():
    doc = v.PDFDocument(
        pages_pdf(
            2,
            page_extra={
                0: b"/Resources << /Font << /F1 20 0 R >> >> /Annots 30 0 R /Extra 20 0 R",
                1: b"/Annots << /Not /AnArray >>",
            },
            extra={
                20: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                30: b"[31 0 R 99 0 R]",
                31: b"<< /Subtype /Link /Rect [0 0 1 1] >>",
            },
        )
    )
    p0, p1 = doc.get_pages()
    attrs = p0.attrs
    assert p0.attrs is attrs
    assert attrs["Extra"] == {"Type": "Font", "Subtype": "Type1", "BaseFont": "Helvetica"}
    font_ref = p0.resources["Font"]["F1"]
    assert isinstance(font_ref, pdftypes.PDFObjRef) and font_ref.doc is doc
    assert p0.resources is p0.resources
    assert p0.annots == [{"Subtype": "Link", "Rect": [0, 0, 1, 1]}]
    assert p1.annots == []
    assert p1.resources == {}


def test_attrs_expand_a_cycle_once():
    # The page's /Parent leads back to the page through /Kids: the page
    # itself was not reached through a reference, so it appears once more.
    doc = v.PDFDocument(pages_pdf(1))
    (kid,) = doc.get_page(0).attrs["Parent"]["Kids"]
    assert kid["Type"] == "Page" and kid["Parent"] is None


def test_labels():
    doc = v.PDFDocument(
        pages_pdf(
            4,
            catalog_extra=b" /PageLabels << /Nums [0 << /S /r >> 2 << /S /D /P (A-) >>] >>",
        )
    )
    assert doc.get_page_labels() == ["i", "ii", "A-1", "A-2"]
    assert [p.label for p in doc.get_pages()] == ["i", "ii", "A-1", "A-2"]
    assert doc.get_page(2).label == "A-1"
    with pytest.raises(ValueError, match="^Failed to get page labels: document has no page labels$"):
        v.PDFDocument(pages_pdf(1)).get_page_labels()


def test_pages_outlive_their_document_and_cycles_are_collected():
    doc = v.PDFDocument(pages_pdf(2, page_extra={0: b"/Resources << /X 4 0 R >>"}))
    page = doc.get_page(0)
    res = page.resources  # holds a reference object that carries the document
    res["loop"] = page
    del doc, res
    gc.collect()
    assert page.attrs["Type"] == "Page" and page.pageid == 3
    del page
    gc.collect()
