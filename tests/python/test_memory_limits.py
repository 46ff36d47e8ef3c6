"""Hostile pages that cost gigabytes unbounded (tools/gen_hostile_pages.py):
each road runs them in a child process under an address-space limit. Under
a tight limit a road ends with a result or MemoryError, never a signal (an
abort) and never the ValueError of a damaged file; under a few GiB every
road finishes, since a page's memory is bounded in bytes."""
import os
import pathlib
import resource
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

import gen_hostile_pages as hostile  # noqa: E402

ROADS = {
    "text": "import _vantrel as v\nv.extract_text(DATA)",
    "pages": """
import _vantrel as v
for page in v.extract_pages(DATA):
    stack = [page]
    while stack:
        item = stack.pop()
        try:
            stack.extend(item)
        except TypeError:
            pass
""",
    "xml": """
import io, _vantrel as v
conv = v.XMLConverter(None, io.BytesIO())
for page in v.extract_pages(DATA):
    conv._receive_layout(page)
conv.close()
""",
    "tables": """
import _vantrel as v
box = (0.0, 0.0, 612.0, 792.0)
v.extract_tables_from_document(v.PDFDocument(DATA), [
    {"page_bbox": box, "mediabox": box, "initial_doctop": 0.0, "force_crop": False}])
""",
}


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    out = tmp_path_factory.mktemp("hostile_pages")
    paths = {}
    for fn in hostile.GENERATORS:
        path = out / (fn.__name__ + ".pdf")
        path.write_bytes(fn())
        paths[fn.__name__] = path
    return paths


def run_limited(road, path, limit_mib):
    code = "DATA = open(%r, 'rb').read()\n" % str(path) + ROADS[road]

    def limit():
        n = limit_mib << 20
        resource.setrlimit(resource.RLIMIT_AS, (n, n))

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    proc = subprocess.run([sys.executable, "-c", code], preexec_fn=limit, env=env, capture_output=True, text=True,
                          timeout=300)
    lines = proc.stderr.strip().splitlines()
    return proc.returncode, lines[-1] if lines else ""


def run_all(cases):
    with ThreadPoolExecutor(max_workers=3) as pool:
        return dict(zip(cases, pool.map(lambda c: run_limited(*c), cases)))


def test_tight_limits_end_in_a_result_or_memory_error(files):
    names = ("image_fanout", "one_tj", "glyph_lines", "form_fanout")
    cases = [(road, files[name], limit) for road in ROADS for name in names for limit in (300, 600)]
    results = run_all(cases)
    for (road, path, limit), (code, last) in results.items():
        assert code == 0 or (code == 1 and last == "MemoryError"), (road, path.name, limit, code, last)
    # The limits are tight enough that memory does run out on some roads.
    assert any(code == 1 for code, _ in results.values())


def test_every_road_finishes_a_hostile_page_in_bounded_memory(files):
    cases = [(road, path, 3072) for road in ROADS for path in files.values()]
    for (road, path, _), (code, last) in run_all(cases).items():
        assert code == 0, (road, path.name, code, last)
