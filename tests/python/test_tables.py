"""The table functions, the settings and geometry parsers and the table
stream, checked against pdfplumber where it reads the same pages."""
import gc
import pathlib
import re
import subprocess
import sys

import pytest

import _vantrel as v
from pdfbuild import build_pdf

pdfplumber = pytest.importorskip("pdfplumber")

FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "tables"
TABLE_PDFS = sorted(FIXTURES.glob("*.pdf"))


def grid_page(label, rows=3, cols=3, x0=72, top=700, w=100, h=30, rules=True):
    """Content of one page: a rows x cols grid of stroked rules (or none)
    with "<label> r c" in each cell, Helvetica 10."""
    ops = []
    if rules:
        for r in range(rows + 1):
            y = top - r * h
            ops.append("%d %d m %d %d l S" % (x0, y, x0 + cols * w, y))
        for c in range(cols + 1):
            x = x0 + c * w
            ops.append("%d %d m %d %d l S" % (x, top, x, top - rows * h))
    for r in range(rows):
        for c in range(cols):
            ops.append("BT /F1 10 Tf %d %d Td (%s %d %d) Tj ET" % (x0 + c * w + 5, top - (r + 1) * h + 10, label, r, c))
    return "\n".join(ops).encode()


def table_doc(contents, tree_box=b" /MediaBox [0 0 612 792]", page_extra=None):
    n = len(contents)
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(n))
        + b"] /Count %d" % n + tree_box + b" >>",
        3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    }
    for i, content in enumerate(contents):
        objects[4 + 2 * i] = (b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R"
                              % (5 + 2 * i)) + (page_extra or {}).get(i, b"") + b" >>"
        objects[5 + 2 * i] = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
    return build_pdf(objects)


def geometries_of(path_or_bytes):
    import io
    src = io.BytesIO(path_or_bytes) if isinstance(path_or_bytes, bytes) else path_or_bytes
    with pdfplumber.open(src) as pdf:
        return [{"page_bbox": tuple(map(float, p.bbox)), "mediabox": tuple(map(float, p.mediabox)),
                 "initial_doctop": float(p.initial_doctop), "force_crop": False} for p in pdf.pages]


def plumber_tables(path_or_bytes, settings=None):
    import io
    src = io.BytesIO(path_or_bytes) if isinstance(path_or_bytes, bytes) else path_or_bytes
    with pdfplumber.open(src) as pdf:
        return [p.extract_tables(settings or {}) for p in pdf.pages]


GRID = [[["A", "B"], ["1", "2"]]]
GRID_OBJECTS = {
    "char": [{"text": t, "x0": x, "x1": x + 5, "top": y, "bottom": y + 10}
             for t, x, y in [("A", 12, 12), ("B", 62, 12), ("1", 12, 42), ("2", 62, 42)]],
    "rect": [{"x0": 10, "x1": 60, "top": 10, "bottom": 40}, {"x0": 60, "x1": 110, "top": 10, "bottom": 40},
             {"x0": 10, "x1": 60, "top": 40, "bottom": 70}, {"x0": 60, "x1": 110, "top": 40, "bottom": 70}],
}
PAGE = (0, 0, 612, 792)


def from_objects(objects=GRID_OBJECTS, settings=None, **kw):
    return v._extract_tables_from_page_objects(objects, PAGE, PAGE, table_settings=settings, **kw)


# ---- settings dicts ----

@pytest.mark.parametrize("settings, exc, message", [
    ([("snap_tolerance", 3)], ValueError, "table_settings must be a dict when provided"),
    ({"text_settings": 3}, ValueError, "text_settings must be a dict when provided"),
    ({"text_line_dir": "RTL"}, ValueError, "Invalid text direction: RTL"),
    ({"text_settings": {"char_dir": "up"}}, ValueError, "Invalid text direction: up"),
    ({"snap_tolerance": "5"}, TypeError, "snap_tolerance"),
    ({"vertical_strategy": None}, TypeError, "vertical_strategy"),
    ({"vertical_strategy": 3}, TypeError, "vertical_strategy"),
    ({"min_words_vertical": 2.0}, TypeError, "min_words_vertical"),
    ({"min_words_vertical": -1}, OverflowError, None),
    ({"text_keep_blank_chars": 1}, TypeError, "keep_blank_chars"),
    ({"text_x_tolerance": None}, TypeError, "x_tolerance"),
    ({1: 2}, TypeError, None),
    ({"explicit_vertical_lines": 5}, ValueError, "explicit lines must be a list/tuple"),
    ({"explicit_vertical_lines": [{"pts": [[0, 0], [0, 50]]}]}, TypeError, "pts"),
])
def test_settings_errors(settings, exc, message):
    with pytest.raises(exc) as info:
        from_objects(settings=settings)
    if message:
        assert message in str(info.value)


