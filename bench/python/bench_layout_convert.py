"""The cost of turning an analysed page of 10,000 characters into Python
layout objects: wrapping the page (lazy), converting its item tree on the
first iteration, and making every object down to the characters. Beside it,
the core's own time for the page and pdfminer.six's extract_pages on the
same page, in the same run.

Run from the repository root with a test build of the module on the path
(the page comes from the test-only page hook when the module has it, else
from extract_pages):
    PYTHONPATH=build/<dir>/python python3 bench/python/bench_layout_convert.py [--repeat N]
"""
import argparse
import io
import statistics
import sys
import time

sys.path.insert(0, str(__import__("pathlib").Path(__file__).resolve().parents[2] / "tests" / "python"))

import _vantrel as v  # noqa: E402
from layoutpdf import page_pdf  # noqa: E402

ROWS, COLS = 100, 100


def big_page():
    ops = [b"BT /F1 6 Tf"]
    word = b"abcdefghi "
    for r in range(ROWS):
        ops.append(b"1 0 0 1 20 %d Tm (%s) Tj" % (1180 - r * 11, word * (COLS // len(word))))
    ops.append(b"ET")
    return page_pdf(b"\n".join(ops), mediabox=b"[0 0 1200 1200]")


def pages_of(data):
    if hasattr(v, "_layout_pages_for_tests"):
        return v._layout_pages_for_tests(data)
    return list(v.extract_pages(data))


CONTAINERS = set()


def walk(o):
    """Makes (and counts) every object below o."""
    if not CONTAINERS:
        CONTAINERS.update(
            cls for cls in vars(v).values() if isinstance(cls, type) and cls.__name__.startswith("LT")
            and hasattr(cls, "__iter__"))
        try:
            from pdfminer.layout import LTContainer
        except ImportError:
            pass
    n = 0
    for c in o:
        n += 1
        if type(c) in CONTAINERS or (type(c).__module__.startswith("pdfminer") and hasattr(c, "_objs")):
            n += walk(c)
    return n


def timed(fn, repeat):
    times = []
    result = None
    for _ in range(repeat):
        t = time.perf_counter()
        result = fn()
        times.append(time.perf_counter() - t)
    return statistics.median(times), result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=7)
    args = ap.parse_args()
    data = big_page()

    core_t, pages = timed(lambda: pages_of(data), args.repeat)
    page = pages[0]
    objects = walk(page)

    def first_iteration():
        (p,) = pages_of(data)
        t = time.perf_counter()
        it = iter(p)  # converts the item tree once
        conv = time.perf_counter() - t
        t = time.perf_counter()
        n = 0
        for c in it:
            n += 1 + walk(c)
        return conv, time.perf_counter() - t, n

    convs, makes = [], []
    for _ in range(args.repeat):
        c, m, n = first_iteration()
        convs.append(c)
        makes.append(m)
    later_t, _ = timed(lambda: walk(page), args.repeat)
    wrap_t, _ = timed(lambda: len(page), args.repeat)

    print(f"page: {ROWS}x{COLS} characters, {objects} Python objects in the whole tree")
    print(f"core (parse, interpret, analyse, wrap):   {core_t * 1e3:8.2f} ms")
    print(f"first iteration: item tree to values:     {statistics.median(convs) * 1e3:8.2f} ms")
    print(f"first walk: every Python object made:     {statistics.median(makes) * 1e3:8.2f} ms")
    print(f"later walk of the same page:              {later_t * 1e3:8.2f} ms")
    print(f"per object (first walk):                  {statistics.median(makes) / objects * 1e9:8.0f} ns")
    try:
        import pdfminer.high_level as hl
    except ImportError:
        return
    pm_t, pm_pages = timed(lambda: list(hl.extract_pages(io.BytesIO(data))), max(1, args.repeat // 3))
    print(f"pdfminer.six extract_pages, same page:    {pm_t * 1e3:8.2f} ms ({walk(pm_pages[0])} objects)")
    print(f"ours, core + full walk:                   {(core_t + statistics.median(convs) + statistics.median(makes)) * 1e3:8.2f} ms")


if __name__ == "__main__":
    main()
