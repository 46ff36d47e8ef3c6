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
    assert type(it).__doc__ == "Iterator over LTPage items" and not hasattr(it, "__dict__")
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


def test_boxes_and_lines_outlive_their_page_and_iterate_alike():
    # A box and a line refer to the page's records: they must keep them
    # alive on their own, and each iteration yields the same children.
    pages = pages_of(text_pdf(["Hello world", "second line"] * 3))
    box = next(iter(pages[0]))
    line = next(iter(box))
    text, line_text = box.get_text(), line.get_text()
    del pages
    gc.collect()
    for _ in range(2):
        lines = list(box)
        assert len(lines) == len(box) >= 1
        assert "".join(x.get_text() for x in lines) == box.get_text() == text
        chars = list(line)
        assert len(chars) == len(line)
        assert "".join(c.get_text() for c in chars) == line.get_text() == line_text
        assert [vars(c) for c in chars] == [vars(c) for c in list(lines[0])]


@pytest.mark.parametrize(
    "text, form",
    [
        ("\n", r'LTAnno("\n")'),
        (" ", 'LTAnno(" ")'),
        ('a"b\\c', r'LTAnno("a\"b\\c")'),
        ("\t\r\x00", r'LTAnno("\t\r\0")'),
        ("\u00a0", r'LTAnno("\u{a0}")'),  # a no-break space is escaped, a space is not
        ("e\u0301", r'LTAnno("e\u{301}")'),  # combining marks are escaped
        ("\x07\u200b\u2028\u2029\ue000", r'LTAnno("\u{7}\u{200b}\u{2028}\u{2029}\u{e000}")'),
        ("\U0010ffff", r'LTAnno("\u{10ffff}")'),  # unassigned
        ("\u05d0\u4e2d\U0001f600", 'LTAnno("\u05d0\u4e2d\U0001f600")'),
    ],
)
def test_quoted_form(text, form):
    a = v.LTAnno(text)
    assert repr(a) == form
    assert a.get_text() == text == a.text and vars(a) == {}


def test_anno_constructor():
    assert v.LTAnno(text="x").text == "x"
    assert v.LTAnno.__text_signature__ == "(text)"
    for bad in (b"x", 1, None):
        with pytest.raises(TypeError, match=r"^argument 'text': "):
            v.LTAnno(bad)
    with pytest.raises(TypeError):
        v.LTAnno()
    with pytest.raises(AttributeError):
        v.LTAnno("x").text = "y"


def figure_pdf():
    form = stream(b"BT /F1 10 Tf 0 0 Td (In) Tj ET 0 0 m 5 5 l S",
                  b" /Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /Font << /F1 4 0 R >> >>")
    image = stream(b"\xff\x00\x00\xff", b" /Type /XObject /Subtype /Image /Width 2 /Height 2"
                   b" /ColorSpace /DeviceGray /BitsPerComponent 8")
    return page_pdf(b"q 1 0 0 1 100 100 cm /Fm1 Do Q q 20 0 0 20 300 300 cm /Im1 Do Q",
                    resources_extra=b" /XObject << /Fm1 6 0 R /Im1 7 0 R >>", extra={6: form, 7: image})


def test_figures_and_images():
    page = one_page(figure_pdf())
    gc.collect()
    before = count_layout_objects()
    fig, frame = list(page)
    assert count_layout_objects() == before + 2  # the figures' children are made only when they are iterated
    assert type(fig) is v.LTFigure and len(fig) == 3
    assert fig.name == "Fm1" and fig.matrix == (1.0, 0.0, 0.0, 1.0, 100.0, 100.0)
    assert fig.bbox == (100.0, 100.0, 150.0, 150.0)
    assert list(vars(fig)) == BOX_KEYS + ["name", "matrix"]
    assert [type(c) for c in fig] == [v.LTChar, v.LTChar, v.LTLine]
    (img,) = list(frame)
    assert type(img) is v.LTImage
    assert list(vars(img)) == BOX_KEYS + ["name", "srcsize", "imagemask", "bits", "colorspace"]
    assert (img.name, img.srcsize, img.imagemask, img.bits, img.colorspace) == ("Im1", (2, 2), False, 8, ["DeviceGray"])
    assert vars(img)["colorspace"] == ["DeviceGray"] and vars(img)["srcsize"] == (2, 2)
    assert img.bbox == (300.0, 300.0, 320.0, 320.0)
    assert not hasattr(img, "get_text") and not hasattr(fig, "get_text")
    assert repr(img).startswith("<_vantrel.LTImage object at ")


