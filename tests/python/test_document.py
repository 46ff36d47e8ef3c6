"""PDFDocument: inputs, opening, objects, trailers, catalog and info."""
import array
import gc
import io
import os
import pathlib
import sys
import zlib

import pytest

import _vantrel as v
from pdfbuild import build_pdf, pages_pdf

pdftypes = pytest.importorskip("pdfminer.pdftypes")
psparser = pytest.importorskip("pdfminer.psparser")

SIMPLE = pages_pdf(
    3,
    extra={
        20: b"<< /Kind /Thing /Child 21 0 R /Twice [21 0 R 21 0 R] /Text (x) /Missing 99 0 R >>",
        21: b"<< /Up 20 0 R /N 7 >>",
        22: b"(Producer text)",
        23: b"<< /Producer 22 0 R /Title (T) >>",
    },
)
SIMPLE_INFO = build_pdf(
    {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [] /Count 0 >>",
        3: b"(made here)",
        4: b"<< /Producer 3 0 R /Title (T) >>",
    },
    info=4,
)


# ---- inputs -------------------------------------------------------------------


def test_bytes_and_readonly_views_are_shared_without_a_copy():
    data = bytes(SIMPLE)
    before = sys.getrefcount(data)
    doc = v.PDFDocument(data)
    assert sys.getrefcount(data) == before + 1  # the buffer stays acquired
    doc2 = v.PDFDocument(memoryview(data))
    assert sys.getrefcount(data) == before + 2
    del doc, doc2
    gc.collect()
    assert sys.getrefcount(data) == before


def test_writable_buffers_and_readonly_views_of_them_are_copied():
    ba = bytearray(SIMPLE)
    doc = v.PDFDocument(ba)
    ba[:] = b"garbage"  # the document has its own copy
    assert doc.getobj(21)["N"] == 7

    # A read-only view does not stop the bytearray behind it from changing.
    for make in (lambda b: memoryview(b).toreadonly(), lambda b: memoryview(memoryview(b).toreadonly())):
        ba = bytearray(SIMPLE)
        doc = v.PDFDocument(make(ba))
        ba.append(0)  # not exported: the document holds a copy
        ba[:] = b"garbage"
        assert doc.getobj(21)["N"] == 7


def test_readonly_memory_maps_and_views_of_bytes_are_shared(tmp_path):
    import mmap

    path = tmp_path / "doc.pdf"
    path.write_bytes(SIMPLE)
    with open(path, "rb") as f:
        m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
    doc = v.PDFDocument(m)
    with pytest.raises(BufferError):
        m.close()  # exported: shared, not copied
    del doc
    gc.collect()
    # A writable map can change under the parser: copied.
    with open(path, "r+b") as f:
        w = mmap.mmap(f.fileno(), 0)
    doc = v.PDFDocument(memoryview(w).toreadonly())
    w.close()
    assert doc.getobj(21)["N"] == 7
    m.close()


def test_non_contiguous_view_is_copied_in_logical_order():
    spread = bytearray(2 * len(SIMPLE))
    spread[::2] = SIMPLE
    doc = v.PDFDocument(memoryview(bytes(spread))[::2])
    assert doc.getobj(21)["N"] == 7


@pytest.mark.parametrize(
    "data", [array.array("i", [1, 2]), array.array("b", [1, 2]), 5, "text", None]
)
def test_non_byte_data_is_refused(data):
    with pytest.raises(TypeError, match="^data must be a bytes-like object$"):
        v.PDFDocument(data)


def test_argument_errors_and_parse_failure():
    with pytest.raises(TypeError, match=r"^argument 'password': "):
        v.PDFDocument(SIMPLE, password=1)
    with pytest.raises(TypeError, match=r"^argument 'caching': "):
        v.PDFDocument(SIMPLE, caching=1)
    with pytest.raises(ValueError, match="^Failed to parse PDF: "):
        v.PDFDocument(b"")
    with pytest.raises(TypeError):
        type("Sub", (v.PDFDocument,), {})


