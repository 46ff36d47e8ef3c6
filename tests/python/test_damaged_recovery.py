"""Damaged files that pdftotext, mutool and qpdf read through, one defect
each (built by tools/gen_damaged_pdfs.py): every road reads them as it reads
their intact twin, with the referee's text. A page tree whose root cannot be
read is an error on every road, never an empty document."""
import asyncio
import shutil
import subprocess

import pytest

import _vantrel as v
import pdfbuild  # noqa: F401  (puts the tools on the path)
from gen_damaged_pdfs import PDFMINER_READS, RECOVERABLE, unreadable_page_tree_kids, unreadable_tree_root
from test_damaged_opening import pdfminer_text, roads as opening_roads, run_pdftotext
from test_indirect_twin import roads as every_road

STACKED = {"initial_doctop": 0.0, "force_crop": False}


def page_words(pages):
    return [" ".join("".join(o.get_text() for o in p if hasattr(o, "get_text")).split()) for p in pages]


def streamed(data):
    """What the page and table streams and the page functions give."""
    doc = v.PDFDocument(data)
    geometries = [dict(STACKED, page_bbox=tuple(b), mediabox=tuple(b)) for b in doc.page_mediaboxes()]

    async def drain():
        return [p async for p in v.extract_pages_async_from_document(doc)]

    return {
        "page stream": page_words(asyncio.run(drain())),
        "table stream": [repr(t) for t in v.extract_tables_stream_from_document(doc, geometries)],
        "process_pages": page_words(v.process_pages(doc)),
        "pages": [(tuple(p.mediabox), p.rotate) for p in doc.get_pages()],
        "page_mediaboxes": doc.page_mediaboxes(),
    }


def opened(data, tmp_path):
    """The opening roads' text (bytes, paths, images, the async pages)."""
    path = tmp_path / "in.pdf"
    path.write_bytes(data)
    out = {}
    for road, call in opening_roads(data, path, tmp_path / "images").items():
        got = call()
        out[road] = got if isinstance(got, str) else None if road.startswith("PDFDocument") else page_words(got)
    return out


def assert_reads_as_twin(data, twin, tmp_path):
    """Every road, the page and table streams and the opening roads give for
    `data` what they give for `twin`."""
    want = every_road(twin, tmp_path / "twin")
    got = every_road(data, tmp_path / "file")
    assert [road for road in want if want[road] != got[road]] == []
    assert streamed(data) == streamed(twin)
    (tmp_path / "a").mkdir()
    (tmp_path / "b").mkdir()
    assert opened(data, tmp_path / "a") == opened(twin, tmp_path / "b")


@pytest.mark.parametrize("name", RECOVERABLE)
def test_damaged_file_reads_as_its_intact_twin_on_every_road(tmp_path, name):
    make, make_intact, _, text = RECOVERABLE[name]
    damaged, intact = make(), make_intact()
    assert v.extract_text(damaged) == text
    assert_reads_as_twin(damaged, intact, tmp_path)
    assert v.PDFDocument(damaged).page_count() == text.count("\f")
    if name == "pages inside /Kids":  # pages that are no objects have no number
        assert [p.pageid for p in v.PDFDocument(damaged).get_pages()] == [0, 0]


@pytest.mark.parametrize("name", [n for n, case in RECOVERABLE.items() if case[2] == "pdftotext"])
def test_pdftotext_reads_the_damaged_file_alike(tmp_path, name):
    # The cases refereed by mutool carry its text (it is not installed
    # everywhere); pdftotext reads the others as recorded.
    if not shutil.which("pdftotext"):
        pytest.skip("pdftotext not installed")
    make, _, _, text = RECOVERABLE[name]
    path = tmp_path / "damaged.pdf"
    path.write_bytes(make())
    done = subprocess.run(["pdftotext", str(path), "-"], capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout.decode() == text


@pytest.mark.parametrize("name", [n for n, case in RECOVERABLE.items() if case[2] == "mutool"])
def test_mutool_reads_the_damaged_file_alike(tmp_path, name):
    if not shutil.which("mutool"):
        pytest.skip("mutool not installed")
    make, _, _, text = RECOVERABLE[name]
    path = tmp_path / "damaged.pdf"
    path.write_bytes(make())
    done = subprocess.run(["mutool", "draw", "-F", "txt", str(path)], capture_output=True, timeout=60)
    assert done.returncode == 0, done.stderr
    # mutool ends each page with a form feed and a line break.
    assert [p.split() for p in done.stdout.decode().split("\f")] == [p.split() for p in text.split("\f")]


@pytest.mark.parametrize("name", PDFMINER_READS)
def test_pdfminer_reads_the_damaged_file_alike(name):
    make, _, _, text = RECOVERABLE[name]
    assert pdfminer_text(make()) == text


@pytest.mark.parametrize("make, why", [
    # /Pages names an object inside an object stream under /BrotliDecode, and
    # no page is an object of its own: pdftotext and pdfminer.six fail too.
    (unreadable_tree_root, r"page tree root \(object 2\) cannot be read: .*BrotliDecode"),
    # The root reads, but the page is in such a stream: no page, and the
    # reason is the node that could not be read, never an empty document.
    (unreadable_page_tree_kids, r"no page can be read: the page tree's node 3 cannot be read: .*BrotliDecode"),
])
def test_a_page_tree_that_cannot_be_read_is_an_error_on_every_road(tmp_path, make, why):
    data = make()
    # pdftotext refuses the file or gives a blank page, saying why on stderr.
    referee = run_pdftotext(tmp_path, data)
    assert referee.stdout.strip() == b"" and b"BrotliDecode" in referee.stderr
    with pytest.raises(Exception, match="BrotliDecode"):
        pdfminer_text(data)
    path = tmp_path / "in.pdf"
    path.write_bytes(data)
    doc = v.PDFDocument(data)  # the document opens: its catalog reads
    calls = dict(opening_roads(data, path, tmp_path / "images"))
    del calls["PDFDocument"], calls["PDFDocument.from_path"]
    calls.update({
        "get_pages": lambda: list(doc.get_pages()),
        "page_mediaboxes": doc.page_mediaboxes,
        "process_pages": lambda: list(v.process_pages(doc)),
        "table stream": lambda: list(v.extract_tables_stream_from_document(doc, [])),
    })
    for road, call in calls.items():
        with pytest.raises(ValueError, match=why) as err:
            call()
        assert "not supported" in str(err.value), road
