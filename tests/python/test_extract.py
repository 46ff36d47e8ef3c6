import io
import os
import pathlib
import threading

import pytest

import _vantrel as v
from layoutpdf import stream
from page_gate import DEADLINE, PageGate, needs_gate
from pdfbuild import build_pdf
from sample_corpus import CORPUS, needs

PDFMINER = CORPUS / "pdfminer-samples"
FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "fixtures"

EXTRACTION = [
    "extract_text", "extract_text_from_path", "extract_pages", "extract_pages_from_path",
    "extract_pages_with_images", "extract_pages_with_images_from_path", "process_page", "process_pages",
]
COMMON = "password='', page_numbers=None, maxpages=0, caching=True, laparams=None"
SIGNATURES = {
    "extract_text": ("(data, " + COMMON + ")", "Extract text from PDF bytes."),
    "extract_text_from_path": ("(path, " + COMMON + ")",
                               "Extract text from a PDF file path using memory-mapped I/O."),
    "extract_pages": ("(data, " + COMMON + ")", "Extract pages (layout) from PDF bytes."),
    "extract_pages_from_path": ("(path, " + COMMON + ")",
                                "Extract pages (layout) from a PDF file path using memory-mapped I/O."),
    "extract_pages_with_images": ("(data, output_dir, " + COMMON + ")",
                                  "Extract pages (layout) from PDF bytes while exporting images."),
    "extract_pages_with_images_from_path": (
        "(path, output_dir, " + COMMON + ")",
        "Extract pages (layout) from a PDF file path while exporting images."),
    "process_page": ("(doc, page, laparams=None)", "Process a PDF page and return its layout."),
    "process_pages": ("(doc, laparams=None)", "Process all PDF pages and return their layouts."),
    "repair_pdf": ("(data)", "Repair a PDF and return the repaired bytes."),
}


def words_pdf(words):
    """One page per word, the word in Helvetica 12 at (72, 720)."""
    n = len(words)
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (10 + 2 * i) for i in range(n))
        + b"] /Count %d /MediaBox [0 0 612 792] >>" % n,
        3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    }
    for i, word in enumerate(words):
        objects[10 + 2 * i] = (b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> "
                               b"/Contents %d 0 R >>" % (11 + 2 * i))
        objects[11 + 2 * i] = stream(b"BT /F1 12 Tf 72 720 Td (%s) Tj ET" % word.encode())
    return build_pdf(objects)


WORDS = ["alpha", "beta", "gamma"]
DATA = words_pdf(WORDS)


@pytest.fixture
def pdf_path(tmp_path):
    p = tmp_path / "words.pdf"
    p.write_bytes(DATA)
    return str(p)


def page_texts(pages):
    out = []
    for page in pages:
        out.append("".join(box.get_text() for box in page if hasattr(box, "get_text")).strip())
    return out


def test_registration_order_and_signatures():
    names = v.__all__
    start = names.index("extract_text")
    assert names[start:start + len(EXTRACTION)] == EXTRACTION
    assert names.index("repair_pdf") > names.index("process_pages")
    for name, (sig, first_line) in SIGNATURES.items():
        fn = getattr(v, name)
        assert fn.__text_signature__ == sig
        assert fn.__doc__.split("\n")[0] == first_line


@pytest.mark.parametrize("kwargs, texts", [
    ({}, WORDS),
    ({"page_numbers": []}, []),
    ({"page_numbers": [2, 0, 2]}, ["alpha", "gamma"]),
    ({"page_numbers": (1, 7)}, ["beta"]),
    ({"page_numbers": range(1, 3)}, ["beta", "gamma"]),
    ({"maxpages": 1}, ["alpha"]),
    ({"maxpages": 0}, WORDS),
    ({"caching": False}, WORDS),
    ({"laparams": v.LAParams(boxes_flow=None)}, WORDS),
])
def test_page_selection(kwargs, texts, pdf_path):
    expected = "".join(t + "\n\n\f" for t in texts)
    assert v.extract_text(DATA, **kwargs) == expected
    assert v.extract_text_from_path(pdf_path, **kwargs) == expected
    for pages in (v.extract_pages(DATA, **kwargs), v.extract_pages_from_path(pdf_path, **kwargs)):
        assert isinstance(pages, list)
        assert page_texts(pages) == texts
        assert [p.pageid for p in pages] == [1 + WORDS.index(t) for t in texts]


