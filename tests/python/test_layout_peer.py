"""The Python layout objects against pdfminer.six's on corpus pages whose
layout agrees in structure. Known differences, not checked here: a
one-component colour is a list for us and a number for pdfminer.six; our
image `imagemask` is a bool where pdfminer.six has None; glyph boxes use a
descent of -0.25 of the size when the font gives none (a project decision),
so y0/y1 of such characters differ; 'v' and 'y' path commands are stored as
'c' by our interpreter."""

import io
import math

import pytest

import _vantrel as v
from sample_corpus import CORPUS, needs

hl = pytest.importorskip("pdfminer.high_level")

FILES = ["pdfminer-samples/simple1.pdf", "pdfminer-samples/simple2.pdf", "pdfminer-samples/simple4.pdf",
         "pdfminer-samples/simple5.pdf", "pdfminer-samples/font-size-test.pdf"]

COMMON = {
    "LTChar": ["get_text", "fontname", "size", "upright", "adv", "matrix", "x0", "x1", "width"],
    "LTAnno": ["get_text"],
    "LTLine": ["pts", "bbox", "linewidth", "stroke", "fill", "dashing_style"],
    "LTRect": ["bbox", "linewidth", "stroke", "fill", "dashing_style"],
    "LTCurve": ["pts", "bbox", "linewidth", "stroke", "fill", "evenodd", "dashing_style"],
    "LTImage": ["name", "srcsize", "bits", "bbox"],
    "LTFigure": ["name", "matrix", "bbox"],
    "LTTextLineHorizontal": ["get_text", "x0", "x1"],
    "LTTextBoxHorizontal": ["get_text", "x0", "x1"],
}


def walk(o):
    for c in o:
        yield c
        if type(c).__name__ not in ("LTChar", "LTAnno") and hasattr(c, "__iter__"):
            yield from walk(c)


def same(a, b):
    if isinstance(a, float) and isinstance(b, (int, float)):
        return math.isclose(a, b, rel_tol=1e-9, abs_tol=1e-9)
    if isinstance(a, (list, tuple)) and isinstance(b, (list, tuple)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b


def value(o, name):
    x = getattr(o, name)
    return x() if callable(x) else x


@pytest.mark.skipif(not hasattr(v, "_layout_pages_for_tests"), reason="needs a test build")
@pytest.mark.parametrize("name", [pytest.param(n, marks=needs(CORPUS / n)) for n in FILES])
def test_layout_objects_match_pdfminer(name):
    data = (CORPUS / name).read_bytes()
    ours = v._layout_pages_for_tests(data)
    theirs = list(hl.extract_pages(io.BytesIO(data)))
    assert len(ours) == len(theirs)
    for po, pt in zip(ours, theirs):
        assert po.pageid == pt.pageid and same(po.bbox, pt.bbox) and len(po) == len(list(pt))
        a, b = list(walk(po)), list(walk(pt))
        assert [type(x).__name__ for x in a] == [type(y).__name__ for y in b]
        for x, y in zip(a, b):
            for attr in COMMON.get(type(x).__name__, []):
                assert same(value(x, attr), value(y, attr)), (type(x).__name__, attr, value(x, attr), value(y, attr))
