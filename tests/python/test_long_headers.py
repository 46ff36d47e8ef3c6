"""Object headers longer than writers usually make them
(tools/gen_long_headers.py): hundreds of leading zeros on either number,
hundreds of spaces, CR LF pairs or line feeds between the parts. Each file
reads, on every road, as its twin with plain headers does and as the
referees read it, with a table whose entries point at the headers and by
the object scan. Many entries pointing into one long run read it once for
the document, not once each. And an object that does not parse gives its
first reason however often it is fetched."""
import pytest

import _vantrel as v
import pdfbuild  # noqa: F401  (puts the tools on the path)
from dump_extraction import stacked_geometries
from gen_damaged_pdfs import text_pages
from gen_long_headers import LONG_HEADERS, RUNS, TEXT, entries_into_run
from limited_child import run_limited_python
from pdfwriter import classic_pdf
from test_damaged_recovery import assert_reads_as_twin
from test_misread_files import referee_text

DEADLINE = 60  # seconds, against a hang only: each hostile file reads in well under one


@pytest.mark.parametrize("name", LONG_HEADERS)
def test_reads_as_its_twin_on_every_road(tmp_path, name):
    make, make_twin, _ = LONG_HEADERS[name]
    data, twin = make(), make_twin()
    assert len(data) > len(twin) + 250
    assert v.extract_text(data) == TEXT
    assert_reads_as_twin(data, twin, tmp_path)
    doc = v.PDFDocument(data)
    assert doc.page_count() == 1
    assert doc.getobj(4).get_data() == v.PDFDocument(twin).getobj(4).get_data()


@pytest.mark.parametrize("name, referee", [(name, referee) for name, case in LONG_HEADERS.items()
                                           for referee in case[2]])
def test_the_referees_read_it_so(tmp_path, name, referee):
    make, _, _ = LONG_HEADERS[name]
    assert referee_text(referee, make(), tmp_path) == TEXT


@pytest.mark.parametrize("kind", RUNS)
def test_entries_into_one_long_run_read_it_once(tmp_path, kind):
    # 100,000 entries into a 2 MiB run, every one fetched by the page's
    # /Contents: read once per entry, the run would cost 10^11 bytes.
    path = tmp_path / "run.pdf"
    path.write_bytes(entries_into_run(kind))
    code = ("import _vantrel as v\nDATA = open(%r, 'rb').read()\n"
            "assert v.extract_text(DATA) == %r, v.extract_text(DATA)[:200]\n" % (str(path), TEXT))
    proc = run_limited_python(code, 1024, 1, DEADLINE)
    assert proc.returncode == 0, proc.stderr[-2000:]


def unparsable_page():
    """A one-page file whose page (object 3) does not parse."""
    objects = text_pages([b"Hello"])
    objects[3] = objects[3].replace(b" >>", b" /Foo ] >>", 1)
    return classic_pdf(objects)


FIRST_REASON = "PDF object 3 cannot be parsed: invalid token at position 68: unexpected keyword: ArrayEnd"

# Roads over one document, each reaching the page again after it failed.
ROADS_AGAIN = {
    "page_count": lambda doc: doc.page_count(),
    "get_pages": lambda doc: list(doc.get_pages()),
    "getobj": lambda doc: doc.getobj(3),
    "extract_tables_from_document": lambda doc: v.extract_tables_from_document(doc, stacked_geometries(doc)),
}


def test_a_repeated_fetch_gives_the_first_reason():
    doc = v.PDFDocument(unparsable_page())
    messages = []
    for _ in range(2):
        for name, road in ROADS_AGAIN.items():
            try:
                road(doc)
            except ValueError as err:
                messages.append((name, str(err)))
    assert len(messages) >= 6, messages
    for name, message in messages:
        assert FIRST_REASON in message, (name, message)
    with pytest.raises(ValueError, match="node 3 cannot be read: " + FIRST_REASON):
        v.extract_text(unparsable_page())
