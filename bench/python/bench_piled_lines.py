"""Text lines piled on four spots of one page (tools/gen_piled_lines.py):
extract_text of the built module against pdfminer.six's, each file in a
process of its own with a time limit, in the same run.

Run from the repository root after building the module:
    PYTHONPATH=build/dev/python python3 bench/python/bench_piled_lines.py
        [--lines 16384 65536 131072 262144] [--timeout 120] [--skip-pdfminer]
"""
import argparse
import os
import pathlib
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import gen_piled_lines  # noqa: E402

OURS = "import sys, _vantrel; _vantrel.extract_text(open(sys.argv[1], 'rb').read())"
PDFMINER = "import sys; from pdfminer.high_level import extract_text; extract_text(sys.argv[1])"


def measure(code, path, timeout):
    """Seconds of one run, or None past the time limit."""
    start = time.perf_counter()
    proc = subprocess.Popen([sys.executable, "-c", code, path], stdout=subprocess.DEVNULL)
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        raise RuntimeError(f"{path}: exit {proc.returncode}")
    return seconds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--lines", type=int, nargs="*", default=[16384, 65536, 131072, 262144])
    ap.add_argument("--timeout", type=float, default=120)
    ap.add_argument("--skip-pdfminer", action="store_true")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        print(f"{'lines':>8} {'bytes':>7} {'vantrel s':>10} {'pdfminer s':>11}")
        for n in args.lines:
            path = os.path.join(tmp, f"piled_{n}.pdf")
            with open(path, "wb") as f:
                f.write(gen_piled_lines.piled(n))
            ours = measure(OURS, path, args.timeout)
            peer = None if args.skip_pdfminer else measure(PDFMINER, path, args.timeout)
            show = lambda s: f">{args.timeout:.0f}" if s is None else f"{s:.2f}"  # noqa: E731
            print(f"{n:>8} {os.path.getsize(path):>7} {show(ours):>10} "
                  f"{'-' if args.skip_pdfminer else show(peer):>11}", flush=True)


if __name__ == "__main__":
    main()