@pytest.mark.parametrize("settings, expected", [
    (None, GRID),
    ({}, GRID),
    ({"no_such_key": object(), "text_no_such_key": 1}, GRID),   # unknown keys are ignored
    ({"text_settings": None, "text_layout": None}, GRID),
    # A strategy the finder does not know is no error: it gives no edges.
    ({"vertical_strategy": "Lines"}, []),
    ({"horizontal_strategy": "explicit"}, []),
    # Tolerances are not range-checked: a negative one snaps and joins nothing
    # and keeps no crossing, so no cell forms.
    ({"snap_tolerance": -1.0, "join_tolerance": -1.0}, GRID),
    ({"intersection_tolerance": -1.0}, []),
    ({"edge_min_length": 1000}, []),
])
def test_settings_accepted(settings, expected):
    assert from_objects(settings=settings) == expected


def test_settings_match_pdfplumber_on_page_objects():
    """The same dicts (text keys, tolerance precedence) read the same way."""
    with pdfplumber.open(TABLE_PDFS[0]) as pdf:
        page = pdf.pages[0]
        objects = {"char": page.chars, "line": page.lines, "rect": page.rects, "curve": page.curves}
        for settings in [{}, {"vertical_strategy": "text", "horizontal_strategy": "text"},
                         {"text_x_tolerance": 1, "text_tolerance": 5, "snap_tolerance": 5, "snap_x_tolerance": 1},
                         {"text_settings": {"x_tolerance": 1, "tolerance": 5}, "text_layout": True}]:
            ours = v._extract_tables_from_page_objects(objects, tuple(map(float, page.bbox)),
                                                       tuple(map(float, page.mediabox)),
                                                       initial_doctop=float(page.initial_doctop),
                                                       table_settings=settings)
            assert ours == page.extract_tables(settings), settings


# ---- geometries ----

def test_geometry_forms():
    data = TABLE_PDFS[0].read_bytes()
    doc = v.PDFDocument(data)
    g = geometries_of(data)
    as_tuples = [(d["page_bbox"], d["mediabox"], 0, False) for d in g]
    minimal = [{"page_bbox": list(d["page_bbox"]), "mediabox": d["mediabox"]} for d in g]
    expected = v.extract_tables_from_document(doc, g)
    assert expected and expected[0]
    assert v.extract_tables_from_document(doc, as_tuples) == expected
    assert v.extract_tables_from_document(doc, tuple(minimal)) == expected


@pytest.mark.parametrize("geometries, exc, message", [
    (5, ValueError, "geometries must be a list/tuple"),
    ([{"mediabox": PAGE}], ValueError, "geometry missing page_bbox"),
    ([{"page_bbox": PAGE}], ValueError, "geometry missing mediabox"),
    ([{"page_bbox": (0, 0, 612), "mediabox": PAGE}], ValueError, "page_bbox must be a 4-tuple/list of floats"),
    ([{"page_bbox": "0 0 612 792", "mediabox": PAGE}], ValueError, "page_bbox must be a 4-tuple/list of floats"),
    ([{"page_bbox": PAGE, "mediabox": (0, 0, "a", 1)}], ValueError, "mediabox must be a 4-tuple/list of floats"),
    ([(PAGE, PAGE, 0)], ValueError, "geometry must be a 4-item sequence"),
    ([7], ValueError, "geometry must be a dict or 4-item sequence"),
    ([{"page_bbox": PAGE, "mediabox": PAGE, "initial_doctop": None}], TypeError, "initial_doctop"),
    ([(PAGE, PAGE, 0, 1)], TypeError, "force_crop"),
    ([], ValueError, "Failed to extract tables: decode error: geometry count mismatch: expected 1, got 0"),
    ([(PAGE, PAGE, 0, False)] * 2, ValueError, "geometry count mismatch: expected 1, got 2"),
])
def test_geometry_errors(geometries, exc, message):
    doc = v.PDFDocument(table_doc([grid_page("a")]))
    for call in (v.extract_tables_from_document, v.extract_tables_stream_from_document):
        with pytest.raises(exc) as info:
            call(doc, geometries)
        assert message in str(info.value)


