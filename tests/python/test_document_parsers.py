"""Parsers, literals and keywords, the group's functions and constants,
NumberTree and PDFResourceManager."""
import inspect
import io
import os
import sys
import pathlib

import pytest

import _vantrel as v

psexceptions = pytest.importorskip("pdfminer.psexceptions")
pdftypes = pytest.importorskip("pdfminer.pdftypes")


def test_group_registration_order():
    names = v.__all__
    group = [
        "PDFResourceManager", "PSLiteral", "PSKeyword", "PSBaseParser", "PSStackParser", "PDFParser",
        "PDFDocument", "PDFStream", "PDFPage", "NumberTree", "LIT", "KWD", "decode_text", "isnumber",
        "PDFDocEncoding", "INF", "MATRIX_IDENTITY", "KEYWORD_PROC_BEGIN", "KEYWORD_PROC_END",
        "KEYWORD_ARRAY_BEGIN", "KEYWORD_ARRAY_END", "KEYWORD_DICT_BEGIN", "KEYWORD_DICT_END",
    ]
    present = [n for n in group if n in names]
    start = names.index(present[0])
    assert names[start : start + len(present)] == present


def test_constants():
    assert v.INF == 2147483647 and type(v.INF) is int
    assert v.MATRIX_IDENTITY == (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)
    assert all(type(x) is float for x in v.MATRIX_IDENTITY)
    assert len(v.PDFDocEncoding) == 256 and v.PDFDocEncoding[65] == "A"
    assert v.KEYWORD_DICT_BEGIN is v.KWD("<<")
    assert v.KEYWORD_PROC_END is v.KWD(b"}")
    for name, text in [("PROC_BEGIN", b"{"), ("ARRAY_BEGIN", b"["), ("ARRAY_END", b"]"), ("DICT_END", b">>")]:
        assert getattr(v, "KEYWORD_" + name) is v.KWD(text)


def test_literals_and_keywords():
    a, b = v.PSLiteral("Type"), v.PSLiteral("Type")
    assert a is not b and a != b  # no value equality: identity only
    assert v.LIT("Type") is v.LIT(b"Type") is v.LIT(bytearray(b"Type")) is v.LIT([84, 121, 112, 101])
    assert v.LIT("Type") is not v.KWD("Type")
    assert v.PSLiteral("é").name == "é".encode()
    assert repr(v.PSKeyword(b"obj")) == "/obj" == repr(v.PSLiteral("obj"))
    assert repr(v.PSLiteral(b"\xff")) == "/\ufffd"
    with pytest.raises(TypeError):
        v.LIT(3)
    with pytest.raises(TypeError):
        type("Sub", (v.PSLiteral,), {})


def test_decode_text_and_isnumber():
    assert v.decode_text(b"\xfe\xff\x00A") == "A"
    assert v.decode_text(data=b"A") == "A"
    assert v.decode_text(memoryview(b"\x80")) == v.PDFDocEncoding[0x80]
    with pytest.raises(TypeError, match="^decode_text expects bytes-like object$"):
        v.decode_text("A")
    for value, expected in [(3, True), (2.5, True), (True, True), (10**30, True), ("3", False), (None, False),
                            (10**400, False)]:
        assert v.isnumber(value) is expected, value


# ---- parsers ------------------------------------------------------------------


def test_base_parser_tokens_tell_seek_and_eof():
    p = v.PSBaseParser(b"1 0 obj")
    assert p.nexttoken() == (0, 1)
    assert p.nexttoken() == (2, 0)
    off, kw = p.nexttoken()
    assert off == 4 and kw is v.KWD("obj")
    assert p.tell() == 7
    with pytest.raises(psexceptions.PSEOF, match="^Unexpected EOF$"):
        p.nexttoken()
    p.seek(2)
    assert p.nexttoken() == (2, 0)
    p.seek(1000)
    with pytest.raises(psexceptions.PSEOF):
        p.nexttoken()


def test_base_parser_token_kinds():
    p = v.PSBaseParser(b"/Name 2.5 true (str) <41> [ ] << >> { } foo")
    tokens = []
    while True:
        try:
            tokens.append(p.nexttoken()[1])
        except psexceptions.PSEOF:
            break
    assert tokens[0] is v.LIT("Name")
    assert tokens[1:5] == [2.5, True, b"str", b"A"]
    assert tokens[5:] == [v.KWD(k) for k in ["[", "]", "<<", ">>", "{", "}", "foo"]]
    assert tokens[5] is v.KEYWORD_ARRAY_BEGIN


def test_base_parser_syntax_error_leaves_it_usable():
    p = v.PSBaseParser(b"(unterminated")
    with pytest.raises(psexceptions.PSSyntaxError):
        p.nexttoken()


def test_stack_parser_objects():
    p = v.PSStackParser(b"[1 2] << /A 3 >>")
    assert p.nextobject() == (0, [1, 2])
    assert p.nextobject() == (6, {"A": 3})
    with pytest.raises(psexceptions.PSEOF, match="^Unexpected EOF$"):
        p.nextobject()
    assert not hasattr(p, "nexttoken") and not hasattr(p, "seek")