def test_inputs_of_every_buffer_kind_agree():
    expected = v.extract_text(DATA)
    for data in (memoryview(DATA), bytearray(DATA), memoryview(b"x" + DATA + b"x")[1:-1]):
        assert v.extract_text(data) == expected
    assert page_texts(v.extract_pages(bytearray(DATA))) == WORDS


@pytest.mark.parametrize("name", ["extract_text", "extract_pages"])
def test_argument_errors(name, pdf_path):
    fn, from_path = getattr(v, name), getattr(v, name + "_from_path")
    with pytest.raises(TypeError, match="^data must be a bytes-like object$"):
        fn("not bytes")
    with pytest.raises(TypeError, match="^data must be a bytes-like object$"):
        fn(12)
    with pytest.raises(TypeError, match="^argument 'password': "):
        fn(DATA, password=None)
    with pytest.raises(TypeError, match="^argument 'page_numbers': "):
        fn(DATA, page_numbers="12")
    with pytest.raises(OverflowError):
        fn(DATA, page_numbers=[-1])
    with pytest.raises(OverflowError):
        fn(DATA, maxpages=-1)
    with pytest.raises(TypeError, match="^argument 'caching': "):
        fn(DATA, caching=1)
    with pytest.raises(TypeError, match="^argument 'laparams': "):
        fn(DATA, laparams={"char_margin": 2})
    with pytest.raises(TypeError, match="^argument 'path': "):
        from_path(pathlib.Path(pdf_path))
    with pytest.raises(ValueError, match="^boxes_flow should be None, or a number between -1 and \\+1$"):
        fn(DATA, laparams=v.LAParams(boxes_flow=2.0))
    with pytest.raises(TypeError):
        fn()


@pytest.mark.parametrize("name", ["extract_text", "extract_pages", "extract_pages_with_images"])
def test_document_and_file_errors(name, tmp_path):
    fn, from_path = getattr(v, name), getattr(v, name + "_from_path")
    extra = (str(tmp_path / "img"),) if "images" in name else ()
    with pytest.raises(ValueError, match="^Failed to parse PDF: "):
        fn(b"not a PDF at all", *extra)
    with pytest.raises(ValueError, match="^Failed to open PDF: "):
        from_path(str(tmp_path / "missing.pdf"), *extra)
    with pytest.raises(ValueError, match="^Failed to open PDF: "):
        from_path(str(tmp_path / "a\0b"), *extra)
    bad = tmp_path / "bad.pdf"
    bad.write_bytes(b"%PDF-1.4\nnothing else")
    with pytest.raises(ValueError, match="^Failed to parse PDF: "):
        from_path(str(bad), *extra)


@pytest.mark.parametrize("path", [FIXTURES / "document" / "encrypted_rc4.pdf",
                                  pytest.param(PDFMINER / "encryption" / "rc4-40.pdf",
                                               marks=needs(PDFMINER / "encryption" / "rc4-40.pdf"))],
                         ids=["fixture", "corpus"])
@pytest.mark.parametrize("name", ["extract_text", "extract_pages", "extract_pages_with_images"])
def test_wrong_password_errors(name, path, tmp_path):
    from_path = getattr(v, name + "_from_path")
    extra = (str(tmp_path / "img"),) if "images" in name else ()
    with pytest.raises(ValueError, match="^Failed to parse PDF: .*password"):
        from_path(str(path), *extra, password="wrong")


