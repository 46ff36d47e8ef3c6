"""Fonts sharing one large font stream (tools/gen_shared_font_data.py): the
stream is read once per document and only as far as it is used, so each
road ends with the text under an address-space limit that reading it once
per font, or all of it, would pass: 256 Type 1 fonts whose FontFile
inflates to 128 MiB past a 100-byte clear text, 256 Type0 fonts sharing a
128 MiB FontFile2, 8 fonts sharing a 64 MiB ToUnicode map."""
import os
import pathlib
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

import gen_shared_font_data as shared  # noqa: E402

ROADS = {
    "text": "assert v.extract_text(DATA).split() == WORDS, v.extract_text(DATA)[:200]",
    "pages": "list(v.extract_pages(DATA))",
    "xml": """
conv = v.XMLConverter(None, io.BytesIO())
for page in v.extract_pages(DATA):
    conv._receive_layout(page)
conv.close()
""",
    "html": """
conv = v.HTMLConverter(None, io.BytesIO())
for page in v.extract_pages(DATA):
    conv._receive_layout(page)
conv.close()
""",
    "tables": """
box = (0.0, 0.0, 612.0, 792.0)
v.extract_tables_from_document(v.PDFDocument(DATA), [
    {"page_bbox": box, "mediabox": box, "initial_doctop": 0.0, "force_crop": False}] * 8)
""",
}

# The text each file gives (pdfminer.six gives the same): the Type 1
# program's built-in encoding puts B at A's code, the TrueType program's
# cmap maps glyphs 1 and 2 to A and B, the ToUnicode map shifts each code.
FILES = {"type1_fontfile": ("BB", 256), "type0_fontfile2": ("AB", 256), "shared_tounicode": ("BC", 8)}


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    out = tmp_path_factory.mktemp("shared_font_data")
    paths = {}
    for name in FILES:
        path = out / (name + ".pdf")
        path.write_bytes(getattr(shared, name)())
        paths[name] = path
    return paths


def run_limited(road, path, limit_mib, cpus=None):
    word, count = FILES[path.stem]
    code = "import io, os, resource\n"
    if cpus:
        code += "os.sched_setaffinity(0, set(sorted(os.sched_getaffinity(0))[:%d]))\n" % cpus
    code += "n = %d << 20\nresource.setrlimit(resource.RLIMIT_AS, (n, n))\n" % limit_mib
    code += "import _vantrel as v\nDATA = open(%r, 'rb').read()\nWORDS = [%r] * %d\n" % (str(path), word, count)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    proc = subprocess.run([sys.executable, "-c", code + ROADS[road]], env=env, capture_output=True, text=True,
                          timeout=300)
    lines = proc.stderr.strip().splitlines()
    return proc.returncode, lines[-1] if lines else ""


def run_all(cases):
    with ThreadPoolExecutor(max_workers=3) as pool:
        return dict(zip(cases, pool.map(lambda c: run_limited(*c), cases)))


def test_type1_clear_text_is_read_only_as_far_as_length1(files):
    # On one thread the roads hold under 300 MB; inflating the whole program
    # (as before) needs 128 MiB and more on top.
    cases = [(road, files["type1_fontfile"], 400, 1) for road in ROADS]
    for (road, path, _, _), (code, last) in run_all(cases).items():
        assert code == 0, (road, path.name, code, last)


def test_shared_font_streams_are_read_once_for_every_font_and_thread(files):
    # Up to eight threads (one per page) build the fonts at once; each
    # reading the stream for itself needed over 2 GB.
    cases = [(road, files[name], 1536) for road in ROADS for name in ("type0_fontfile2", "shared_tounicode")]
    for (road, path, _), (code, last) in run_all(cases).items():
        assert code == 0, (road, path.name, code, last)