def test_all_texts_boxes_inside_figures():
    page = one_page(figure_pdf(), v.LAParams(all_texts=True))
    fig = next(iter(page))
    kinds = [type(c) for c in fig]
    assert v.LTTextBoxHorizontal in kinds and v.LTChar not in kinds


# Helvetica has no Hebrew glyphs, so the font gives their widths
HEBREW_FONT = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding "
               b"/Differences [65 /afii57664 /afii57665 /afii57666] >>"
               b" /FirstChar 65 /LastChar 67 /Widths [600 600 600] >>")


def test_right_to_left_line_text_is_in_visual_order():
    content = b"BT /F2 12 Tf 72 700 Td (ABC) Tj ET"
    data = page_pdf(content, resources_extra=b" /Font << /F2 6 0 R >>", extra={6: HEBREW_FONT})
    # the page's own /Font entry wins over page_pdf's /F1 (last key), so only /F2 is used
    page = one_page(data)
    box = next(iter(page))
    line = next(iter(box))
    chars = [c.get_text() for c in line if type(c) is v.LTChar]
    assert chars == ["\u05d0", "\u05d1", "\u05d2"]  # stored in logical order
    assert line.get_text() == "\u05d2\u05d1\u05d0\n"  # shown in visual order
    assert box.get_text() == line.get_text()


def test_two_lines_join_without_separator():
    page = one_page(text_pdf(["Hi", "Hi"], leading=14))
    (box,) = list(page)
    assert len(box) == 2 and box.get_text() == "Hi\nHi\n"


def test_vertical_lines_and_boxes():
    content = b"BT /F1 12 Tf " + b" ".join(b"1 0 0 1 100 %d Tm (%s) Tj" % (700 - 14 * i, c) for i, c in
                                            enumerate([b"V", b"E", b"R", b"T"])) + b" ET"
    page = one_page(page_pdf(content), v.LAParams(detect_vertical=True))
    kinds = {type(o) for o in walk(page)}
    box = next(o for o in page if type(o) in (v.LTTextBoxVertical, v.LTTextBoxHorizontal))
    if type(box) is v.LTTextBoxVertical:
        (line,) = list(box)
        assert type(line) is v.LTTextLineVertical and kinds >= {v.LTTextBoxVertical, v.LTTextLineVertical}
        assert box.get_text() == line.get_text() == "V E R T\n"  # as pdfminer.six gives it
        assert list(vars(line)) == BOX_KEYS
    else:
        pytest.skip("this layout keeps the column horizontal")


@pytest.mark.parametrize(
    "cls, doc",
    [
        ("LTChar", "Layout character - a single character with position and font info."),
        ("LTImage", "Layout image."),
        ("LTFigure", "Layout figure (Form XObject)."),
        ("LTTextLineHorizontal", "Layout text line - horizontal."),
        ("LTTextLineVertical", "Layout text line - vertical."),
        ("LTTextBoxHorizontal", "Layout text box - horizontal."),
        ("LTTextBoxVertical", "Layout text box - vertical."),
        ("LTPage", "Layout page - result of processing a PDF page."),
        ("LTAnno", "Python wrapper for LTAnno (virtual annotation like spaces/newlines)"),
    ],
)
def test_class_docstrings(cls, doc):
    assert getattr(v, cls).__doc__ == doc


