"""Hostile pages that cost gigabytes unbounded (tools/gen_hostile_pages.py):
each road runs them in a child process under an address-space limit. Under
a tight limit a road ends with a result or MemoryError, never a signal (an
abort) and never the ValueError of a damaged file; under a few GiB every
road finishes, since a page's memory is bounded in bytes.

Fonts sharing one large font stream (tools/gen_shared_font_data.py): the
stream is read once per document and only as far as it is used, so each
road ends with the text under a limit that reading it once per font, or
all of it, would pass. So too when the fonts name the stream under many
names (tools/gen_shared_font_aliases.py): every name of one stream finds
its one reading.

A technical drawing whose forms each name every form
(tools/gen_heavy_drawing.py): each road holds about what pdfminer.six holds
for it, with one worker and with eight, measured as the child's peak
resident memory above its own after importing and reading the file; forms
naming one shared XObject dictionary keep their loaded resources within a
budget."""
import os
import pathlib
import resource
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

import _vantrel as v  # noqa: E402
import gen_heavy_drawing as heavy_drawing  # noqa: E402
import gen_hostile_pages as hostile  # noqa: E402
import gen_shared_font_aliases as aliases  # noqa: E402
import gen_shared_font_data as shared_fonts  # noqa: E402
from limited_child import keep_to_cpus, run_limited_python, workers_prelude  # noqa: E402
from pdfwriter import generated_files  # noqa: E402

