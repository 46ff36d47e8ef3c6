import gc
import sys

import pytest

import _vantrel as v
from layoutpdf import page_pdf, stream, text_pdf

pytestmark = pytest.mark.skipif(not hasattr(v, "_layout_pages_for_tests"), reason="needs a test build")

LAYOUT_CLASSES = [
    "LTPage", "LTChar", "LTTextLineHorizontal", "LTTextLineVertical", "LTTextBoxHorizontal",
    "LTTextBoxVertical", "LTImage", "LTFigure", "LTRect", "LTLine", "LTCurve", "LTAnno",
]
BOX_KEYS = ["x0", "y0", "x1", "y1", "width", "height", "bbox"]


def pages_of(data, laparams=None):
    return v._layout_pages_for_tests(data, laparams) if laparams else v._layout_pages_for_tests(data)


def one_page(data, laparams=None):
    (page,) = pages_of(data, laparams)
    return page


def walk(item):
    """Every object below item, depth first, as iteration yields them."""
    for child in item:
        yield child
        if hasattr(type(child), "__iter__"):
            yield from walk(child)


def count_layout_objects():
    kinds = tuple(getattr(v, n) for n in LAYOUT_CLASSES)
    return sum(1 for o in gc.get_objects() if isinstance(o, kinds))


def test_registration_order():
    names = v.__all__
    start = names.index("LTPage")
    assert names[start:start + 12] == LAYOUT_CLASSES
    assert "PyLTPageIter" not in names


@pytest.mark.parametrize("name", LAYOUT_CLASSES)
def test_class_properties(name):
    cls = getattr(v, name)
    assert cls.__name__ == name and cls.__module__ == "_vantrel"
    assert cls.__bases__ == (object,)
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    if name not in ("LTAnno", "LTLine", "LTRect", "LTCurve"):
        with pytest.raises(TypeError):
            cls()


def test_page_is_lazy_until_iterated():
    data = text_pdf(["Hello world", "second line of text"] * 20)
    gc.collect()
    before = count_layout_objects()
    pages = pages_of(data)
    page = pages[0]
    assert count_layout_objects() == before + 1  # only the page
    n = len(page)
    assert n > 0
    assert page.pageid == 1 and page.bbox == (0.0, 0.0, 612.0, 792.0) and page.rotate == 0.0
    assert count_layout_objects() == before + 1  # the length converts nothing
    it = iter(page)
    assert count_layout_objects() == before + 1  # nor does starting an iteration
    first = next(it)
    assert count_layout_objects() == before + 2  # one object per item reached
    rest = list(it)
    assert 1 + len(rest) == n == len(page)
    assert count_layout_objects() == before + 1 + n  # children of boxes are still not made
    del first, rest, it


def test_iterations_yield_new_equal_objects():
    page = one_page(text_pdf(["Hi there", "Again"]))
    a, b = list(page), list(page)
    assert [type(x) for x in a] == [type(x) for x in b]
    assert [vars(x) for x in a] == [vars(x) for x in b]
    assert all(x is not y for x, y in zip(a, b))
    assert [x.get_text() for x in a] == [y.get_text() for y in b]


def test_repr_and_text_of_a_simple_page():
    page = one_page(text_pdf(["Hi"]))
    assert repr(page) == "LTPage(pageid=1, bbox=(0.0, 0.0, 612.0, 792.0))"
    (box,) = list(page)
    assert type(box) is v.LTTextBoxHorizontal
    assert vars(box).keys() == set(BOX_KEYS) and list(vars(box)) == BOX_KEYS
    (line,) = list(box)
    assert type(line) is v.LTTextLineHorizontal and len(line) == 3 and len(box) == 1
    h, i, nl = list(line)
    assert repr(h) == 'LTChar("H", fontname="Helvetica")'
    assert h.get_text() == "H" and h.text == "H"
    assert type(nl) is v.LTAnno and repr(nl) == 'LTAnno("\\n")' and vars(nl) == {"text": "\n"}
    assert line.get_text() == "Hi\n" and box.get_text() == "Hi\n"


def test_char_dictionary_and_attributes():
    page = one_page(text_pdf(["A"], size=10))
    ch = next(o for o in walk(page) if type(o) is v.LTChar)
    d = vars(ch)
    assert list(d) == BOX_KEYS + ["adv", "size", "fontname", "matrix", "upright", "mcid", "tag", "text",
                                  "non_stroking_color", "stroking_color"]
    assert d["width"] == d["x1"] - d["x0"] and d["bbox"] == ch.bbox
    assert ch.width == ch.x1 - ch.x0 and ch.height == ch.y1 - ch.y0
    assert d["mcid"] is None and d["tag"] is None and ch.mcid is None and ch.tag is None
    assert ch.fontname == "Helvetica" and ch.size == 10.0 and ch.upright is True
    assert ch.matrix == (1.0, 0.0, 0.0, 1.0, 72.0, 720.0)  # the text matrix, as pdfminer.six has it
    assert ch.non_stroking_color == [0.0]
    # the descriptor wins over the dictionary; the dictionary holds copies
    d["x0"] = -1.0
    assert ch.x0 != -1.0
    assert d["matrix"] == ch.matrix and d["matrix"] is not ch.matrix
    l1 = ch.non_stroking_color
    l1.append(9)
    assert ch.non_stroking_color == [0.0]
    with pytest.raises(AttributeError):
        ch.size = 3
    with pytest.raises(AttributeError):
        del ch.fontname
    del d["text"]
    assert not hasattr(ch, "text") and ch.get_text() == "A"


def test_char_graphicstate_and_colour_spaces():
    page = one_page(page_pdf(b"BT /F1 12 Tf 0.5 g 72 700 Td (x) Tj ET"))
    ch = next(o for o in walk(page) if type(o) is v.LTChar)
    gs = ch.graphicstate
    assert ch.stroking_color is None or isinstance(ch.stroking_color, list)
    assert ch.non_stroking_color == [0.5] and gs.ncolor == (0.5,)
    if ch.stroking_color is None:
        assert gs.scolor == 0
    assert ch.graphicstate is not gs
    # whatever names the page gave, the attributes agree with the namespace
    for name in ("ncs", "scs"):
        lit = getattr(ch, name)
        assert (lit is None) == (not hasattr(gs, name))
        if lit is not None:
            import pdfminer.psparser as ps

            assert isinstance(lit, ps.PSLiteral) and getattr(gs, name).name == lit.name


def test_empty_page():
    page = one_page(page_pdf(b""))
    assert len(page) == 0 and not page and list(page) == []
    assert list(page) == []


def test_indexing_is_refused():
    page = one_page(text_pdf(["x"]))
    with pytest.raises(TypeError):
        page[0]
    box = next(iter(page))
    with pytest.raises(TypeError):
        box[0]


def test_iterator_protocol():
    page = one_page(text_pdf(["ab"]))
    it = iter(page)
    assert iter(it) is it and type(it).__name__ == "PyLTPageIter"
    list(it)
    with pytest.raises(StopIteration):
        next(it)
    with pytest.raises(StopIteration):
        next(it)
    with pytest.raises(TypeError):
        type(it)()


def test_objects_are_collected():
    page = one_page(text_pdf(["cycle"]))
    box = next(iter(page))
    assert gc.is_tracked(box)
    box.me = box  # a cycle through the instance dictionary
    gc.collect()
    before = count_layout_objects()
    del box
    gc.collect()
    assert count_layout_objects() == before - 1
    refs = sys.getrefcount(page)
    for _ in range(3):
        list(walk(page))
    assert sys.getrefcount(page) == refs
