"""Pages per second through the asynchronous page stream (extract_pages_async
drained with `async for` on an asyncio loop) against the synchronous page
extraction (extract_pages) on the same file, in the same process.

Two ways of consuming each page: "pages" takes the LTPage objects only
(their items are converted lazily, so this is the pipeline and the hand-over
cost), "items" also walks every item of every page (the conversion as well).
Files: GeoTopo-komprimiert.pdf from the corpus and a generated 400-page
document of 40 text lines per page. The best of --repeat runs is reported.

Run from the repository root after building the module:
    PYTHONPATH=build/dev/python python3 bench/python/bench_async.py [--corpus ../shared/corpus] [--repeat 5]
"""
import argparse
import asyncio
import pathlib
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))

import _vantrel as v  # noqa: E402
from layoutpdf import stream  # noqa: E402
from pdfbuild import build_pdf  # noqa: E402


def text_pages_pdf(n, lines=40):
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (10 + 2 * i) for i in range(n))
        + b"] /Count %d /MediaBox [0 0 612 792] >>" % n,
        3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    }
    for i in range(n):
        objects[10 + 2 * i] = (b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> "
                               b"/Contents %d 0 R >>" % (11 + 2 * i))
        ops = [b"BT /F1 10 Tf"]
        for line in range(lines):
            ops.append(b"1 0 0 1 40 %d Tm (Page %d line %d with a few more words on it) Tj" % (760 - 18 * line, i, line))
        ops.append(b"ET")
        objects[11 + 2 * i] = stream(b"\n".join(ops))
    return build_pdf(objects)


def walk(page):
    n = 0
    for item in page:
        n += 1
        if hasattr(item, "__iter__"):
            for _ in item:
                n += 1
    return n


def sync_run(data, items):
    pages = v.extract_pages(data)
    if items:
        for p in pages:
            walk(p)
    return len(pages)


def async_run(data, items):
    async def main():
        n = 0
        async for page in v.extract_pages_async(data):
            if items:
                walk(page)
            n += 1
        return n

    return asyncio.run(main())


def best(fn, data, items, repeat):
    times = []
    pages = 0
    for _ in range(repeat):
        start = time.perf_counter()
        pages = fn(data, items)
        times.append(time.perf_counter() - start)
    return pages, min(times)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=str(ROOT / ".." / "shared" / "corpus"))
    ap.add_argument("--repeat", type=int, default=5)
    args = ap.parse_args()
    files = [("generated 400 pages x 40 lines", text_pages_pdf(400))]
    geotopo = pathlib.Path(args.corpus) / "py-pdf-samples" / "009-pdflatex-geotopo" / "GeoTopo-komprimiert.pdf"
    if geotopo.exists():
        files.append(("GeoTopo-komprimiert.pdf", geotopo.read_bytes()))
    print(f"{'file':34} {'consume':7} {'pages':>6} {'sync p/s':>10} {'async p/s':>10} {'async/sync':>10}")
    for name, data in files:
        for items in (False, True):
            pages, t_sync = best(sync_run, data, items, args.repeat)
            pages_a, t_async = best(async_run, data, items, args.repeat)
            assert pages == pages_a
            kind = "items" if items else "pages"
            print(f"{name:34} {kind:7} {pages:6d} {pages / t_sync:10.1f} {pages / t_async:10.1f} "
                  f"{t_sync / t_async:10.3f}")


if __name__ == "__main__":
    main()
