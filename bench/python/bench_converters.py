"""pdfminer.six's four converters on the dense page of
bench/converter/converter_bench.cpp (four columns of 50 lines of 60
characters, a figure of text, 200 shapes), in MB of output per second, to
set beside the figures of bench_converter for our converters. Once the
Python converter classes exist this script should time them as well.

    python3 bench/python/bench_converters.py [--repeat N]
"""
import argparse
import io
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "python"))

import converter_peer as cp  # noqa: E402


def dense_page_file() -> str:
    out = ["page 1 0 0 1400 792 0"]
    for col in range(4):
        out.append(f"textbox h {col}")
        for ln in range(50):
            x, y, seed = 20 + col * 340, 740 - ln * 14, col * 50 + ln
            out.append(f"textline h {x} {y} {x + 60 * 5.5} {y + 11}")
            for i in range(60):
                if i % 6 == 5:
                    out.append("anno %20")
                    continue
                cx = x + i * 5.5
                out.append(f"char {cx} {y} {cx + 5.5} {y + 11} 11 ABCDEF%2BTimes-Roman {chr(97 + (seed + i) % 26)}")
            out.append("anno %0A")
            out.append("end")
        out.append("end")
    out.append("figure Fm1 20 20 300 30")
    out += [f"char {20 + i * 6} 25 {25.5 + i * 6} 36 11 ABCDEF%2BTimes-Roman x" for i in range(40)]
    out.append("end")
    for i in range(200):
        x = 10 + i * 6.5
        out.append(f"rect 0.5 {x} 10 {x + 5} 15" if i % 2 else f"curve 1 {x} 10 {x + 2} 14 {x + 4} 10")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=5)
    args = ap.parse_args()
    path = Path("/tmp/vantrel_dense_page.txt")
    path.write_text(dense_page_file())
    page = cp.read_pages(path)[0]
    for variant in ("text", "xml", "html", "hocr"):
        best, size = float("inf"), 0
        for _ in range(args.repeat):
            out = io.BytesIO()
            conv = cp.VARIANTS[variant](out)
            start = len(out.getvalue())
            t = time.perf_counter()
            conv.receive_layout(page)
            best = min(best, time.perf_counter() - t)
            size = len(out.getvalue()) - start
        print(f"pdfminer.six {variant:5s}: {size / 1024:8.1f} KiB per page, {best * 1e3:7.2f} ms, {size / best / 1e6:6.1f} MB/s")


if __name__ == "__main__":
    main()