@needs(PDFMINER / "encryption")
def test_encrypted_documents_with_their_password():
    base = v.extract_text_from_path(str(PDFMINER / "encryption" / "base.pdf"))
    assert base.strip()
    for name in ("rc4-40.pdf", "rc4-128.pdf", "aes-128.pdf", "aes-256.pdf"):
        path = PDFMINER / "encryption" / name
        assert v.extract_text_from_path(str(path), password="foo") == base
        assert v.extract_text(path.read_bytes(), password="foo") == base
        assert page_texts(v.extract_pages_from_path(str(path), password="foo")) == page_texts(
            v.extract_pages_from_path(str(PDFMINER / "encryption" / "base.pdf")))
    doc = v.PDFDocument((PDFMINER / "encryption" / "aes-128.pdf").read_bytes(), password="foo")
    assert page_texts(v.process_pages(doc)) == page_texts(
        v.extract_pages_from_path(str(PDFMINER / "encryption" / "base.pdf")))


def image_pdf():
    """One page drawing a 2x2 grey image XObject and showing a word."""
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 200] >>",
        3: b"<< /Type /Page /Parent 2 0 R /Resources << /XObject << /Im1 4 0 R >> /Font << /F1 6 0 R >> >> "
           b"/Contents 5 0 R >>",
        4: stream(b"\x00\x40\x80\xff", b" /Type /XObject /Subtype /Image /Width 2 /Height 2 "
                  b"/ColorSpace /DeviceGray /BitsPerComponent 8"),
        5: stream(b"q 100 0 0 100 10 10 cm /Im1 Do Q BT /F1 12 Tf 20 150 Td (pic) Tj ET"),
        6: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    }
    return build_pdf(objects)


def test_pages_with_images(tmp_path):
    data = image_pdf()
    out = tmp_path / "a" / "b"
    pages = v.extract_pages_with_images(data, str(out))
    assert page_texts(pages) == ["pic"]
    assert any(isinstance(item, v.LTFigure) for item in pages[0])
    written = sorted(p.name for p in out.iterdir())
    assert len(written) == 1
    src = tmp_path / "img.pdf"
    src.write_bytes(data)
    out2 = tmp_path / "c"
    pages = v.extract_pages_with_images_from_path(str(src), str(out2), page_numbers=[0])
    assert page_texts(pages) == ["pic"] and len(list(out2.iterdir())) == 1
    blocker = tmp_path / "file"
    blocker.write_bytes(b"")
    with pytest.raises(ValueError, match="^Failed to extract pages: "):
        v.extract_pages_with_images(data, str(blocker / "sub"))
    with pytest.raises(TypeError, match="^argument 'output_dir': "):
        v.extract_pages_with_images(data, None)


def test_repair_pdf_inputs(tmp_path):
    data = DATA.replace(b"/MediaBox [0 0 612 792]", b"/MediaBox [612 792 0 0]")
    p = tmp_path / "r.pdf"
    p.write_bytes(data)
    results = [v.repair_pdf(data), v.repair_pdf(str(p)), v.repair_pdf(p), v.repair_pdf(bytearray(data))]
    with open(p, "rb") as f:
        results.append(v.repair_pdf(f))
    results.append(v.repair_pdf(io.BytesIO(data)))
    assert all(type(r) is bytes and len(r) == len(data) for r in results)
    assert len(set(results)) == 1
    assert b"/MediaBox [0 0 612 792]" in results[0]
    assert v.repair_pdf(DATA) == DATA
    with pytest.raises(TypeError, match="^expected bytes-like object, file-like object, or path-like$"):
        v.repair_pdf(str(tmp_path / "missing.pdf"))
    with pytest.raises(TypeError):
        v.repair_pdf(io.StringIO("text"))


