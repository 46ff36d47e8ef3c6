"""The converter classes and TagExtractor: byte-identical output and the
same writes as the core converters on corpus pages, construction and close
behaviour, the writer's handling of a failing file object (the first
exception is raised when the call returns, nothing more is written in that
call), re-entrant calls, and layout objects back to core pages."""

import gc
import io
import traceback
import weakref

import pytest

import _vantrel as v
from sample_corpus import CORPUS, FILES, params, require

SAMPLE = ["pdfminer-samples/simple1.pdf", "pdfminer-samples/simple4.pdf", "py-pdf-samples/015-arabic/habibi.pdf",
          "pdfminer-samples/contrib/issue-1008-inline-ascii85.pdf",
          "py-pdf-samples/003-pdflatex-image/pdflatex-image.pdf"]
hooks = pytest.mark.skipif(not hasattr(v, "_core_convert_for_tests"), reason="needs a test build")

CLASSES = {"text": v.TextConverter, "xml": v.XMLConverter, "html": v.HTMLConverter, "hocr": v.HOCRConverter}
# variant: (kind, options of both the class and the core oracle)
VARIANTS = {
    "text": ("text", {}),
    "text-pageno": ("text", {"showpageno": True}),
    "xml": ("xml", {}),
    "xml-strip": ("xml", {"stripcontrol": True}),
    "html": ("html", {}),
    "html-debug": ("html", {"debug": 1}),
    "html-scale": ("html", {"scale": 1.5, "fontscale": 2.0}),
    "html-exact": ("html", {"layoutmode": "exact", "showpageno": False}),
    "hocr": ("hocr", {}),
    "hocr-strip": ("hocr", {"stripcontrol": True}),
}


class Recorder:
    def __init__(self):
        self.writes = []
        self.flushes = 0

    def write(self, data):
        assert type(data) is bytes
        self.writes.append(data)
        return len(data)

    def flush(self):
        self.flushes += 1


def pages_of(name):
    path = require(CORPUS / name)
    try:
        return list(v.extract_pages_from_path(str(path)))
    except ValueError as e:
        pytest.skip(str(e))


def render(variant, pages):
    kind, options = VARIANTS[variant]
    rec = Recorder()
    conv = CLASSES[kind](None, rec, **options)
    for p in pages:
        conv._receive_layout(p)
    conv.close()
    return rec


# ---------------------------------------------------------------- the module


def test_registration_and_class_properties():
    names = v.__all__
    at = names.index("LTAnno")
    assert names[at + 1 : at + 6] == ["TextConverter", "HTMLConverter", "XMLConverter", "HOCRConverter",
                                      "TagExtractor"]
    docs = {
        v.TextConverter: "TextConverter for converting layout to text.",
        v.XMLConverter: "XMLConverter for converting layout to XML.",
        v.HTMLConverter: "HTMLConverter for converting layout to HTML.",
        v.HOCRConverter: "HOCRConverter for converting layout to hOCR.",
        v.TagExtractor: "TagExtractor for extracting marked content tags.",
    }
    for cls, doc in docs.items():
        assert cls.__doc__ == doc and cls.__module__ == "_vantrel" and "." not in cls.__qualname__
        obj = cls(None, io.BytesIO())
        assert not hasattr(obj, "__dict__")
        with pytest.raises(TypeError):
            weakref.ref(obj)
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
    assert str(__import__("inspect").signature(v.HTMLConverter)).startswith(
        "(rsrcmgr, outfp, codec='utf-8', pageno=1, laparams=None, scale=1.0, fontscale=1.0, layoutmode='normal'")


@pytest.mark.parametrize(
    ("call", "param"),
    [
        (lambda: v.TextConverter(None, io.BytesIO(), codec=1), "codec"),
        (lambda: v.XMLConverter(None, io.BytesIO(), pageno="1"), "pageno"),
        (lambda: v.HOCRConverter(None, io.BytesIO(), laparams={}), "laparams"),
        (lambda: v.TextConverter(None, io.BytesIO(), showpageno=1), "showpageno"),
        (lambda: v.XMLConverter(None, io.BytesIO())._receive_layout(3), "ltpage"),
        (lambda: v.TagExtractor(None, io.BytesIO()).write(b"x"), "text"),
        # pdfminer.six's pages are not ours: only its literals are accepted (as tags).
        (lambda: v.TextConverter(None, io.BytesIO())._receive_layout(
            __import__("pdfminer.layout").layout.LTPage(1, (0, 0, 10, 10))), "ltpage"),
    ],
)
def test_argument_errors_name_the_parameter(call, param):
    with pytest.raises(TypeError, match=f"argument '{param}'"):
        call()
    with pytest.raises(TypeError):
        v.TextConverter(None)
    with pytest.raises(OverflowError):
        v.HTMLConverter(None, io.BytesIO(), pagemargin=2**31)


# ---------------------------------------------------------------- against the core converters


