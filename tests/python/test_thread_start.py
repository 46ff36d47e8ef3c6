"""A thread that cannot start is no error of the file: the work runs on the
threads that did start (the caller's own at least); only a road that needs a
thread of its own to run at all (the async stream's forwarder) raises
MemoryError. Never the ValueError of a damaged file, never InternalFault.

Out of memory likewise: whatever thread meets it (a worker of ours, the
caller's, a Python thread calling in for the first time), every road ends in
a result or MemoryError, swept over address-space limits in child processes
(memory_child.py)."""
import asyncio
import os
import pathlib
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import _vantrel as v
import memory_child
from layoutpdf import page_pdf, text_pages_pdf
from sample_corpus import CORPUS, needs

PAGES = 6
BOX = (0.0, 0.0, 612.0, 792.0)
GEOMETRY = {"page_bbox": BOX, "mediabox": BOX, "initial_doctop": 0.0, "force_crop": False}


# Each page has text and a rule, for the text and table roads alike.
DATA = text_pages_pdf(PAGES, content=lambda i: b"BT /F1 12 Tf 72 720 Td (Page %d) Tj ET 72 600 m 300 600 l S" % i)


def page_key(page):
    return (page.pageid, tuple(page.bbox),
            tuple((type(i).__name__, tuple(i.bbox), i.get_text() if hasattr(i, "get_text") else None) for i in page))


def roads():
    doc = v.PDFDocument(DATA)
    return {
        "text": v.extract_text(DATA),
        "pages": [page_key(p) for p in v.extract_pages(DATA)],
        "process_pages": [page_key(p) for p in v.process_pages(doc)],
        "tables": v.extract_tables_from_document(doc, [GEOMETRY] * PAGES),
        "table stream": list(v.extract_tables_stream_from_document(doc, [GEOMETRY] * PAGES)),
    }


async def drain_async():
    return [page_key(p) async for p in v.extract_pages_async(DATA)]


@pytest.mark.skipif(not hasattr(v, "_thread_starts_for_tests"), reason="needs a test build")
@pytest.mark.parametrize("allowed", [0, 1, 2])
def test_threads_that_cannot_start_leave_the_work_to_those_that_did(allowed):
    want = roads()
    want_async = asyncio.run(drain_async())
    # Pools that ask for more workers than may start, however few CPUs this
    # machine has (on one, a pool of one would start all it asks for).
    v._thread_count_for_tests(4)
    v._thread_starts_for_tests(allowed)
    try:
        assert roads() == want
        # The async stream needs a thread to forward pages besides the page
        # stream's producer, which starts first: with fewer than two starts
        # nothing can reach the loop. (With two, the producer's pool and the
        # forwarder race for the second.)
        if allowed < 2:
            with pytest.raises(MemoryError):
                asyncio.run(drain_async())
    finally:
        v._thread_starts_for_tests(None)
        v._thread_count_for_tests(None)
    assert asyncio.run(drain_async()) == want_async



CHILD = pathlib.Path(__file__).with_name("memory_child.py")
GEOTOPO = CORPUS / "py-pdf-samples" / "009-pdflatex-geotopo" / "GeoTopo-komprimiert.pdf"
# Only catches a hang: a child's time depends on the machine, never its verdict.
HANG_DEADLINE = 900


def run_child(roads, path, extra_mib, threads=1):
    """The outcome of memory_child.py: "result", "MemoryError", or what else
    ended the child (its exit status and last lines)."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    proc = subprocess.run([sys.executable, str(CHILD), ",".join(roads), str(path), str(extra_mib), str(threads)],
                          env=env, capture_output=True, text=True, timeout=HANG_DEADLINE)
    out = proc.stdout.strip().splitlines()
    if proc.returncode == 0 and out and out[-1] in ("result", "MemoryError"):
        return out[-1]
    return (proc.returncode, out[-1:], proc.stderr.strip().splitlines()[-3:])


def run_children(cases):
    with ThreadPoolExecutor(max_workers=3) as pool:
        return dict(zip(cases, pool.map(lambda c: run_child(*c), cases)))


def test_tight_address_space_gives_a_result_or_memory_error(tmp_path):
    # Some tens of MiB above what the interpreter holds, threads stop
    # starting (each reserves its stack and heap): the sweep meets that
    # point whatever the machine.
    path = tmp_path / "pages.pdf"
    path.write_bytes(DATA)
    cases = [(("text", "pages", "tables"), path, extra) for extra in range(0, 400, 8)]
    results = run_children(cases)
    for case, outcome in results.items():
        assert outcome in ("result", "MemoryError"), (case[2], outcome)
    assert "result" in results.values()


# A small page with text and a rule, for every road.
SMALL = page_pdf(b"BT /F1 12 Tf 72 720 Td (Hello) Tj ET 72 600 m 300 600 l S")


@pytest.mark.parametrize("which", ["small", pytest.param("corpus", marks=needs(GEOTOPO))])
def test_out_of_memory_on_every_road_and_calling_thread_is_memory_error(which, tmp_path):
    # Every road, from the importing thread alone and from four Python
    # threads at once (three meeting the module first under the limit), on
    # a small file and on a corpus file of many pages, fonts and tables,
    # from an address space so tight that threads cannot start to one
    # where every road finishes. Running out of memory anywhere, on our
    # threads or the callers', must raise MemoryError in the caller: no
    # abort, no loader failure, no other exception.
    path = GEOTOPO
    if which == "small":
        path = tmp_path / "small.pdf"
        path.write_bytes(SMALL)
    cases = [((road,), path, extra, threads)
             for road in memory_child.ROADS
             for extra in (48, 64, 96, 128, 192, 256, 384, 512) for threads in (1, 4)]
    results = run_children(cases)
    for (road, path, extra, threads), outcome in results.items():
        assert outcome in ("result", "MemoryError"), (road[0], path.name, extra, threads, outcome)
    # The steps reach both ends: every road finishes on the small file, and
    # on the corpus file memory runs out.
    assert ("result" if which == "small" else "MemoryError") in results.values()


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="the C library's thread storage")
def test_the_module_thread_storage_cannot_abort_a_thread():
    # A thread-local with a destructor registers it on first use, and the C
    # library aborts the process when that registration finds no memory:
    # per-thread state that must be torn down lives under thread keys.
    with open(v.__file__, "rb") as f:
        module = f.read()
    assert b"__cxa_thread_atexit" not in module
    # An exception thrown inside pthread_once (std::call_once runs its work
    # there) unwinds through the C library, which then loads the unwinder on
    # demand and aborts the process when that finds no memory.
    assert b"pthread_once" not in module