def test_process_page_and_pages():
    doc = v.PDFDocument(DATA)
    pages = list(doc.get_pages())
    page = v.process_page(doc, pages[1])
    assert isinstance(page, v.LTPage) and page.pageid == pages[1].pageid
    # Without layout parameters the page keeps its characters unanalysed.
    items = list(page)
    assert items and all(isinstance(i, v.LTChar) for i in items)
    assert "".join(i.get_text() for i in items) == "beta"
    analysed = v.process_page(doc, pages[1], laparams=v.LAParams())
    assert page_texts([analysed]) == ["beta"]
    assert page_texts(v.process_page(doc, p, v.LAParams()) for p in pages) == WORDS
    # process_pages analyses with the defaults.
    assert page_texts(v.process_pages(doc)) == WORDS
    assert page_texts(v.process_pages(doc, laparams=v.LAParams(char_margin=1.0))) == WORDS
    with pytest.raises(TypeError, match="^argument 'doc': "):
        v.process_pages(DATA)
    with pytest.raises(TypeError, match="^argument 'page': "):
        v.process_page(doc, doc)
    with pytest.raises(TypeError, match="^argument 'laparams': "):
        v.process_page(doc, pages[0], laparams=1)
    with pytest.raises(ValueError, match="^boxes_flow should be"):
        v.process_pages(doc, laparams=v.LAParams(boxes_flow=float("nan")))


def test_process_page_takes_content_from_the_pages_own_document():
    other = v.PDFDocument(words_pdf(["other"]))
    doc = v.PDFDocument(DATA)
    (page,) = other.get_pages()
    # The content is the other document's; the font is resolved in `doc`
    # (the same object numbers there).
    assert page_texts([v.process_page(doc, page, v.LAParams())]) == ["other"]


def test_process_page_ignores_user_unit():
    data = DATA.replace(b"/Type /Page /Parent 2 0 R", b"/Type /Page /Parent 2 0 R /UserUnit 2", 1)
    doc = v.PDFDocument(data)
    first = next(iter(doc.get_pages()))
    chars = [c for c in v.process_page(doc, first)]
    assert abs(chars[0].x0 - 72) < 1e-9


def test_process_pages_of_an_empty_document():
    data = build_pdf({1: b"<< /Type /Catalog /Pages 2 0 R >>", 2: b"<< /Type /Pages /Kids [] /Count 0 >>"})
    assert v.process_pages(v.PDFDocument(data)) == []
    assert v.extract_text(data) == ""
    assert v.extract_pages(data) == []


def test_concurrent_calls_share_a_document():
    doc = v.PDFDocument(DATA)
    pages = list(doc.get_pages())
    results, errors = [], []

    def work():
        try:
            for _ in range(20):
                results.append(page_texts(v.process_page(doc, p, v.LAParams()) for p in pages))
                results.append(page_texts(v.process_pages(doc)))
        except Exception as e:  # pragma: no cover - reported below
            errors.append(e)

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors and all(r == WORDS for r in results)


@needs_gate
@pytest.mark.parametrize("call", [v.extract_text, v.extract_pages], ids=["text", "pages"])
def test_python_threads_run_during_an_extraction(call):
    # The gate holds a page inside the call until another Python thread lets
    # it go. That thread runs bytecode only if the call let the interpreter
    # lock go during page work; holding it would leave the page held until
    # the gate gives up, which it reports as "timed out".
    seen = {}
    with PageGate() as gate:
        def other():
            seen["while the call ran"] = gate.wait_holding()
            seen["released"] = gate.release()

        t = threading.Thread(target=other)
        t.start()
        try:
            texts = call(DATA)
        finally:
            t.join(2 * DEADLINE)
    assert seen == {"while the call ran": "holding", "released": "holding"}
    got = texts if isinstance(texts, str) else " ".join(page_texts(texts))
    assert all(w in got for w in WORDS)


def test_demo_prints_the_sample_text():
    import subprocess
    import sys
    root = pathlib.Path(__file__).resolve().parents[2]
    out = subprocess.run([sys.executable, str(root / "tools" / "demo.py"), str(root / "tests/fixtures/sample.pdf")],
                         capture_output=True, text=True, check=True, env=dict(os.environ), cwd=root).stdout
    assert "1 page(s)" in out and "Hello \n\nWorld" in out