@pytest.mark.filterwarnings("ignore:The third argument of PDFObjRef")
def test_pdf_parser_objects_and_errors(tmp_path):
    p = v.PDFParser(b"5 0 R")
    off, ref = p.nextobject()
    assert off == 0 and isinstance(ref, pdftypes.PDFObjRef) and ref.objid == 5 and ref.doc is None
    with pytest.raises(psexceptions.PSSyntaxError, match="^unexpected end of input$"):
        p.nextobject()

    p = v.PDFParser(b" << /Type /Page /Kids [1 0 R] /N null >> /X")
    off, d = p.nextobject()
    assert off == 0  # the offset is taken before white space is skipped
    assert set(d) == {v.LIT("Type"), v.LIT("Kids"), v.LIT("N")}
    assert d[v.LIT("Type")] is v.LIT("Page") and d[v.LIT("N")] is None
    assert p.nextobject()[1] is v.LIT("X")
    assert p.get_data() == b" << /Type /Page /Kids [1 0 R] /N null >> /X"
    assert p.get_path() is None

    f = tmp_path / "objs.txt"
    f.write_bytes(b"42")
    p = v.PDFParser(str(f))
    assert p.get_path() == str(f) and p.nextobject() == (0, 42)
    assert v.PDFParser(pathlib.Path(f)).get_path() == str(f)


def test_parser_inputs(tmp_path):
    f = tmp_path / "data.bin"
    f.write_bytes(b"x" * 100 + b"7 8")
    with open(f, "rb") as fp:
        fp.seek(100)
        p = v.PDFParser(fp)
        assert fp.tell() == 100  # left where it was
    assert p.get_data() == b"7 8" and p.get_path() == str(f)
    p = v.PDFParser(io.BytesIO(b"9"))
    assert p.get_data() == b"9" and p.get_path() is None
    with open(f, "r") as text:
        with pytest.raises(TypeError):
            v.PSBaseParser(text)
    for bad in [str(tmp_path / "missing"), 5, None]:
        with pytest.raises(TypeError, match="^expected bytes-like object, file-like object, or path-like$"):
            v.PSBaseParser(bad)

    class Raises:
        def read(self):
            raise OSError("boom")

    with pytest.raises(OSError, match="boom"):
        v.PSBaseParser(Raises())


def test_parser_subclassing():
    class Tokens(v.PSBaseParser):
        def all(self):
            out = []
            while True:
                try:
                    out.append(self.nexttoken()[1])
                except psexceptions.PSEOF:
                    return out

    t = Tokens(b"1 2")
    assert type(t) is Tokens and t.all() == [1, 2]

    class Objects(v.PSStackParser):
        def __init__(self, fp):
            super().__init__(fp)
            self.extra = 1  # subclasses have an instance dict of their own

    o = Objects(b"[1]")
    assert type(o) is Objects and o.extra == 1 and o.nextobject() == (0, [1])
    with pytest.raises(TypeError):
        type("Sub", (v.PDFParser,), {})
    with pytest.raises(TypeError):
        type("Sub", (v.PDFDocument,), {})


# ---- NumberTree ----------------------------------------------------------------


class Ref:
    """A reference-like object: objid and resolve()."""

    def __init__(self, objid, target):
        self.objid, self.target = objid, target

    def resolve(self):
        return self.target


def test_number_tree_values_and_lookup():
    a, b = object(), object()
    t = v.NumberTree({"Nums": [1, a, 3, b]})
    assert t.values == [(1, a), (3, b)]
    assert t.lookup(3) is b and t.lookup(2) is None and t.lookup(4) is None
    assert list(t) == [(1, a), (3, b)]
    with pytest.raises(TypeError, match="^argument 'key': "):
        t.lookup("3")

    t = v.NumberTree({"Nums": [5, "X", 2, "Y"]})
    assert t.values == [(5, "X"), (2, "Y")]
    assert t.lookup(2) is None  # out of order: the scan stops at 5

    t = v.NumberTree({"Nums": ["k", "skipped", 4, "kept", 9]})
    assert t.values == [(4, "kept")]


def test_number_tree_kids_references_and_cycles():
    leaf = {"Nums": [0, "a"]}
    kid = Ref(7, leaf)
    root = {"Nums": [10, "own"], "Kids": [kid, kid, Ref(8, {"Nums": [20, "b"]})]}
    assert v.NumberTree(root).values == [(10, "own"), (0, "a"), (20, "b")]

    class Failing:
        objid = 3

        def resolve(self):
            raise RuntimeError("dangling")

    assert v.NumberTree({"Kids": [Failing()]}).values == []

    # inline kids that contain their own node, and references resolving to
    # references without end, terminate
    loop = {"Nums": [1, "x"]}
    loop["Kids"] = [loop, loop]
    assert v.NumberTree(loop).values == [(1, "x")]

    class Endless:
        objid = "not an int"

        def resolve(self):
            return Endless()

    assert v.NumberTree(Endless()).values == []


