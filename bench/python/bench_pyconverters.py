"""The converter classes on real pages: the pages of one corpus document
(GeoTopo by default) rendered by our Python converter classes into a
BytesIO, beside the same pages through the core converters with an
in-memory writer (test builds: _core_convert_for_tests) and through
pdfminer.six's converters (pages rebuilt as its objects, see
tests/python/pyconverter_peer.py). MB of output per second, and the number
of write calls per page, which the Python writer turns into as many
Python calls.

    PYTHONPATH=build/dev/python python3 bench/python/bench_pyconverters.py [--pdf PATH] [--repeat N]
"""
import argparse
import io
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))

import _vantrel as v  # noqa: E402

OURS = {"text": v.TextConverter, "xml": v.XMLConverter, "html": v.HTMLConverter, "hocr": v.HOCRConverter}


class Counting(io.BytesIO):
    def __init__(self):
        super().__init__()
        self.calls = 0

    def write(self, b):
        self.calls += 1
        return super().write(b)


def best_of(repeat, fn):
    best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best


def main():
    ap = argparse.ArgumentParser()
    default = ROOT.parent / "shared" / "corpus" / "py-pdf-samples" / "009-pdflatex-geotopo" / "GeoTopo-komprimiert.pdf"
    ap.add_argument("--pdf", default=str(default))
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    pages = list(v.extract_pages_from_path(args.pdf))
    try:
        import pyconverter_peer as pp

        theirs = [pp.to_pdfminer(p) for p in pages]
    except ImportError:
        pp = None
    print(f"{Path(args.pdf).name}: {len(pages)} pages")
    for kind in ("text", "xml", "html", "hocr"):
        sink = Counting()

        def ours():
            nonlocal sink
            sink = Counting()
            c = OURS[kind](None, sink)
            for p in pages:
                c._receive_layout(p)
            c.close()

        t_ours = best_of(args.repeat, ours)
        size = len(sink.getvalue())
        line = f"{kind:5s} {size / 1e6:6.2f} MB  ours {size / t_ours / 1e6:7.1f} MB/s ({sink.calls / len(pages):7.0f} writes/page)"
        if hasattr(v, "_core_convert_for_tests"):
            t_core = best_of(args.repeat, lambda: v._core_convert_for_tests(kind, pages))
            line += f"  core {size / t_core / 1e6:7.1f} MB/s"
        if pp is not None:
            t_peer = best_of(1, lambda: pp.render_peer(kind, theirs))
            line += f"  pdfminer.six {size / t_peer / 1e6:6.1f} MB/s"
        print(line)


if __name__ == "__main__":
    main()