def test_page_objects_bbox_forms_and_core_bbox_argument():
    assert v._extract_tables_from_page_objects(GRID_OBJECTS, list(PAGE), PAGE) == GRID
    with pytest.raises(ValueError, match="page_bbox must be a 4-tuple/list of floats"):
        v._extract_tables_from_page_objects(GRID_OBJECTS, "0000", PAGE)
    doc = v.PDFDocument(table_doc([grid_page("a")]))
    with pytest.raises(TypeError, match="argument 'page_bbox'"):
        v._extract_tables_core(doc, 0, list(PAGE), PAGE)
    with pytest.raises(OverflowError):
        v._extract_tables_core(doc, -1, PAGE, PAGE)
    with pytest.raises(ValueError, match="Failed to extract tables: invalid argument: page index out of range"):
        v._extract_tables_core(doc, 1, PAGE, PAGE)


def test_page_objects_elements():
    with pytest.raises(ValueError, match="page objects must be a dict"):
        v._extract_tables_from_page_objects([], PAGE, PAGE)
    for key in ("char", "line", "rect", "curve"):
        with pytest.raises(ValueError, match="%s objects must be a list/tuple" % key):
            v._extract_tables_from_page_objects({key: None}, PAGE, PAGE)
    assert v._extract_tables_from_page_objects({}, PAGE, PAGE) == []
    junk = dict(GRID_OBJECTS, char=GRID_OBJECTS["char"] + [1, "x", {}, {"text": 5, "x0": 0, "x1": 1, "top": 0, "bottom": 1}])
    assert from_objects(junk) == GRID
    # bytes text with an invalid byte is decoded with a replacement character
    chars = [dict(c) for c in GRID_OBJECTS["char"]]
    chars[0]["text"] = b"\xff"
    assert from_objects(dict(GRID_OBJECTS, char=chars)) == [[["\ufffd", "B"], ["1", "2"]]]
    # curves: the path is used when pts has fewer than two points; lists are not points
    lines = [{"x0": 10, "x1": 110, "top": y, "bottom": y} for y in (10, 40, 70)]
    curves = [{"pts": [(x, 0)], "path": [("m", (x, 10)), ("l", (x, 70))]} for x in (10, 60)]
    curves.append({"pts": [[110, 10], [110, 70]]})
    objects = {"char": GRID_OBJECTS["char"], "line": lines, "curve": curves}
    assert from_objects(objects) == [[["A"], ["1"]]]
    objects["curve"][-1] = {"pts": [(110, 10), (110, 70)]}
    assert from_objects(objects) == GRID


# ---- explicit lines and the probe ----

def test_explicit_lines_kinds():
    xs, ys = [10, 60, 110], [10, 40, 70]
    chars = {"char": GRID_OBJECTS["char"]}
    settings = {"vertical_strategy": "explicit", "horizontal_strategy": "explicit",
                "explicit_vertical_lines": xs, "explicit_horizontal_lines": [float(y) for y in ys]}
    assert from_objects(chars, settings) == GRID
    edges_v = [{"x0": x, "x1": x, "top": 10, "bottom": 70} for x in xs] + ["skipped", None, {"x0": 1, "top": "a"}]
    edges_h = [{"x0": 10, "x1": 110, "top": y, "bottom": y, "orientation": "h"} for y in ys]
    assert from_objects(chars, dict(settings, explicit_vertical_lines=edges_v,
                                    explicit_horizontal_lines=edges_h)) == GRID
    rects = [{"object_type": "rect", "x0": 10, "x1": 60, "top": 10, "bottom": 70},
             {"object_type": "rect", "x0": 60, "x1": 110, "top": 10, "bottom": 70}]
    assert from_objects(chars, dict(settings, explicit_vertical_lines=rects)) == GRID
    curves = [{"pts": [(x, 10), (x, 70)]} for x in xs]
    assert from_objects(chars, dict(settings, explicit_vertical_lines=curves)) == GRID
    # "RECT" is no rectangle: the dict is one slanted edge, kept in neither list
    assert from_objects(chars, dict(settings, explicit_vertical_lines=[dict(r, object_type="RECT") for r in rects])) == []
    assert from_objects(chars, dict(settings, explicit_vertical_lines=None)) == []


