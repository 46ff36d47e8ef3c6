"""Tables of whole documents: extract_tables_from_document (and the table
stream) against pdfplumber's extract_tables on the same files, in the same
run, on one thread and on all the threads this process may use.

Documents: a many-page table document made here (every page a ruled grid of
rows x columns of text, Helvetica), and the table-bearing documents of the
sample corpus. Our time includes opening the document; pdfplumber's
includes opening it. Both use the same page geometries (taken from
pdfplumber beforehand, not timed). Our thread count follows the process's
CPU affinity, which this script sets to one CPU for the one-thread rows.

Run from the repository root after building the module:
    PYTHONPATH=build/dev/python python3 bench/python/bench_tables.py [--pages 200] [--repeat 3]
        [--corpus ../shared/corpus]
"""
import argparse
import io
import os
import pathlib
import statistics
import sys
import time
import warnings

import pdfplumber

import _vantrel as v

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))
from pdfbuild import build_pdf  # noqa: E402

CORPUS_TABLE_DOCS = [
    "issue-00352-asw-oct96-p41.pdf", "issue-1008-inline-ascii85.pdf", "issue-1061-colour-space-stack.pdf",
    "issue-598-cmap-other-fonts.pdf", "issue-625-identity-cmap.pdf", "issue-791-non-unicode-cmap.pdf",
    "issue_495_pdfobjref.pdf", "zen_of_python_corrupted.pdf", "002-trivial-libre-office-writer.pdf",
    "google-doc-document.pdf", "libreoffice-form.pdf", "GeoTopo-komprimiert.pdf",
    "issue-00369-excel.pdf", "issue-1059-cmap-decode.pdf",
]


def grid_content(page, rows=20, cols=6, x0=40, top=760, w=88, h=34):
    ops = []
    for r in range(rows + 1):
        ops.append("%d %d m %d %d l S" % (x0, top - r * h, x0 + cols * w, top - r * h))
    for c in range(cols + 1):
        ops.append("%d %d m %d %d l S" % (x0 + c * w, top, x0 + c * w, top - rows * h))
    for r in range(rows):
        for c in range(cols):
            ops.append("BT /F1 9 Tf %d %d Td (p%d r%d c%d) Tj ET" % (x0 + c * w + 4, top - (r + 1) * h + 12, page, r, c))
    return "\n".join(ops).encode()


def many_page_doc(n):
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(n))
        + b"] /Count %d /MediaBox [0 0 612 792] >>" % n,
        3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    }
    for i in range(n):
        content = grid_content(i)
        objects[4 + 2 * i] = b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (5 + 2 * i)
        objects[5 + 2 * i] = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
    return build_pdf(objects)


def plumber(data):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with pdfplumber.open(io.BytesIO(data)) as pdf:
            return [p.extract_tables() for p in pdf.pages]


def geometries(data):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with pdfplumber.open(io.BytesIO(data)) as pdf:
            return [{"page_bbox": tuple(map(float, p.bbox)), "mediabox": tuple(map(float, p.mediabox)),
                     "initial_doctop": float(p.initial_doctop), "force_crop": False} for p in pdf.pages]


def ours_batch(data, geoms):
    return v.extract_tables_from_document(v.PDFDocument(data), geoms)


def ours_stream(data, geoms):
    return [t for _, t in v.extract_tables_stream_from_document(v.PDFDocument(data), geoms)]


def timed(fn, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--pages", type=int, default=200)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--corpus", default=str(ROOT / ".." / "shared" / "corpus"))
    args = ap.parse_args()

    sets = [("table document (%d pages)" % args.pages, [many_page_doc(args.pages)])]
    corpus = pathlib.Path(args.corpus)
    found = [next(iter(sorted(corpus.rglob(n))), None) for n in CORPUS_TABLE_DOCS] if corpus.exists() else []
    docs = [p.read_bytes() for p in found if p]
    if docs:
        sets.append(("corpus table documents (%d files)" % len(docs), docs))

    all_cpus = os.sched_getaffinity(0)
    print("CPUs available: %d" % len(all_cpus))
    for label, datas in sets:
        geoms = [geometries(d) for d in datas]
        pages = sum(len(g) for g in geoms)
        t_plumber = timed(lambda: [plumber(d) for d in datas], 1)
        print("\n%s, %d pages" % (label, pages))
        print("  pdfplumber extract_tables            %9.3f s" % t_plumber)
        for cpus, name in (({min(all_cpus)}, "1 thread"), (all_cpus, "%d threads" % len(all_cpus))):
            os.sched_setaffinity(0, cpus)
            try:
                for kind, fn in (("batch ", ours_batch), ("stream", ours_stream)):
                    t = timed(lambda: [fn(d, g) for d, g in zip(datas, geoms)], args.repeat)
                    print("  ours %s %-12s              %9.3f s   %7.1fx pdfplumber" % (kind, name, t, t_plumber / t))
            finally:
                os.sched_setaffinity(0, all_cpus)


if __name__ == "__main__":
    main()
