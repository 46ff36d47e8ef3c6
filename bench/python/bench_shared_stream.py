"""Reading every object of a file whose cross-reference stream names one
stream (about 16 KB, inflating to 16 MiB) under 2,000 numbers
(tools/gen_shared_stream.py): `getobj(n).get_data()` for each number, with
the built module against pdfminer.six, each in a process of its own with a
time limit, in the same run.

Run from the repository root after building the module:
    PYTHONPATH=build/dev/python python3 bench/python/bench_shared_stream.py
        [--numbers 2000] [--mib 16] [--timeout 300] [--skip-pdfminer]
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
import gen_shared_stream  # noqa: E402

OURS = """
import sys, _vantrel
doc = _vantrel.PDFDocument(open(sys.argv[1], 'rb').read())
for n in range(11, 10 + int(sys.argv[2])):
    doc.getobj(n).get_data()
"""
PDFMINER = """
import sys
from pdfminer.pdfparser import PDFParser
from pdfminer.pdfdocument import PDFDocument
f = open(sys.argv[1], 'rb')
doc = PDFDocument(PDFParser(f))
for n in range(11, 10 + int(sys.argv[2])):
    doc.getobj(n).get_data()
"""


def measure(code, path, numbers, timeout):
    """Seconds (None past the time limit) and peak RSS in MiB of one run."""
    start = time.perf_counter()
    proc = subprocess.Popen([sys.executable, "-c", code, path, str(numbers)], stderr=subprocess.PIPE)
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        if time.perf_counter() - start > timeout:
            proc.kill()
            _, status, usage = os.wait4(proc.pid, 0)
            return None, usage.ru_maxrss / 1024.0
        time.sleep(0.05)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        # pdfminer.six refuses an object whose header has another number.
        last = proc.stderr.read().decode(errors="replace").strip().splitlines()
        return f"failed ({last[-1] if last else 'no message'})", usage.ru_maxrss / 1024.0
    return seconds, usage.ru_maxrss / 1024.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--numbers", type=int, default=2000)
    ap.add_argument("--mib", type=int, default=16)
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("--skip-pdfminer", action="store_true")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "stream_one_offset.pdf")
        with open(path, "wb") as f:
            f.write(gen_shared_stream.stream_one_offset(args.numbers, args.mib))
        print(f"{os.path.getsize(path)} bytes, {args.numbers} numbers, {args.mib} MiB decoded")
        runs = [("vantrel", OURS)] + ([] if args.skip_pdfminer else [("pdfminer.six", PDFMINER)])
        for name, code in runs:
            seconds, rss = measure(code, path, args.numbers, args.timeout)
            if seconds is None:
                shown = f">{args.timeout:.0f} s"
            elif isinstance(seconds, str):
                shown = seconds
            else:
                shown = f"{seconds:.2f} s"
            print(f"{name:>12}: {shown}, peak {rss:.0f} MiB", flush=True)


if __name__ == "__main__":
    main()
