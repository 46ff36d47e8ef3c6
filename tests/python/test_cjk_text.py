"""Composite fonts without ToUnicode (text from the predefined CMap and the
collection's Unicode table) and invisible text, on the fixtures made by
tools/gen_cjk_fixtures.py, against pdfminer.six's reading of the same files.
pdfminer.six makes characters of invisible text and we do not: there, its
characters of the invisible strings are left out before comparing."""
import gzip
import io
import math
import os
import pathlib
import subprocess
import sys

import pytest

import _vantrel as v

hl = pytest.importorskip("pdfminer.high_level")
pdfminer_layout = pytest.importorskip("pdfminer.layout")

FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "cjk"
CJK = ["japan1-identity-no-tounicode.pdf", "japan1-90ms-rksj.pdf", "gb1-gbk-euc-h.pdf", "cns1-b5pc-h.pdf",
       "korea1-kscms-uhc-h.pdf"]


def walk(o):
    for c in o:
        if type(c).__name__ == "LTChar":
            yield c
        elif type(c).__name__ != "LTAnno" and hasattr(c, "__iter__"):
            yield from walk(c)


def chars(pages):
    """Per page, the characters' text and box, in reading order of the page's items."""
    return [[(c.get_text(), c.bbox) for c in walk(page)] for page in pages]


def theirs(path):
    return chars(hl.extract_pages(str(path), laparams=pdfminer_layout.LAParams()))


def ours(path):
    return chars(v.extract_pages(path.read_bytes(), laparams=v.LAParams()))


def same_chars(a, b):
    assert [[t for t, _ in page] for page in a] == [[t for t, _ in page] for page in b]
    for pa, pb in zip(a, b):
        for (_, ba), (_, bb) in zip(pa, pb):
            assert all(math.isclose(x, y, abs_tol=1e-9) for x, y in zip(ba, bb)), (ba, bb)


@pytest.mark.parametrize("name", CJK)
def test_cjk_fonts_without_tounicode_match_pdfminer(name):
    path = FIXTURES / name
    assert v.extract_text(path.read_bytes()) == hl.extract_text(str(path))
    same_chars(ours(path), theirs(path))


def test_cjk_text_is_the_collections_characters():
    # A guard against matching a peer that reads nothing: real text, no "(cid:N)"
    # for the CIDs the collections map.
    text = v.extract_text((FIXTURES / "japan1-90ms-rksj.pdf").read_bytes())
    assert "AB あいう一二" in text and "(cid:" not in text
    text = v.extract_text((FIXTURES / "gb1-gbk-euc-h.pdf").read_bytes())
    assert "中文测试" in text


# Per page of invisible-text.pdf, the characters of its invisible strings,
# as index ranges in content order.
HIDDEN = [[(0, 6)], [(0, 11), (18, 21)], [(0, 2)]]


def content_order_chars(path):
    """pdfminer.six's characters of each page, in content order (no layout analysis)."""
    from pdfminer.converter import PDFPageAggregator
    from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager
    from pdfminer.pdfpage import PDFPage

    rsrcmgr = PDFResourceManager()
    device = PDFPageAggregator(rsrcmgr, laparams=None)
    interpreter = PDFPageInterpreter(rsrcmgr, device)
    out = []
    with open(path, "rb") as f:
        for page in PDFPage.get_pages(f):
            interpreter.process_page(page)
            out.append([(c.get_text(), c.bbox) for c in device.get_result() if type(c).__name__ == "LTChar"])
    return out


def test_invisible_text_advances_like_visible_text():
    path = FIXTURES / "invisible-text.pdf"
    mine = [sorted(page, key=lambda c: (c[1], c[0])) for page in ours(path)]
    # Courier 12: six advances of 7.2 after x=20.
    assert mine[0][0][0] == "V" and math.isclose(mine[0][0][1][0], 63.2, abs_tol=1e-9)
    expected = []
    for page, hidden in zip(content_order_chars(path), HIDDEN):
        kept = [c for i, c in enumerate(page) if not any(a <= i < b for a, b in hidden)]
        expected.append(sorted(kept, key=lambda c: (c[1], c[0])))
    same_chars(mine, expected)


def test_invisible_text_moves_table_cells():
    pdfplumber = pytest.importorskip("pdfplumber")
    data = (FIXTURES / "invisible-text-table.pdf").read_bytes()
    with pdfplumber.open(io.BytesIO(data)) as pdf:
        page = pdf.pages[0]
        geometry = {"page_bbox": tuple(map(float, page.bbox)), "mediabox": tuple(map(float, page.mediabox))}
        # pdfplumber keeps the invisible X characters; we make none of them
        expected = [[[cell.replace("X", "") if cell is not None else None for cell in row] for row in table]
                    for table in page.extract_tables()]
    assert expected == [[["A", "B"], ["C", "D"]]]
    assert v.extract_tables_from_document(v.PDFDocument(data), [geometry])[0] == expected


RUN_HIDDEN_PDFMINER = r"""
import sys
sys.modules["pdfminer"] = None  # no installed package to find
import _vantrel as v
print(v.extract_text(open(sys.argv[1], "rb").read()).split("\n")[0])
"""


@pytest.mark.parametrize("files, first_line", [
    # no data files: the built-in reading, CIDs as such
    ({}, "(cid:34)(cid:35)(cid:1)(cid:843)(cid:1200)(cid:844)(cid:845)"),
    # the directory CMAP_PATH names at import is where fonts read their tables
    ({"to-unicode-Adobe-Japan1.json.gz": '{"CID2UNICHR_H": {"34": "a", "843": "Z"}}'},
     "a(cid:35)(cid:1)Z(cid:1200)(cid:844)(cid:845)"),
])
def test_fonts_read_the_data_directory_given_at_import(tmp_path, files, first_line):
    for name, text in files.items():
        (tmp_path / name).write_bytes(gzip.compress(text.encode()))
    env = dict(os.environ, CMAP_PATH=str(tmp_path))
    out = subprocess.run([sys.executable, "-c", RUN_HIDDEN_PDFMINER, str(FIXTURES / "japan1-identity-no-tounicode.pdf")],
                         env=env, check=True, capture_output=True, text=True).stdout
    assert out.rstrip("\n") == first_line