def test_explicit_lines_page_is_never_skipped_by_the_probe():
    """A page without painted rules, searched with explicit lines only: the
    probe finds no edge, yet the caller's lines make the table."""
    data = table_doc([grid_page("a", rules=False), grid_page("b")])
    doc = v.PDFDocument(data)
    g = geometries_of(data)
    xs = [72, 172, 272, 372]
    ys = [92, 122, 152, 182]
    settings = {"explicit_vertical_lines": xs, "explicit_horizontal_lines": ys}
    expected = plumber_tables(data, settings)
    assert expected[0] and expected[1]
    assert v.extract_tables_from_document(doc, g, settings) == expected
    assert [t for _, t in v.extract_tables_stream_from_document(doc, g, settings)] == expected
    # without explicit lines the rule-less page is skipped (an empty list in its place)
    plain = v.extract_tables_from_document(doc, g)
    assert plain[0] == [] and plain[1] == plumber_tables(data)[1]
    # the single-page function never probes
    assert v._extract_tables_core(doc, 0, g[0]["page_bbox"], g[0]["mediabox"], table_settings=settings) == expected[0]


# ---- against pdfplumber ----

@pytest.mark.parametrize("path", TABLE_PDFS, ids=lambda p: p.name)
@pytest.mark.parametrize("settings", [None, {"vertical_strategy": "text", "horizontal_strategy": "text"},
                                      {"vertical_strategy": "lines_strict", "horizontal_strategy": "lines_strict"}],
                         ids=["lines", "text", "strict"])
def test_fixture_tables_equal_pdfplumber(path, settings):
    data = path.read_bytes()
    doc = v.PDFDocument(data)
    g = geometries_of(data)
    expected = plumber_tables(data, settings)
    assert v.extract_tables_from_document(doc, g, settings) == expected
    for i, geom in enumerate(g):
        assert v._extract_tables_core(doc, i, geom["page_bbox"], geom["mediabox"], geom["initial_doctop"],
                                      settings) == expected[i]


# ---- the stream ----

def many_page_doc(n=24):
    return table_doc([grid_page("p%d" % i, rules=(i % 5 != 3)) for i in range(n)])


def test_stream_order_selection_and_iteration():
    data = many_page_doc()
    doc = v.PDFDocument(data)
    g = geometries_of(data)
    batch = v.extract_tables_from_document(doc, g)
    stream = v.extract_tables_stream_from_document(doc, g)
    assert type(stream).__name__ == "PyTableStream" and iter(stream) is stream
    first = [next(stream) for _ in range(5)]
    rest = list(stream)   # a second loop continues where the first stopped
    items = first + rest
    assert [i for i, _ in items] == list(range(24))
    assert [t for _, t in items] == batch
    assert items[3] == (3, [])   # no rules: skipped by the probe
    assert items[4][1][0][0] == ["p4 0 0", "p4 0 1", "p4 0 2"]
    with pytest.raises(StopIteration):
        next(stream)
    sel = list(v.extract_tables_stream_from_document(doc, g, page_numbers=[7, 2, 7, 99], maxpages=0))
    assert sel == [(2, batch[2]), (7, batch[7])]
    assert list(v.extract_tables_stream_from_document(doc, g, page_numbers=[])) == []
    assert [i for i, _ in v.extract_tables_stream_from_document(doc, g, maxpages=3)] == [0, 1, 2]
    with pytest.raises(TypeError, match="page_numbers"):
        v.extract_tables_stream_from_document(doc, g, page_numbers="12")
    with pytest.raises(TypeError):
        type(stream)()


def test_stream_cancellation():
    data = many_page_doc(60)
    doc = v.PDFDocument(data)
    g = geometries_of(data)
    for _ in range(20):
        stream = v.extract_tables_stream_from_document(doc, g)
        assert next(stream)[0] == 0
        del stream   # workers stop after the page in hand
        gc.collect()
    stream = v.extract_tables_stream_from_document(doc, g)
    del stream       # dropped before the first item
    # the document is still usable and the results unchanged
    assert [i for i, _ in v.extract_tables_stream_from_document(doc, g, maxpages=2)] == [0, 1]