ROADS = {
    "text": "import _vantrel as v\nv.extract_text(DATA)",
    "pages": "\nimport _vantrel as v" + aliases.WALK_PAGES,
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
doc = v.PDFDocument(DATA)
v.extract_tables_from_document(doc, [
    {"page_bbox": box, "mediabox": box, "initial_doctop": 0.0, "force_crop": False}] * len(doc.page_mediaboxes()))
""",
}


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    return generated_files(tmp_path_factory.mktemp("hostile_pages"), hostile.GENERATORS)


# Workers in the cases of many threads: as many as the machine the limits
# were set on has CPUs, on any machine (one CPU included), so that a verdict
# never rests on the CPU count.
WORKERS = 8

# Every road, the HTML converter's too (the hostile pages leave it out: it
# reads what the XML converter reads).
ALL_ROADS = dict(ROADS, html="""
import io, _vantrel as v
conv = v.HTMLConverter(None, io.BytesIO())
for page in v.extract_pages(DATA):
    conv._receive_layout(page)
conv.close()
""")


def run_limited(road, path, limit_mib, cpus=WORKERS, check=""):
    """Runs the road, then `check`, in a child process under an address-space
    limit, on its first `cpus` CPUs with `cpus` workers."""
    code = "DATA = open(%r, 'rb').read()\n" % str(path) + ALL_ROADS[road] + check
    proc = run_limited_python(code, limit_mib, cpus, timeout=300)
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


# The text each file gives (pdfminer.six gives the same): the Type 1
# program's built-in encoding puts B at A's code, the TrueType program's
# cmap maps glyphs 1 and 2 to A and B, the ToUnicode map shifts each code.
FONT_FILES = {"type1_fontfile": ("BB", 256), "type0_fontfile2": ("AB", 256), "shared_tounicode": ("BC", 8)}


@pytest.fixture(scope="module")
def font_files(tmp_path_factory):
    out = tmp_path_factory.mktemp("shared_font_data")
    paths = {}
    for name in FONT_FILES:
        path = out / (name + ".pdf")
        path.write_bytes(getattr(shared_fonts, name)())
        paths[name] = path
    return paths


def text_check(name):
    word, count = FONT_FILES[name]
    return "\nimport _vantrel as v\nassert v.extract_text(DATA).split() == [%r] * %d\n" % (word, count)


def test_type1_clear_text_is_read_only_as_far_as_length1(font_files):
    # On one thread every road holds under 300 MB; inflating the whole
    # program (as before) needed 128 MiB and more on top.
    cases = [(road, font_files["type1_fontfile"], 400, 1, text_check("type1_fontfile")) for road in ALL_ROADS]
    for (road, path, *_), (code, last) in run_all(cases).items():
        assert code == 0, (road, path.name, code, last)


def test_shared_font_streams_are_read_once_for_every_font_and_thread(font_files):
    # Up to eight threads (one per page) build the fonts at once; each
    # reading the stream for itself needed over 2 GB.
    names = ("type0_fontfile2", "shared_tounicode")
    cases = [(road, font_files[name], 1536, WORKERS, text_check(name)) for road in ALL_ROADS for name in names]
    for (road, path, *_), (code, last) in run_all(cases).items():
        assert code == 0, (road, path.name, code, last)


def peak_growth_mib(road, path, cpus):
    """The road's peak resident memory in a child process on its first
    `cpus` CPUs with `cpus` workers, less the child's peak before the road
    ran."""
    code = (workers_prelude(cpus) + "import resource, _vantrel\nDATA = open(%r, 'rb').read()\n"
            "before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n" % str(path) + ALL_ROADS[road]
            + "\nprint((resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before) // 1024)\n")

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    proc = subprocess.run([sys.executable, "-c", code], preexec_fn=lambda: keep_to_cpus(cpus), env=env,
                          capture_output=True, text=True, timeout=300)
    assert proc.returncode == 0, (road, cpus, proc.stderr[-2000:])
    return int(proc.stdout.split()[-1])


def test_forms_naming_every_form_hold_memory_like_pdfminer(tmp_path):
    # pdfminer.six peaks at about 55 MB on this file (the interpreter and
    # the file included); copying each form's stream into every loading of
    # resources took 820 MB on one CPU and 1.6 GB on eight.
    path = tmp_path / "heavy_drawing.pdf"
    path.write_bytes(heavy_drawing.heavy_drawing())
    cases = [(road, cpus) for road in ALL_ROADS for cpus in (1, WORKERS)]
    with ThreadPoolExecutor(max_workers=3) as pool:
        grown = dict(zip(cases, pool.map(lambda c: peak_growth_mib(c[0], path, c[1]), cases)))
    assert all(mib < 128 for mib in grown.values()), grown


def test_forms_naming_one_shared_xobject_dictionary_keep_a_bounded_share(tmp_path):
    # 512 forms loading 10,000 entries each kept 700 MB of maps (5 GB when
    # each entry was a copy of its stream); the kept resources are bounded
    # at 64 MiB.
    path = tmp_path / "shared_xobjects.pdf"
    path.write_bytes(heavy_drawing.shared_xobjects(scale=2))
    assert peak_growth_mib("text", path, 1) < 160


@pytest.fixture(scope="module")
def alias_files():
    # Decoded sizes divided by 1024: the names matter here, not the sizes.
    return aliases.files(1024)


def words_of(name):
    count = 16 if name.startswith("tounicode") else 64
    return [aliases.WORDS[name.split("_")[0]]] * count


@pytest.fixture
def many_workers():
    """The module's pools start WORKERS workers, however many CPUs exist."""
    v._thread_count_for_tests(WORKERS)
    yield
    v._thread_count_for_tests(None)


@pytest.mark.skipif(not hasattr(v, "_font_data_readings_for_tests"), reason="needs a test build")
@pytest.mark.parametrize("name", aliases.NAMES)
def test_every_name_of_one_font_stream_finds_its_one_reading(alias_files, name, many_workers):
    # `5 0 R` from every font, `5 i R` (object 5 is read whatever the
    # generation) or an alias object each: one reading per document on the
    # page road and the table road, however many threads build the fonts;
    # two honest copies of one stream are two streams.
    data = alias_files[name]
    want = 2 if name == aliases.TWO_COPIES else 1
    doc = v.PDFDocument(data)
    pages = v.process_pages(doc)
    assert v._font_data_readings_for_tests(doc) == want
    doc = v.PDFDocument(data)
    box = (0.0, 0.0, 612.0, 792.0)
    v.extract_tables_from_document(doc, [
        {"page_bbox": box, "mediabox": box, "initial_doctop": 0.0, "force_crop": False}] * len(pages))
    assert v._font_data_readings_for_tests(doc) == want
    assert v.extract_text(data).split() == words_of(name)


def test_every_name_of_one_large_font_stream_is_read_once(tmp_path):
    # Full size: a 200 MiB program or a 64 MiB ToUnicode whose parsed map is
    # larger than the font-data budget. Read once per font, or each copy
    # again whenever the other dropped it, they needed several GB.
    paths = {}
    for name, data in aliases.files().items():
        if name.endswith("_same.pdf"):
            continue
        paths[name] = tmp_path / name
        paths[name].write_bytes(data)
    cases = [(road, path, 2048, WORKERS,
              "\nimport _vantrel as v\nassert v.extract_text(DATA).split() == %r\n" % words_of(name))
             for road in ("text", "pages", "tables") for name, path in paths.items()]
    for (road, path, *_), (code, last) in run_all(cases).items():
        assert code == 0, (road, path.name, code, last)
