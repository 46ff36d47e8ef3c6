"""A thread that cannot start is no error of the file: the work runs on the
threads that did start (the caller's own at least); only a road that needs a
thread of its own to run at all (the async stream's forwarder) raises
MemoryError. Never the ValueError of a damaged file, never InternalFault."""
import asyncio
import os
import struct
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import _vantrel as v
from layoutpdf import text_pages_pdf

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
    assert asyncio.run(drain_async()) == want_async



CHILD = """
import resource, _vantrel as v
DATA = open(%r, 'rb').read()
box = (0.0, 0.0, 612.0, 792.0)
geometries = [{"page_bbox": box, "mediabox": box, "initial_doctop": 0.0, "force_crop": False}] * %d
# The limit counts from what the interpreter already holds.
size = int(next(l for l in open("/proc/self/status") if l.startswith("VmSize")).split()[1]) << 10
n = size + (%d << 20)
resource.setrlimit(resource.RLIMIT_AS, (n, n))
v.extract_text(DATA)
list(v.extract_pages(DATA))
v.extract_tables_from_document(v.PDFDocument(DATA), geometries)
"""


def test_tight_address_space_gives_a_result_or_memory_error(tmp_path):
    # Some tens of MiB above what the interpreter holds, threads stop
    # starting (each reserves its stack and heap): the sweep meets that
    # point whatever the machine.
    path = tmp_path / "pages.pdf"
    path.write_bytes(DATA)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))

    def run(extra_mib):
        proc = subprocess.run([sys.executable, "-c", CHILD % (str(path), PAGES, extra_mib)], env=env,
                              capture_output=True, text=True, timeout=120)
        lines = proc.stderr.strip().splitlines()
        return proc.returncode, lines[-1] if lines else ""

    extras = list(range(0, 400, 8))
    with ThreadPoolExecutor(max_workers=3) as pool:
        results = dict(zip(extras, pool.map(run, extras)))
    for extra, (code, last) in results.items():
        assert code == 0 or (code == 1 and last == "MemoryError"), (extra, code, last)
    assert any(code == 0 for code, _ in results.values())


def tls_block_bytes(path):
    """The size of a 64-bit ELF file's thread-local block (0 without one)."""
    with open(path, "rb") as f:
        head = f.read(64)
        if head[:5] != b"\x7fELF\x02":
            pytest.skip("not a 64-bit ELF module")
        phoff, = struct.unpack_from("<Q", head, 0x20)
        phentsize, phnum = struct.unpack_from("<HH", head, 0x36)
        f.seek(phoff)
        table = f.read(phentsize * phnum)
    for i in range(phnum):
        p_type, = struct.unpack_from("<I", table, i * phentsize)
        if p_type == 7:  # PT_TLS
            return struct.unpack_from("<Q", table, i * phentsize + 0x28)[0]
    return 0


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="the C library's thread storage")
def test_the_module_thread_storage_cannot_abort_a_thread():
    # A thread of ours reserves its thread-local blocks before the loader
    # allocates them; only blocks the C library's per-thread cache takes
    # (requests up to 1032 bytes) stay out of other threads' reach between
    # the two. Past that, a thread could abort the process when memory runs
    # out at its start.
    assert tls_block_bytes(v.__file__) <= 1032
    # A thread-local with a destructor registers it on first use, and the C
    # library aborts the process when that registration finds no memory:
    # per-thread state that must be torn down lives under thread keys.
    with open(v.__file__, "rb") as f:
        assert b"__cxa_thread_atexit" not in f.read()