def test_from_path(tmp_path):
    p = tmp_path / "a.pdf"
    p.write_bytes(SIMPLE)
    doc = v.PDFDocument.from_path(str(p), caching=False)
    assert doc.getobj(21)["N"] == 7
    with pytest.raises(ValueError, match="^Failed to open PDF: "):
        v.PDFDocument.from_path(str(tmp_path / "missing.pdf"))
    with pytest.raises(ValueError, match="^Failed to mmap PDF: "):
        v.PDFDocument.from_path(str(tmp_path))
    empty = tmp_path / "empty.pdf"
    empty.write_bytes(b"")
    with pytest.raises(ValueError, match="^Failed to parse PDF: "):
        v.PDFDocument.from_path(str(empty))
    with pytest.raises(TypeError):
        v.PDFDocument.from_path(p)
    with pytest.raises(ValueError, match="^Failed to open PDF: "):
        v.PDFDocument.from_path(str(p) + "\0ignored")


# ---- objects ------------------------------------------------------------------


def test_getobj_returns_the_identical_object_each_time():
    doc = v.PDFDocument(SIMPLE)
    first = doc.getobj(20)
    assert doc.getobj(20) is first
    first["Added"] = 1
    assert doc.getobj(20)["Added"] == 1
    # Without caching in the core the Python-level identity still holds.
    doc = v.PDFDocument(SIMPLE, caching=False)
    assert doc.getobj(20) is doc.getobj(20)


def test_getobj_keeps_references_and_names_as_pdfminer_objects():
    doc = v.PDFDocument(SIMPLE)
    obj = doc.getobj(20)
    assert isinstance(obj["Kind"], psparser.PSLiteral) and obj["Kind"].name == b"Thing"
    child = obj["Child"]
    assert isinstance(child, pdftypes.PDFObjRef)
    assert child.objid == 21 and child.doc is doc
    assert child.resolve() is doc.getobj(21)
    assert obj["Text"] == b"x"


def test_dictionaries_keep_the_file_order_of_their_keys():
    # Small dictionaries and large ones (searched through an index), repeated
    # keys keeping their first place as in pdfminer.six.
    small = [b"Zeta", b"Alpha", b"Mid", b"B"]
    large = [b"K%d" % ((i * 37) % 101) for i in range(101)]
    body = lambda keys: b"<< " + b" ".join(b"/%s %d" % (k, i) for i, k in enumerate(keys)) + b" >>"
    data = pages_pdf(1, extra={20: body(small), 21: body(large), 22: b"<< /A 1 /B 2 /A 3 >>",
                               23: body(large) + b"\nstream\nxx\nendstream"})
    doc = v.PDFDocument(data)
    from pdfminer.pdfdocument import PDFDocument
    from pdfminer.pdfparser import PDFParser

    theirs = PDFDocument(PDFParser(io.BytesIO(data)))
    for objid in (1, 2, 20, 21, 22):
        assert list(doc.getobj(objid)) == list(theirs.getobj(objid)), objid
    assert list(doc.getobj(20)) == [k.decode() for k in small]
    assert list(doc.getobj(21)) == [k.decode() for k in large]
    assert doc.getobj(22) == {"A": 3, "B": 2}
    assert list(doc.getobj(23).attrs) == list(theirs.getobj(23).attrs)
    assert list(doc.catalog) == list(theirs.catalog)


def test_getobj_errors():
    doc = v.PDFDocument(SIMPLE)
    with pytest.raises(ValueError, match="^Failed to resolve object: PDF object not found: 0$"):
        doc.getobj(0)
    with pytest.raises(ValueError, match="^Failed to resolve object: "):
        doc.getobj(99)
    with pytest.raises(OverflowError):
        doc.getobj(-1)
    with pytest.raises(OverflowError):
        doc.getobj(2**32)
    with pytest.raises(TypeError, match="^argument 'objid': "):
        doc.getobj("1")


def test_catalog_xrefs_and_info():
    doc = v.PDFDocument(SIMPLE_INFO)
    cat = doc.catalog
    assert cat["Type"].name == b"Catalog"
    assert isinstance(cat["Pages"], pdftypes.PDFObjRef) and cat["Pages"].doc is doc
    (trailer,) = doc.xrefs
    assert isinstance(trailer["Root"], pdftypes.PDFObjRef) and trailer["Info"].objid == 4
    assert doc.xref_objids == [[1, 2, 3, 4]]
    assert doc.xref_fallbacks == [False]
    # info resolves its references
    assert doc.info == [{"Producer": b"made here", "Title": b"T"}]


