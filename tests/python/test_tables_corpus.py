"""Tables of the table-bearing sample documents against pdfplumber's
extract_tables; the differences are listed and explained in
tools/crosscheck/table_peer_differences.md."""
import io
import warnings

import pytest

import _vantrel as v
from sample_corpus import CORPUS, missing

pdfplumber = pytest.importorskip("pdfplumber")

TABLE_DOCS = [
    "issue-00352-asw-oct96-p41.pdf", "issue-1008-inline-ascii85.pdf", "issue-1061-colour-space-stack.pdf",
    "issue-598-cmap-other-fonts.pdf", "issue-625-identity-cmap.pdf", "issue-791-non-unicode-cmap.pdf",
    "issue_495_pdfobjref.pdf", "zen_of_python_corrupted.pdf", "002-trivial-libre-office-writer.pdf",
    "google-doc-document.pdf", "libreoffice-form.pdf", "GeoTopo-komprimiert.pdf",
    "issue-00369-excel.pdf", "issue-1059-cmap-decode.pdf",
]
# Pages whose cell texts differ through the characters, not the tables:
# there our finder, given pdfplumber's characters and edges, must give
# pdfplumber's tables.
CHAR_DIFFERENCES = {"GeoTopo-komprimiert.pdf": {9, 11, 12, 22, 39}}


def find(name):
    hits = sorted(CORPUS.rglob(name)) if CORPUS.exists() else []
    return hits[0] if hits else None


@pytest.mark.parametrize("name", TABLE_DOCS)
def test_corpus_tables_equal_pdfplumber(name):
    path = find(name)
    if path is None:
        pytest.skip(missing(CORPUS / f"**/{name}"))
    data = path.read_bytes()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with pdfplumber.open(io.BytesIO(data)) as pdf:
            pages = pdf.pages
            geoms = [{"page_bbox": tuple(map(float, p.bbox)), "mediabox": tuple(map(float, p.mediabox)),
                      "initial_doctop": float(p.initial_doctop), "force_crop": False} for p in pages]
            theirs = [p.extract_tables() for p in pages]
            known = CHAR_DIFFERENCES.get(name, set())
            from_their_objects = {
                i: v._extract_tables_from_page_objects(
                    {"char": pages[i].chars, "line": pages[i].lines, "rect": pages[i].rects, "curve": pages[i].curves},
                    geoms[i]["page_bbox"], geoms[i]["mediabox"], geoms[i]["initial_doctop"])
                for i in known}
    doc = v.PDFDocument(data)
    ours = v.extract_tables_from_document(doc, geoms)
    assert [t for _, t in v.extract_tables_stream_from_document(doc, geoms)] == ours
    assert any(theirs)
    differing = {i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b}
    assert len(ours) == len(theirs)
    assert differing == known
    for i in known:
        assert from_their_objects[i] == theirs[i]
        assert [len(t) for t in ours[i]] == [len(t) for t in theirs[i]]