@hooks
@pytest.mark.parametrize("path", params(FILES), ids=lambda p: str(p.relative_to(CORPUS)))
def test_same_writes_as_the_core_converters_on_corpus_pages(path):
    pages = pages_of(str(path.relative_to(CORPUS)))
    for variant in ("text", "xml", "html", "hocr"):
        assert render(variant, pages).writes == v._core_convert_for_tests(variant, pages), variant


@hooks
@pytest.mark.parametrize("variant", sorted(VARIANTS))
def test_same_writes_as_the_core_converters_under_options(variant):
    kind, options = VARIANTS[variant]
    for name in SAMPLE:
        pages = pages_of(name)
        rec = render(variant, pages)
        assert rec.writes == v._core_convert_for_tests(kind, pages, **options)
        assert rec.flushes == 1 and b"" not in rec.writes


def test_iterating_a_page_or_sharing_it_changes_nothing():
    pages = pages_of("pdfminer-samples/simple4.pdf")
    before = render("xml", pages).writes
    for p in pages:
        list(p)
        for item in p:
            if hasattr(item, "__iter__"):
                list(item)
    assert render("xml", pages).writes == before
    assert b'<textbox id="0"' in b"".join(before) and b"<layout>" in b"".join(before)


# ---------------------------------------------------------------- rebuilt pages


@hooks
@pytest.mark.parametrize("name", SAMPLE)
def test_page_without_its_core_page_is_rebuilt_from_its_items(name):
    pages = pages_of(name)
    rebuilt = [v._page_without_core_for_tests(p) for p in pages]
    # Text does not depend on groups or reading-order indexes.
    assert b"".join(render("text", rebuilt).writes) == b"".join(render("text", pages).writes)
    xml = b"".join(render("xml", rebuilt).writes).decode()
    assert "<layout>" not in xml
    if "<textbox" in xml:
        assert all(i == "-1" for i in __import__("re").findall(r'<textbox id="([^"]*)"', xml))
    assert xml.count("<text ") == b"".join(render("xml", pages).writes).decode().count("<text ")


@hooks
def test_rebuilt_shapes_and_figures():
    pages = pages_of("py-pdf-samples/003-pdflatex-image/pdflatex-image.pdf")
    a = b"".join(render("xml", pages).writes).decode()
    b = b"".join(render("xml", [v._page_without_core_for_tests(p) for p in pages]).writes).decode()
    # A figure with a non-identity matrix keeps its box; images come back whole.
    for tag in ("<figure ", "<image "):
        assert [ln for ln in a.splitlines() if ln.startswith(tag)] == [ln for ln in b.splitlines() if ln.startswith(tag)]


# ---------------------------------------------------------------- construction and close


def test_heads_closes_and_flushes():
    out = io.BytesIO()
    x = v.XMLConverter(None, out)
    x.close()
    assert out.getvalue() == b'<?xml version="1.0" encoding="utf-8" ?>\n<pages>\n</pages>\n'
    x.close()
    assert out.getvalue().endswith(b"</pages>\n</pages>\n")

    rec = Recorder()
    t = v.TextConverter(None, rec)
    assert rec.writes == []
    t.close()
    assert rec.writes == [] and rec.flushes == 1
    t._receive_layout(pages_of("pdfminer-samples/simple1.pdf")[0])
    assert rec.writes[-1] == b"\x0c"

    for cls in (v.HTMLConverter, v.HOCRConverter):
        rec = Recorder()
        cls(None, rec)
        assert rec.writes and rec.flushes == 0  # the head, written at once; dropping writes nothing

    class NoFlush:
        def __init__(self):
            self.data = b""

        def write(self, d):
            self.data += d

    nf = NoFlush()
    conv = v.HOCRConverter(None, nf, codec="latin-1")
    conv.close()
    assert b"latin-1" in nf.data and nf.data.endswith(b"</html>\n")


def html_of(page, **options):
    out = io.BytesIO()
    c = v.HTMLConverter(None, out, **options)
    c._receive_layout(page)
    c.close()
    return out.getvalue().decode()


def test_html_colour_maps():
    page = pages_of("pdfminer-samples/simple1.pdf")[0]
    plain = html_of(page)
    debug = html_of(page, debug=1)
    assert debug != plain and "border: textline" not in plain
    assert html_of(page, debug=1, scale=2.0) != html_of(page, scale=2.0)
    own = html_of(page, debug=1, rect_colors={"page": "olive"})
    assert "olive" in own and own != debug
    out = io.BytesIO()
    with pytest.raises(TypeError, match="rect_colors"):
        v.HTMLConverter(None, out, rect_colors=["red"])
    assert out.getvalue().startswith(b"<html>")
    with pytest.raises(TypeError):
        v.HTMLConverter(None, io.BytesIO(), text_colors={"char": 1})


# ---------------------------------------------------------------- TagExtractor