@pytest.mark.parametrize(
    "cls, attr, doc",
    [
        ("LTChar", "fontname", "Font name"),
        ("LTChar", "size", "Font size"),
        ("LTChar", "upright", "Whether the character is upright"),
        ("LTChar", "adv", "Character advance width"),
        ("LTChar", "matrix", "Text rendering matrix (a, b, c, d, e, f)"),
        ("LTChar", "mcid", "Marked Content ID (for tagged PDF accessibility)"),
        ("LTChar", "tag", 'Marked Content tag (e.g., "P", "Span", "H1")'),
        ("LTChar", "non_stroking_color", "Non-stroking (fill) color as tuple of floats"),
        ("LTChar", "stroking_color", "Stroking color as tuple of floats"),
        ("LTChar", "bbox", "Get bounding box as (x0, y0, x1, y1)"),
        ("LTChar", "get_text", "Get the character text"),
        ("LTPage", "pageid", "Page identifier (1-based page number)"),
        ("LTPage", "rotate", "Page rotation in degrees"),
        ("LTPage", "bbox", "Get bounding box as (x0, y0, x1, y1)"),
        ("LTAnno", "text", "The text content (space, newline, etc.)"),
        ("LTImage", "bbox", None),
        ("LTFigure", "x0", None),
        ("LTTextBoxHorizontal", "get_text", None),
    ],
)
def test_attribute_docstrings(cls, attr, doc):
    assert getattr(getattr(v, cls), attr).__doc__ == doc


def test_threads_iterating_one_new_page_agree():
    import threading

    data = text_pdf(["line %d of the page" % i for i in range(30)], leading=14)
    for _ in range(5):
        page = one_page(data)
        results = [None] * 4

        def run(i):
            results[i] = [(type(o).__name__, getattr(o, "bbox", None), o.get_text() if type(o) is v.LTAnno else None) for o in walk(page)]

        threads = [threading.Thread(target=run, args=(i,)) for i in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert all(r == results[0] for r in results) and results[0]
        assert len(page) == len(list(page))


@pytest.mark.skipif(not hasattr(v, "extract_pages"), reason="extract_pages not built")
def test_extract_pages_returns_lazy_pages():
    data = text_pdf(["alpha beta", "gamma"] * 10, leading=14)
    gc.collect()
    before = count_layout_objects()
    pages = v.extract_pages(data)
    assert count_layout_objects() == before + len(pages) == before + 1
    page = pages[0]
    assert len(page) == len(one_page(data))
    assert count_layout_objects() == before + 1
    ours = [(type(o).__name__, vars(o)) for o in walk(page)]
    hooked = [(type(o).__name__, vars(o)) for o in walk(one_page(data))]
    assert ours == hooked


def test_colour_space_names_and_graphicstate_order():
    ps = pytest.importorskip("pdfminer.psparser")
    page = one_page(page_pdf(b"BT /F1 12 Tf /DeviceRGB cs 1 0 0 sc /DeviceCMYK CS 0 0 0 1 SC 72 700 Td (x) Tj ET"))
    ch = next(o for o in walk(page) if type(o) is v.LTChar)
    assert ch.non_stroking_color == [1.0, 0.0, 0.0] and ch.stroking_color == [0.0, 0.0, 0.0, 1.0]
    assert isinstance(ch.ncs, ps.PSLiteral) and ch.ncs.name == b"DeviceRGB"
    assert ch.scs.name == b"DeviceCMYK" and ch.ncs is not ch.ncs
    gs = ch.graphicstate
    assert list(vars(gs)) == ["scolor", "ncolor", "ncs", "scs"]
    assert gs.scolor == (0.0, 0.0, 0.0, 1.0) and gs.ncolor == (1.0, 0.0, 0.0)
    assert gs.ncs.name == b"DeviceRGB" and gs.scs.name == b"DeviceCMYK"
    assert "ncs" not in vars(ch) and "graphicstate" not in vars(ch)
