import math

import pytest

import _vantrel as v
from layoutpdf import page_pdf

SHAPES = [v.LTLine, v.LTRect, v.LTCurve]
SIG = (
    "(linewidth, pts, stroke=False, fill=False, evenodd=False, stroking_color=None, "
    "non_stroking_color=None, dashing=None)"
)


@pytest.mark.parametrize(
    "cls, doc",
    [
        (v.LTLine, "Layout line - a straight line in the PDF."),
        (v.LTRect, "Layout rectangle - a rectangle in the PDF."),
        (v.LTCurve, "Python wrapper for LTCurve"),
    ],
)
def test_signatures_and_docs(cls, doc):
    assert cls.__text_signature__ == SIG and cls.__doc__ == doc


@pytest.mark.parametrize(
    "cls, pts, bbox, text, extra",
    [
        (v.LTCurve, [], (0.0, 0.0, 0.0, 0.0), "LTCurve(pts=0)", {"pts": []}),
        (v.LTCurve, [(3, 4), (1, 6), (2, 5)], (1.0, 4.0, 3.0, 6.0), "LTCurve(pts=3)",
         {"pts": [(3.0, 4.0), (1.0, 6.0), (2.0, 5.0)]}),
        (v.LTLine, [(0, 0), (10, 5), (20, 20)], (0.0, 0.0, 10.0, 5.0), "LTLine(p0=(0.0, 0.0), p1=(10.0, 5.0))",
         {"pts": [(0.0, 0.0), (10.0, 5.0)], "p0": (0.0, 0.0), "p1": (10.0, 5.0)}),
        (v.LTLine, [(5, 5)], (5.0, 5.0, 5.0, 5.0), "LTLine(p0=(5.0, 5.0), p1=(5.0, 5.0))",
         {"p0": (5.0, 5.0), "p1": (5.0, 5.0)}),
        (v.LTLine, (), (0.0, 0.0, 0.0, 0.0), "LTLine(p0=(0.0, 0.0), p1=(0.0, 0.0))",
         {"pts": [(0.0, 0.0), (0.0, 0.0)]}),
        (v.LTRect, ((0, 0), (10, 20)), (0.0, 0.0, 10.0, 20.0), "LTRect(bbox=(0.0, 0.0, 10.0, 20.0), linewidth=2)",
         {}),
        (v.LTLine, [(1e16, 1e-7), (0.5, 2)], (0.5, 1e-7, 1e16, 2.0), "LTLine(p0=(1e16, 1e-7), p1=(0.5, 2.0))", {}),
    ],
)
def test_geometry_and_text_forms(cls, pts, bbox, text, extra):
    s = cls(2.0 if cls is v.LTRect else 1.0, pts)
    assert s.bbox == bbox and repr(s) == text
    assert (s.x0, s.y0, s.x1, s.y1) == bbox
    assert s.width == bbox[2] - bbox[0] and s.height == bbox[3] - bbox[1]
    for name, value in extra.items():
        assert getattr(s, name) == value
    assert vars(s) == {} and s.mcid is None and s.tag is None and s.original_path is None


def test_nan_never_replaces_a_bound():
    c = v.LTCurve(1, [(1, 1), (math.nan, math.nan), (2, 3)])
    assert c.bbox == (1.0, 1.0, 2.0, 3.0)
    first = v.LTCurve(1, [(math.nan, 0), (2, 3)]).bbox
    assert math.isnan(first[0]) and math.isnan(first[2]) and first[1:4:2] == (0.0, 3.0)


def test_which_classes_have_which_attributes():
    c, r, ln = v.LTCurve(1, [(0, 0)], evenodd=True), v.LTRect(1, [(0, 0)], evenodd=True), v.LTLine(1, [(0, 0)])
    assert c.evenodd is True
    assert not hasattr(r, "evenodd") and not hasattr(r, "pts") and not hasattr(ln, "evenodd")
    assert not hasattr(c, "p0")


@pytest.mark.parametrize("cls", SHAPES)
@pytest.mark.parametrize(
    "args, kwargs, name",
    [
        (("w", [(0, 0)]), {}, "linewidth"),
        ((1, [[0, 0]]), {}, "pts"),
        ((1, "ab"), {}, "pts"),
        ((1, [(0, 0, 0)]), {}, "pts"),
        ((1, [(0, 0)]), {"stroke": 1}, "stroke"),
        ((1, [(0, 0)]), {"fill": None}, "fill"),
        ((1, [(0, 0)]), {"evenodd": 1}, "evenodd"),
    ],
)
def test_constructor_errors(cls, args, kwargs, name):
    with pytest.raises(TypeError, match=rf"^argument '{name}': "):
        cls(*args, **kwargs)


@pytest.mark.parametrize("cls", SHAPES)
def test_missing_required_argument(cls):
    with pytest.raises(TypeError):
        cls(1.0)


@pytest.mark.parametrize(
    "given, read",
    [
        (0.5, [0.5]),
        (1, [1.0]),
        ((1, 0, 0), [1.0, 0.0, 0.0]),
        ([0.2, 0.4], [0.2, 0.4]),
        ("red", None),
        ([], []),
        (None, None),
        ([1, "x"], None),
        (object(), None),
    ],
)
def test_colours_are_read_leniently(given, read):
    for cls in SHAPES:
        s = cls(1, ((0, 0),), stroking_color=given, non_stroking_color=given)
        assert s.stroking_color == read and s.non_stroking_color == read


