"""Stream data whose /Length does not say where they end
(tools/gen_stream_ends.py): a long length over an intact stream, a missing or
misspelt "endstream", a first /Contents part ending in a comment line, the
word "endobj" inside data. The data end inside their own object: each file
reads, on every road, as its intact twin does and as the referee named
reads it."""
import re
import shutil
import subprocess

import pytest

import _vantrel as v
import pdfbuild  # noqa: F401  (puts the tools on the path)
from gen_stream_ends import STREAM_ENDS, images_between
from limited_child import run_limited_python
from test_damaged_recovery import assert_reads_as_twin
from test_misread_files import referee_text

DEADLINE = 60  # against a hang only


def page_words(text):
    return [" ".join(page.split()) for page in text.split("\f")[:-1]]


@pytest.mark.parametrize("name", STREAM_ENDS)
def test_reads_as_its_intact_twin_on_every_road(tmp_path, name):
    make, make_twin, _, text = STREAM_ENDS[name]
    data, twin = make(), make_twin()
    assert data != twin
    assert v.extract_text(data) == text
    assert_reads_as_twin(data, twin, tmp_path)


@pytest.mark.parametrize("name", STREAM_ENDS)
def test_the_referee_reads_it_so(tmp_path, name):
    make, _, referee, text = STREAM_ENDS[name]
    assert page_words(referee_text(referee, make(), tmp_path)) == page_words(text)


def drawn_images(data, tmp_path):
    """The images each page exports, by page."""
    out = tmp_path / "images"
    out.mkdir()
    pages = list(v.extract_pages_with_images(data, str(out)))
    return [sum(1 for item in walk(page) if isinstance(item, v.LTImage)) for page in pages], len(list(out.iterdir()))


def walk(item):
    yield item
    if hasattr(item, "__iter__"):
        for child in item:
            yield from walk(child)


def test_a_long_length_draws_only_its_own_pages_images(tmp_path):
    counts, files = drawn_images(images_between(), tmp_path)
    assert counts == [1, 3, 2]
    assert files == 6


def test_mutool_draws_only_the_pages_own_images(tmp_path):
    if not shutil.which("mutool"):
        pytest.skip("mutool not installed")
    path = tmp_path / "in.pdf"
    path.write_bytes(images_between())
    counts = []
    for page in ("1", "2", "3"):
        done = subprocess.run(["mutool", "draw", "-F", "trace", "-o", "-", str(path), page], capture_output=True,
                              timeout=DEADLINE)
        assert done.returncode == 0, done.stderr
        counts.append(len(re.findall(rb"<fill_image\b", done.stdout)))
    assert counts == [1, 3, 2]


UNCLOSED = """
import _vantrel as v
import pdfbuild
from gen_stream_ends import unclosed_strings
data = unclosed_strings(4 << 20)
with_catalog = b"%PDF-1.7\\n1 0 obj\\n<< /Type /Catalog /Pages 99 0 R >>\\nendobj\\n" + data[9:]
for road in (lambda: v.extract_text(data), lambda: v.PDFDocument(data), lambda: list(v.extract_pages(data)),
             lambda: v.extract_text(with_catalog), lambda: list(v.extract_pages(with_catalog))):
    try:
        road()
        print("read")
    except ValueError as exc:
        print(str(exc).split(": ")[2])
"""


def test_objects_whose_strings_never_close_cost_what_the_file_holds():
    # 4 MiB of objects that each open a string and never close it, with no
    # table, trailer or /Root: each header is read once, within its span.
    # On one CPU every road ends in well under the deadline (which is only
    # against a hang); reading each header to the end of the file took
    # minutes.
    done = run_limited_python(UNCLOSED, 2048, cpus=1, timeout=DEADLINE)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n")[:-1] == ["no catalog found"] * 3 + ["the page tree root (object 99) cannot be read"] * 2