def test_stream_page_error_then_end():
    # page 1 asks the test build to fail it: its lookup fails in turn
    bad = table_doc([grid_page("a"), grid_page("b")], page_extra={1: b" /VantrelTestFault (test fault)"})
    doc = v.PDFDocument(bad)
    g = [(PAGE, PAGE, 0, False)] * 2
    stream = v.extract_tables_stream_from_document(doc, g)
    assert next(stream)[0] == 0
    with pytest.raises(ValueError, match="Failed to extract tables: PDF syntax error: test fault"):
        next(stream)
    with pytest.raises(StopIteration):
        next(stream)
    with pytest.raises(ValueError, match="Failed to extract tables: PDF syntax error: test fault"):
        v.extract_tables_from_document(doc, g)


@pytest.mark.skipif(not hasattr(v, "_thread_count_for_tests"), reason="needs a test build")
def test_thread_count_independence():
    # One worker and eight, whatever CPUs this machine has: the same tables,
    # from the batch and from the stream. Each count reads a document of its
    # own, so that no page is taken from a cache the other count filled.
    data = many_page_doc(30)
    g = geometries_of(data)
    results = []
    try:
        for count in (1, 8):
            v._thread_count_for_tests(count)
            doc = v.PDFDocument(data)
            results.append([v.extract_tables_from_document(doc, g),
                            [t for _, t in v.extract_tables_stream_from_document(doc, g)]])
    finally:
        v._thread_count_for_tests(None)
    assert results[0] == results[1]
    assert results[0][0] == results[0][1] == plumber_tables(data)


def test_laparams_argument():
    data = table_doc([grid_page("a")])
    doc = v.PDFDocument(data)
    g = geometries_of(data)
    expected = v.extract_tables_from_document(doc, g)
    assert v.extract_tables_from_document(doc, g, None, v.LAParams(char_margin=3)) == expected
    bad = v.LAParams(boxes_flow=5.0)
    msg = re.escape("boxes_flow should be None, or a number between -1 and +1")
    with pytest.raises(ValueError, match=msg):
        v.extract_tables_from_document(doc, g, laparams=bad)
    with pytest.raises(ValueError, match=msg):
        v._extract_tables_core(doc, 0, PAGE, PAGE, laparams=bad)
    with pytest.raises(ValueError, match=msg):
        v.extract_tables_stream_from_document(doc, g, laparams=bad)
    with pytest.raises(TypeError, match="argument 'laparams'"):
        v.extract_tables_from_document(doc, g, laparams={})


def test_streams_on_threads_wait_without_the_interpreter_lock():
    """Several Python threads each drain their own stream over one document
    while another stream is iterated here: all see the same tables."""
    import threading
    data = many_page_doc(40)
    doc = v.PDFDocument(data)
    g = geometries_of(data)
    expected = v.extract_tables_from_document(doc, g)
    results = {}

    def drain(k):
        results[k] = [t for _, t in v.extract_tables_stream_from_document(doc, g)]

    threads = [threading.Thread(target=drain, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    mine = [t for _, t in v.extract_tables_stream_from_document(doc, g)]
    for t in threads:
        t.join()
    assert mine == expected
    assert all(results[k] == expected for k in range(4))


EXIT_SCRIPT = r"""
import sys
sys.path.insert(0, sys.argv[1])
import _vantrel as v
from test_tables import table_doc, grid_page
data = table_doc([grid_page("a"), grid_page("b")])
g = [((0, 0, 612, 792), (0, 0, 612, 792), 0, False)] * 2
# The document shares the bytes object; the stream's producer thread drops
# the last reference to it while the interpreter shuts down.
r = [t for _, t in v.extract_tables_stream_from_document(v.PDFDocument(data), g)]
"""


def test_exit_right_after_a_stream_over_shared_bytes():
    """A producer thread releasing the Python buffer at interpreter exit must
    neither abort the process nor hang it."""
    here = str(pathlib.Path(__file__).resolve().parent)
    for _ in range(12):
        out = subprocess.run([sys.executable, "-c", EXIT_SCRIPT, here], capture_output=True, text=True, timeout=60)
        assert out.returncode == 0, out.stderr
        assert "terminate" not in out.stderr