def test_returned_lists_are_copies():
    c = v.LTCurve(1, ((0, 0), (1, 1)), stroking_color=[1, 2])
    c.pts.append((5, 5))
    c.stroking_color.append(3)
    assert c.pts == [(0.0, 0.0), (1.0, 1.0)] and c.stroking_color == [1.0, 2.0]


@pytest.mark.parametrize(
    "dashing, read",
    [
        (([3, 2], 0), ([3.0, 2.0], 0.0)),
        (((1,), 0.5), ([1.0], 0.5)),
        ([[3, 2], 0], None),
        (("ab", 0), None),
        (([3, 2],), None),
        (5, None),
    ],
)
def test_constructor_dashing_is_lenient(dashing, read):
    assert v.LTRect(1, ((0, 0),), dashing=dashing).dashing_style == read


def test_dashing_style_setter_is_strict():
    s = v.LTLine(1, ((0, 0), (1, 1)))
    s.dashing_style = ([4, 1], 2)
    assert s.dashing_style == ([4.0, 1.0], 2.0)
    for bad in ([[3, 2], 0], ("ab", 0), ([1], "x"), 7):
        with pytest.raises(TypeError, match=r"^argument 'dashing_style': "):
            s.dashing_style = bad
        assert s.dashing_style == ([4.0, 1.0], 2.0)
    s.dashing_style = None
    assert s.dashing_style is None
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del s.dashing_style


def test_original_path_round_trip():
    s = v.LTCurve(1, ())
    s.original_path = [("m", (0, 0)), ("l", [(1, 1), (2, 2)]), ("c", (1, 2), (3, 4), (5, 6)), ("h",)]
    expected = [("m", (0.0, 0.0)), ("l", (1.0, 1.0), (2.0, 2.0)), ("c", (1.0, 2.0), (3.0, 4.0), (5.0, 6.0)), ("h",)]
    assert s.original_path == expected
    s.original_path = s.original_path  # what it reads back, it accepts
    assert s.original_path == expected
    s.original_path = [("\u00e9", (1, 1))]  # one code point, whatever it is
    assert s.original_path == [("\u00e9", (1.0, 1.0))]
    s.original_path = None
    assert s.original_path is None
    with pytest.raises(AttributeError, match="can't delete attribute"):
        del s.original_path


@pytest.mark.parametrize(
    "path, message",
    [
        ([()], "original_path segment must contain at least a command"),
        ([("", (0, 0))], "original_path command cannot be empty"),
        ([("ml", (0, 0))], "original_path command must be a single character"),
        ("m", None),
        ([("m", "xy")], None),
        ([(1, (0, 0))], None),
        ([("l", (0, 0), [1, 1])], None),
        ([("m", (0, 0, 0))], None),
    ],
)
def test_original_path_errors_keep_the_old_path(path, message):
    s = v.LTRect(1, ())
    s.original_path = [("h",)]
    with pytest.raises(TypeError) as info:
        s.original_path = path
    if message:
        assert str(info.value) == message
    assert s.original_path == [("h",)]


def shapes_page():
    content = b"\n".join([
        b"2 w 0 0 1 RG 10 10 m 100 10 l S",  # a line
        b"1 0 0 rg 20 30 50 40 re f",  # a rectangle
        b"[3 2] 1 d 1 w 0 g 10 100 m 30 150 40 160 60 100 c S",  # a dashed curve
    ])
    return v._layout_pages_for_tests(page_pdf(content))[0]


@pytest.mark.skipif(not hasattr(v, "_layout_pages_for_tests"), reason="needs a test build")
def test_shapes_from_a_page():
    items = list(shapes_page())
    kinds = [type(o) for o in items]
    assert kinds == [v.LTLine, v.LTRect, v.LTCurve]
    line, rect, curve = items
    box = ["x0", "y0", "x1", "y1", "width", "height", "bbox"]
    assert list(vars(line)) == box + ["pts", "linewidth", "stroke", "fill", "non_stroking_color", "stroking_color"]
    assert list(vars(rect)) == box + ["linewidth", "stroke", "fill", "non_stroking_color", "stroking_color"]
    assert list(vars(curve)) == box + ["pts", "linewidth", "stroke", "fill", "evenodd", "non_stroking_color",
                                       "stroking_color"]
    assert vars(line)["pts"] == [(10.0, 10.0), (100.0, 10.0)] == line.pts
    assert line.linewidth == 2.0 and line.stroke is True and line.fill is False
    assert line.stroking_color == [0.0, 0.0, 1.0]
    assert rect.bbox == (20.0, 30.0, 70.0, 70.0) and rect.fill is True
    assert rect.non_stroking_color == [1.0, 0.0, 0.0]
    assert repr(rect) == "LTRect(bbox=(20.0, 30.0, 70.0, 70.0), linewidth=2)"  # the width set for the line
    assert curve.dashing_style == ([3.0, 2.0], 1.0)
    assert curve.original_path[0] == ("m", (10.0, 100.0))
    assert curve.original_path[1][0] == "c" and len(curve.original_path[1]) == 4
    assert vars(curve)["pts"] == curve.pts
    # attributes that stay out of the dictionary
    assert "evenodd" not in vars(rect) and "pts" not in vars(rect) and "mcid" not in vars(line)
    assert "dashing_style" not in vars(curve) and "original_path" not in vars(curve)