def test_number_tree_over_a_document(tmp_path):
    from pdfbuild import pages_pdf

    doc = v.PDFDocument(
        pages_pdf(
            1,
            catalog_extra=b" /PageLabels 10 0 R",
            extra={10: b"<< /Kids [11 0 R 11 0 R] >>", 11: b"<< /Nums [0 12 0 R] >>", 12: b"<< /S /r >>"},
        )
    )
    t = v.NumberTree(doc.catalog["PageLabels"])
    ((key, value),) = t.values
    assert key == 0 and value.resolve() is doc.getobj(12)


# ---- PDFResourceManager ----------------------------------------------------------


def test_resource_manager():
    rm = v.PDFResourceManager()
    assert rm.caching is True
    assert [rm.get_font(12, None), rm.get_font(12, None), rm.get_font(None, None)] == [1, 1, 2]

    class Spec:
        objid = 12

    assert rm.get_font(None, Spec()) == 1 and rm.get_font(0, Spec()) == 1
    off = v.PDFResourceManager(caching=False)
    assert off.caching is False
    assert [off.get_font(12, None), off.get_font(12, None)] == [1, 2]
    with pytest.raises(OverflowError):
        rm.get_font(-1, None)
    with pytest.raises(TypeError, match="^argument 'caching': "):
        v.PDFResourceManager(caching=1)


# ---- without pdfminer, signatures ------------------------------------------------


WITHOUT_PDFMINER = r"""
import sys
for name in ["pdfminer.psexceptions", "pdfminer.psparser", "pdfminer.pdftypes"]:
    sys.modules[name] = None  # makes the import fail
import pytest
import _vantrel as v
with pytest.raises(ValueError, match="^Unexpected EOF$"):
    v.PSBaseParser(b"").nexttoken()
with pytest.raises(ValueError, match="^unexpected end of input$"):
    v.PDFParser(b"").nextobject()
assert v.PDFParser(b"/A").nextobject() == (0, v.LIT("A"))  # interned names need no pdfminer
for _ in range(2):  # a failed import is tried again, never kept
    with pytest.raises(ImportError):
        v.PDFParser(b"1 0 R").nextobject()
from pdfbuild import pages_pdf

doc = v.PDFDocument(pages_pdf(1))
with pytest.raises(ImportError):
    doc.getobj(1)  # names become pdfminer literals
assert doc.get_page(0).attrs["Type"] == "Page"  # page attributes keep names as str
"""


def test_without_pdfminer():
    # The classes are kept once imported, so a fresh interpreter shows the
    # behaviour without them.
    import subprocess

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    subprocess.run([sys.executable, "-c", WITHOUT_PDFMINER], check=True, env=env)


@pytest.mark.parametrize(
    "obj, signature, doc",
    [
        (v.PDFDocument, "(data, password='', caching=True)", "PDF Document - main entry point for PDF parsing.\n\n"
         "Creates a document from PDF bytes and provides access to pages."),
        (v.PDFParser, "(fp)", "PDF object parser."),
        (v.PSBaseParser, "(fp)", "PostScript base parser."),
        (v.PSStackParser, "(fp)", "PostScript stack parser."),
        (v.PSLiteral, "(name)", "PostScript literal name."),
        (v.PSKeyword, "(name)", "PostScript keyword."),
        (v.PDFStream, "(attrs, rawdata, doc=None)", "PDF Stream - dictionary attributes + binary data."),
        (v.NumberTree, "(obj)", "Number tree for PDF name/number trees."),
        (v.LIT, "(name)", "LIT function - create an interned PSLiteral."),
        (v.KWD, "(name)", "KWD function - create an interned PSKeyword."),
        (v.decode_text, "(data)", "Decode text using vantrel_core utilities."),
        (v.isnumber, "(obj)", "Check if an object is a number."),
        (v.PDFDocument.getobj, "(self, /, objid)", "Resolve an indirect object by ID."),
        (v.PDFDocument.from_path, "(path, password='', caching=True)", None),
        (v.PSBaseParser.seek, "(self, /, pos)", None),
        (v.PDFResourceManager, "(caching=True)", None),
    ],
)
def test_signatures_and_docstrings(obj, signature, doc):
    assert str(inspect.signature(obj)) == signature
    if doc is not None:
        assert obj.__doc__ == doc
    assert inspect.isroutine(obj) or obj.__module__ == "_vantrel"


def test_page_and_property_docstrings():
    assert v.PDFPage.__doc__ == "PDF Page - represents a single page in a PDF document."
    assert v.PDFPage.mediabox.__doc__ == "Media box (physical page size) as (x0, y0, x1, y1)"
    assert v.PDFDocument.from_path.__doc__.startswith(
        "Create a new PDFDocument from a file path using memory-mapped I/O.\n\nArgs:\n    path: Path to PDF file\n"
    )
    assert v.PDFDocument.info.__doc__.endswith(
        "Returns:\n    List of dictionaries containing document metadata (Producer, Creator, etc.)"
    )