def test_tag_extractor():
    rec = Recorder()
    t = v.TagExtractor(None, rec)
    assert t.pageno() == 0
    t.begin_tag("P", {})
    t.write("x")
    t.end_tag()
    assert rec.writes == [b"<P>", b"x", b"</P>"]
    t.end_tag()
    assert len(rec.writes) == 3
    t.begin_tag(v.LIT("Span"), None)
    t.do_tag("B&", {"K": 1})
    t.end_tag()
    assert rec.writes[3:] == [b"<Span>", b"<B&amp;>", b"</Span>"]
    t.increment_pageno()
    t.increment_pageno()
    assert t.pageno() == 2
    t.close()
    assert rec.flushes == 1


def test_tags_from_python_objects():
    from pdfminer.psparser import LIT as pdfminer_lit

    class Named:
        def __init__(self, name):
            self.name = name

    rec = Recorder()
    t = v.TagExtractor(None, rec)
    for tag in ("P", v.LIT("P"), Named("P"), Named(b"P"), pdfminer_lit("P")):
        t.do_tag(tag, None)
    assert rec.writes == [b"<P>"] * 5
    with pytest.raises(TypeError, match="argument 'tag'"):
        t.begin_tag(3, None)
    with pytest.raises(TypeError):
        t.begin_tag(Named(3), None)


# ---------------------------------------------------------------- failing writers


class Failing(Recorder):
    def __init__(self, fail_at, exc):
        super().__init__()
        self.fail_at = fail_at
        self.exc = exc
        self.calls = 0

    def write(self, data):
        self.calls += 1
        if self.calls == self.fail_at:
            raise self.exc
        return super().write(data)

    def flush(self):
        self.calls += 1
        super().flush()


@pytest.mark.parametrize("exc_type", [OSError, KeyboardInterrupt])
def test_first_exception_of_write_is_raised_and_nothing_more_is_written(exc_type):
    pages = pages_of("pdfminer-samples/simple1.pdf")
    exc = exc_type(28, "No space left on device") if exc_type is OSError else exc_type()
    w = Failing(fail_at=4, exc=exc)  # the head is two writes; the page's second write fails
    conv = v.XMLConverter(None, w)
    assert len(w.writes) == 2
    with pytest.raises(exc_type) as info:
        conv._receive_layout(pages[0])
    assert info.value is exc
    assert "in write" in "".join(traceback.format_tb(info.value.__traceback__))
    assert w.calls == 4 and len(w.writes) == 3 and w.flushes == 0
    # The next call writes again.
    conv.close()
    assert w.writes[-1] == b"</pages>\n" and w.flushes == 1


def test_failures_in_constructor_flush_and_text_mode_files():
    w = Failing(fail_at=1, exc=OSError("closed"))
    with pytest.raises(OSError, match="closed"):
        v.HOCRConverter(None, w)
    assert w.calls == 1

    class BadFlush(Recorder):
        def flush(self):
            raise ValueError("flush failed")

    with pytest.raises(ValueError, match="flush failed"):
        v.TextConverter(None, BadFlush()).close()
    # A text-mode file refuses bytes: its TypeError is raised, not dropped.
    with pytest.raises(TypeError):
        v.XMLConverter(None, io.StringIO())
    with pytest.raises(AttributeError):
        v.XMLConverter(None, object())
    # A failing write in one call is not carried into the next.
    w = Failing(fail_at=2, exc=OSError("once"))
    t = v.TagExtractor(None, w)
    t.write("a")
    with pytest.raises(OSError):
        t.write("b")
    t.write("c")
    assert w.writes == [b"a", b"c"]


# ---------------------------------------------------------------- re-entrant calls


def test_reentrant_calls_from_inside_write():
    seen = []

    class Reenter(Recorder):
        def write(self, data):
            if self.target is not None and not seen:
                try:
                    self.target.close()
                except RuntimeError as e:
                    seen.append(str(e))
                try:
                    self.target.pageno()
                except RuntimeError as e:
                    seen.append(str(e))
                except AttributeError:
                    pass
                other = io.BytesIO()
                v.TagExtractor(None, other).do_tag("Q", None)  # another object is free
                seen.append(other.getvalue())
            return super().write(data)

    w = Reenter()
    w.target = None
    t = v.TagExtractor(None, w)
    w.target = t
    t.begin_tag("P", None)
    assert seen == ["Already borrowed", "Already mutably borrowed", b"<Q>"]
    assert w.writes == [b"<P>"]

    # Unhandled, the refusal is the call's first failure.
    class Raw(Recorder):
        def write(self, data):
            self.conv.write("again")

    r = Raw()
    t2 = v.TagExtractor(None, r)
    r.conv = t2
    with pytest.raises(RuntimeError, match="Already borrowed"):
        t2.write("x")


# ---------------------------------------------------------------- garbage collection


def test_converter_and_file_cycle_is_collected():
    class Sink(Recorder):
        pass

    for cls in (v.TextConverter, v.XMLConverter, v.HTMLConverter, v.HOCRConverter, v.TagExtractor):
        s = Sink()
        s.conv = cls(None, s)
        ref = weakref.ref(s)
        del s
        gc.collect()
        assert ref() is None, cls
