"""Time and peak memory of each road (text, pages walked, XML, tables) over
the hostile pages of tools/gen_hostile_pages.py, with pdfminer.six (and
pdfplumber for tables) on the same files in the same run. Each case runs in
a child process of its own; its peak RSS comes from the child's rusage.

    python3 tools/gen_hostile_pages.py /tmp/hostile_pages
    PYTHONPATH=build/dev/python python3 bench/python/bench_hostile_pages.py \\
        [--dir /tmp/hostile_pages] [--files a,b] [--roads text,pages,xml,tables] \\
        [--peers] [--timeout 120] [--limit-gb 0]
"""
import argparse
import os
import resource
import signal
import subprocess
import sys
import time
from pathlib import Path

# Both implementations' pages road visits every layout object the same way,
# so their costs compare.
WALK = """
def walk(o):
    stack = [o]
    while stack:
        x = stack.pop()
        try:
            stack.extend(x)
        except TypeError:
            pass
"""

CHILD = {
    ("vantrel", "text"): "import _vantrel as v; v.extract_text(open(P, 'rb').read())",
    ("vantrel", "pages"): ("import _vantrel as v\n" + WALK
                           + "for p in v.extract_pages(open(P, 'rb').read()):\n    walk(p)\n"),
    ("vantrel", "xml"): """
import io, _vantrel as v
c = v.XMLConverter(None, io.BytesIO())
for p in v.extract_pages(open(P, 'rb').read()):
    c._receive_layout(p)
c.close()
""",
    ("vantrel", "tables"): """
import _vantrel as v
d = v.PDFDocument(open(P, 'rb').read())
g = [{"page_bbox": (0.0, 0.0, 612.0, 792.0), "mediabox": (0.0, 0.0, 612.0, 792.0),
      "initial_doctop": 0.0, "force_crop": False}]
v.extract_tables_from_document(d, g)
""",
    ("pdfminer", "text"): "from pdfminer.high_level import extract_text; extract_text(P)",
    ("pdfminer", "pages"): ("from pdfminer.high_level import extract_pages\n" + WALK
                            + "for p in extract_pages(P):\n    walk(p)\n"),
    ("pdfminer", "xml"): """
import io
from pdfminer.high_level import extract_text_to_fp
from pdfminer.layout import LAParams
extract_text_to_fp(open(P, 'rb'), io.BytesIO(), output_type='xml', laparams=LAParams())
""",
    ("pdfminer", "tables"): """
import pdfplumber
with pdfplumber.open(P) as pdf:
    [p.extract_tables() for p in pdf.pages]
""",
}


def run_case(impl, road, path, timeout, limit_gb):
    code = "P = %r\n" % str(path) + CHILD[(impl, road)]

    def limit():
        if limit_gb:
            n = int(limit_gb * (1 << 30))
            resource.setrlimit(resource.RLIMIT_AS, (n, n))

    start = time.monotonic()
    proc = subprocess.Popen([sys.executable, "-c", code], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            preexec_fn=limit)
    deadline = start + timeout
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() > deadline:
            proc.send_signal(signal.SIGKILL)
            pid, status, usage = os.wait4(proc.pid, 0)
            return f">{timeout:.0f} s (killed)", usage.ru_maxrss / 1024
        time.sleep(0.02)
    elapsed = time.monotonic() - start
    err = proc.stderr.read().decode(errors="replace").strip().splitlines()
    if os.WIFSIGNALED(status):
        outcome = f"signal {os.WTERMSIG(status)}"
    elif os.WEXITSTATUS(status) != 0:
        outcome = (err[-1] if err else "failed")[:60]
    else:
        outcome = "ok"
    return f"{elapsed:6.1f} s {outcome}", usage.ru_maxrss / 1024


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default="/tmp/hostile_pages")
    ap.add_argument("--files", default="")
    ap.add_argument("--roads", default="text")
    ap.add_argument("--peers", action="store_true", help="also run pdfminer.six / pdfplumber")
    ap.add_argument("--timeout", type=float, default=120.0)
    ap.add_argument("--limit-gb", type=float, default=0.0, help="address-space limit of each child (0: none)")
    args = ap.parse_args()
    files = sorted(Path(args.dir).glob("*.pdf"))
    if args.files:
        wanted = set(args.files.split(","))
        files = [f for f in files if f.stem in wanted]
    impls = ["vantrel"] + (["pdfminer"] if args.peers else [])
    for f in files:
        for road in args.roads.split(","):
            for impl in impls:
                what, rss = run_case(impl, road, f, args.timeout, args.limit_gb)
                print(f"{f.stem:16s} {road:6s} {impl:8s} {what:32s} {rss:8.0f} MB", flush=True)


if __name__ == "__main__":
    main()