def test_sections_of_an_updated_file_and_a_rebuilt_one():
    base = SIMPLE_INFO
    # an incremental update: object 3 replaced, /Prev to the first section
    prev = int(base.rsplit(b"startxref\n", 1)[1].split(b"\n")[0])
    at = len(base)
    update = b"3 0 obj\n(updated)\nendobj\n"
    xref_at = at + len(update)
    update += b"xref\n3 1\n%010d 00000 n \n" % at
    update += b"trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (prev, xref_at)
    doc = v.PDFDocument(base + update)
    assert len(doc.xrefs) == len(doc.xref_objids) == len(doc.xref_fallbacks) == 2
    assert doc.xref_objids[0] == [3]
    assert doc.info[0]["Producer"] == b"updated"

    broken = SIMPLE_INFO.replace(b"startxref", b"startxrax")
    doc = v.PDFDocument(broken)
    assert doc.xref_fallbacks == [True]


def test_resolving_conversion_gives_none_for_repeats_cycles_and_missing_objects():
    doc = v.PDFDocument(
        build_pdf(
            {
                1: b"<< /Type /Catalog /Pages 2 0 R >>",
                2: b"<< /Type /Pages /Kids [] /Count 0 >>",
                3: b"<< /Self 4 0 R /Again [5 0 R 5 0 R] /Gone 99 0 R >>",
                4: b"<< /Back 4 0 R /V 1 >>",
                5: b"(five)",
            },
            info=3,
        )
    )
    (info,) = doc.info
    # each value converted with a fresh visited set: a repeat inside one value
    # is None, a cycle closes in None, a dangling reference is None
    assert info["Again"] == [b"five", None]
    assert info["Self"] == {"Back": None, "V": 1}
    assert info["Gone"] is None


# ---- streams ------------------------------------------------------------------


def test_stream_objects_decode_through_their_document():
    import zlib

    payload = b"BT /F1 12 Tf (hi) Tj ET"
    packed = zlib.compress(payload)
    doc = v.PDFDocument(
        pages_pdf(
            1,
            extra={
                30: b"<< /Length %d /Filter /FlateDecode /Ref 21 0 R >>\nstream\n" % len(packed)
                + packed
                + b"\nendstream",
                21: b"<< /N 7 >>",
            },
        )
    )
    s = doc.getobj(30)
    assert isinstance(s, v.PDFStream)
    assert s.rawdata == packed and s.get_rawdata() == packed
    assert s.get_data() == payload
    assert s.attrs["Filter"].name == b"FlateDecode"
    assert s.attrs["Ref"].doc is doc
    assert s.decipher is None
    assert repr(s) == "PDFStream(%d bytes)" % len(packed)


def test_decoded_stream_data_are_shared_by_every_handle():
    # Stream 40 has the same dictionary as stream 30 and other data. Every
    # handle of stream 30 (a document without an object cache parses a new
    # one per fetch) gets the one bytes object decoded first (no decoding
    # again); stream 40 and a constructed stream with other data keep their
    # own. Numbers 31-39 name the place of stream 30, whose header says 30:
    # they are not that stream.
    packed = zlib.compress(b"A" * 100000)
    other = zlib.compress(b"B" * 100000)
    stream = b"<< /Length %d /Filter /FlateDecode >>\nstream\n%s\nendstream"
    data = pages_pdf(1, extra={30: stream % (len(packed), packed), 40: stream % (len(other), other)})
    # Rows of the cross-reference table: line 2 + n is number n's.
    xref = data.rindex(b"\nxref\n") + 1
    lines = data[xref:].split(b"\n")
    lines[2 + 31:2 + 40] = [lines[2 + 30]] * 9
    doc = v.PDFDocument(data[:xref] + b"\n".join(lines), caching=False)
    first = doc.getobj(30).get_data()
    assert first == b"A" * 100000
    for n in range(31, 40):
        assert doc.getobj(30).get_data() is first, n
        with pytest.raises(ValueError, match="not found: %d" % n):
            doc.getobj(n)
    assert doc.getobj(40).get_data() == b"B" * 100000
    attrs = {"Filter": "FlateDecode"}
    made = v.PDFStream(attrs, packed, doc).get_data()
    assert made is v.PDFStream(attrs, bytes(packed), doc).get_data()
    assert v.PDFStream(attrs, other, doc).get_data() == b"B" * 100000
    # Another dictionary decodes otherwise, so it shares nothing.
    assert v.PDFStream({}, packed, doc).get_data() == packed


