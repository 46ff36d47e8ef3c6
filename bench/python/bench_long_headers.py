"""What many cross-reference entries pointing into one long run of an
object header cost (tools/gen_long_headers.py, entries_into_run): a run of
zeros, of digits or of white space, 2 MiB by default, and 100,000 entries
into it, each fetched by the page's /Contents. The reader reads each long
run once for the document, so the time should follow the file's bytes, not
entries x run. Also the object scan of a run followed by many " obj"
(no table). The best of --repeat runs of opening and of extract_text.

Run from the repository root after building the module:
    PYTHONPATH=build/test/python python3 bench/python/bench_long_headers.py [--run BYTES] [--entries N]
"""
import argparse
import pathlib
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

import _vantrel as v  # noqa: E402
from gen_long_headers import RUNS, entries_into_run, hello  # noqa: E402


def scan_of_run(run, words):
    """The one-page file with no table, then a run of `run` zeros and
    spaces and `words` times " obj" after it."""
    return hello(table=False) + b"0 " * (run // 2) + b" obj" * words + b"\n"


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--run", type=int, default=2 << 20)
    ap.add_argument("--entries", type=int, default=100_000)
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    files = {"entries into a run of " + kind: entries_into_run(kind, args.run, args.entries) for kind in RUNS}
    files["scan of a run before many ' obj'"] = scan_of_run(args.run, args.entries)
    for name, data in files.items():
        opened = best(lambda: v.PDFDocument(data), args.repeat)
        text = best(lambda: v.extract_text(data), args.repeat)
        print(f"{name:40s} {len(data) / 1e6:6.2f} MB  open {opened * 1e3:8.1f} ms  extract_text {text * 1e3:8.1f} ms")


if __name__ == "__main__":
    main()