def test_constructed_streams():
    attrs = {"Length": 3, "Name": "X", "Items": [1, 2.5, b"s", None, True]}
    s = v.PDFStream(attrs, b"abc")
    assert s.attrs is attrs
    assert repr(s) == "PDFStream(3 bytes)"
    assert s.get_data() == b"abc" and s.decipher is None
    assert v.PDFStream({}, "é").rawdata == "é".encode()
    bad_doc = v.PDFStream({}, b"abc", doc=object())  # accepted here ...
    with pytest.raises(TypeError):
        bad_doc.get_data()  # ... refused when used
    assert v.PDFStream({}, b"abc", doc=None).get_data() == b"abc"


@pytest.mark.parametrize(
    "attrs, rawdata, error, message",
    [
        ([], b"", TypeError, "^argument 'attrs': "),
        ({}, 5, TypeError, "^rawdata must be bytes or str$"),
        ({"A": {1, 2}}, b"", TypeError, "^unsupported PDF object type$"),
        ({1: 2}, b"", TypeError, "str"),
        ({"A": [pdftypes.PDFObjRef(None, 3)]}, b"", TypeError, "^unsupported PDF object type$"),
        ({"A": 2**1100}, b"", TypeError, "^unsupported PDF object type$"),
    ],
)
def test_stream_constructor_errors(attrs, rawdata, error, message):
    with pytest.raises(error, match=message):
        v.PDFStream(attrs, rawdata)


def test_values_python_accepts_as_pdf_objects():
    class Index:
        def __index__(self):
            return 3

    class Named:
        name = b"N"

    ok = {
        "i": 2**63,  # too large for an integer: a real
        "idx": Index(),
        "ba": bytearray(b"ab"),
        "r": range(3),
        "t": (1, (2, [3])),
        "lit": psparser.LIT("Name"),
        "named": Named(),
        "kw": v.KWD("k"),
        "stream": v.PDFStream({}, b"x"),
        "nested": {"a": {"b": {}}},
    }
    v.PDFStream(ok, b"")


class _Index:
    def __index__(self):
        return 12


class _Named:
    name = b"FlateDecode"


_DEFLATED = zlib.compress(b"hello world")
_PNG_UP = zlib.compress(b"\x00abc\x00abd")  # two rows of three bytes, PNG filter None


@pytest.mark.parametrize(
    "attrs, raw, decoded",
    [
        # Names reach the core as names (the stream is inflated) ...
        ({"Filter": "FlateDecode"}, _DEFLATED, b"hello world"),
        ({"Filter": psparser.LIT("FlateDecode")}, _DEFLATED, b"hello world"),
        ({"Filter": v.LIT("FlateDecode")}, _DEFLATED, b"hello world"),
        ({"Filter": v.KWD("FlateDecode")}, _DEFLATED, b"hello world"),
        ({"Filter": _Named()}, _DEFLATED, b"hello world"),
        ({"Filter": ["FlateDecode"]}, _DEFLATED, b"hello world"),
        ({"Filter": ("FlateDecode",)}, _DEFLATED, b"hello world"),
        # ... while bytes are a PDF string and None is null: no filter.
        ({"Filter": b"FlateDecode"}, _DEFLATED, _DEFLATED),
        ({"Filter": None}, _DEFLATED, _DEFLATED),
        # Integers (also through __index__) are integers; a float and an int
        # beyond 64 bits (not wrapped) are reals, so no predictor is applied.
        ({"Filter": "FlateDecode", "DecodeParms": {"Predictor": 12, "Columns": 3}}, _PNG_UP, b"abcabd"),
        ({"Filter": "FlateDecode", "DecodeParms": {"Predictor": _Index(), "Columns": 3}}, _PNG_UP, b"abcabd"),
        ({"Filter": "FlateDecode", "DecodeParms": {"Predictor": 12.0, "Columns": 3}}, _PNG_UP, b"\x00abc\x00abd"),
        ({"Filter": "FlateDecode", "DecodeParms": {"Predictor": 2**64 + 12, "Columns": 3}}, _PNG_UP,
         b"\x00abc\x00abd"),
    ],
)
def test_python_values_reach_the_core_as_the_right_kind(attrs, raw, decoded):
    # The stream's core dictionary is what the document decodes with.
    doc = v.PDFDocument(SIMPLE)
    assert v.PDFStream(attrs, raw, doc).get_data() == decoded


def test_self_containing_values_raise_recursion_error():
    a = []
    a.append(a)
    with pytest.raises(RecursionError):
        v.PDFStream({"A": a}, b"")
    d = {}
    d["d"] = d
    with pytest.raises(RecursionError):
        v.PDFStream({"D": d}, b"")


# ---- lifetime -------------------------------------------------------------------


def _mapped(path):
    with open("/proc/self/maps") as f:
        return any(line.rstrip().endswith(str(path)) for line in f)


def test_a_document_in_a_reference_cycle_is_collected(tmp_path):
    p = tmp_path / "cycle.pdf"
    p.write_bytes(SIMPLE)
    doc = v.PDFDocument.from_path(str(p))
    doc.getobj(1)  # the cached catalog holds references that carry the document
    assert _mapped(p)
    del doc
    gc.collect()
    assert not _mapped(p)

    data = bytes(SIMPLE)
    before = sys.getrefcount(data)
    doc = v.PDFDocument(data)
    holder = {"doc": doc}
    doc.getobj(20)["loop"] = holder
    del doc, holder
    gc.collect()
    assert sys.getrefcount(data) == before


# ---- re-entry and threads --------------------------------------------------------


def test_conversions_may_call_back_into_the_document(monkeypatch):
    # pdfminer's classes run Python code during a conversion; that code may
    # use the same document (no lock is held meanwhile). The classes are
    # looked up once, so the hooks go into the classes themselves.
    doc = v.PDFDocument(SIMPLE)
    seen = []
    literal_init = psparser.PSLiteral.__init__

    def hooked(self, name):
        literal_init(self, name)
        if not seen:
            seen.append(doc.getobj(21))

    monkeypatch.setattr(psparser.PSLiteral, "__init__", hooked)
    obj = doc.getobj(20)
    assert seen and doc.getobj(21) is seen[0] and doc.getobj(20) is obj

    doc = v.PDFDocument(pages_pdf(1, page_extra={0: b"/Resources << /Font 4 0 R >>"}, extra={4: b"<< >>"}))
    page = doc.get_page(0)
    calls = []

    ref_init = pdftypes.PDFObjRef.__init__

    def hooked_ref(self, *args):
        ref_init(self, *args)
        if not calls:
            calls.append(page.attrs)  # another slot of the same page

    monkeypatch.setattr(pdftypes.PDFObjRef, "__init__", hooked_ref)
    assert isinstance(page.resources, dict) and calls


def test_threads_share_a_document():
    import threading

    from sample_corpus import FILES

    data = FILES[0].read_bytes() if FILES else SIMPLE
    doc = v.PDFDocument(data)
    objids = sorted({i for s in doc.xref_objids for i in s})
    errors = []

    def work():
        try:
            for _ in range(3):
                for i in objids:
                    try:
                        doc.getobj(i)
                    except ValueError:
                        pass
                for p in doc.get_pages():
                    p.attrs, p.resources, p.annots
        except BaseException as e:  # noqa: BLE001
            errors.append(e)

    old = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        threads = [threading.Thread(target=work) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(120)
        assert not any(t.is_alive() for t in threads)
    finally:
        sys.setswitchinterval(old)
    assert errors == []
    for i in objids[:20]:
        try:
            assert doc.getobj(i) is doc.getobj(i)
        except ValueError:
            pass
