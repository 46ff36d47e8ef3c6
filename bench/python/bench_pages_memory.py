"""Peak memory of analysed pages kept in Python: extract_pages of a document
with every page kept in a list and every item walked down to the
characters (each character's text, font name, size and fill colour read), for
us and for pdfminer.six, in the same run. Each side runs in a process of
its own, so its peak resident set (ru_maxrss) is its own; the interpreter's
own footprint is measured the same way and shown apart.

Run from the repository root with the module built:
    PYTHONPATH=build/dev/python python3 bench/python/bench_pages_memory.py [--pdf FILE] [--corpus ../shared/corpus]
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]

CHILD = r"""
import json, resource, sys, time
which, path = sys.argv[1], sys.argv[2]
if which == "vantrel":
    import _vantrel
    def pages():
        return _vantrel.extract_pages_from_path(path)
elif which == "pdfminer":
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LAParams
    def pages():
        return extract_pages(path, laparams=LAParams())
else:
    pages = None
start = time.perf_counter()
kept = []
chars = 0
if pages is not None:
    for page in pages():
        kept.append(page)
    stack = list(kept)
    while stack:
        item = stack.pop()
        if hasattr(item, "fontname"):
            chars += 1
            item.get_text(), item.fontname, item.size, getattr(item, "non_stroking_color", None)
            continue
        try:
            stack.extend(iter(item))
        except TypeError:
            pass
seconds = time.perf_counter() - start
print(json.dumps({"pages": len(kept), "chars": chars, "seconds": seconds,
                  "peak_mib": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0}))
"""


def run(which, path):
    out = subprocess.run([sys.executable, "-c", CHILD, which, str(path)], check=True, capture_output=True, text=True,
                         env=dict(os.environ)).stdout
    return json.loads(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=os.environ.get("VANTREL_CORPUS", str(ROOT / ".." / "shared" / "corpus")))
    ap.add_argument("--pdf", help="document to read (default: GeoTopo-komprimiert.pdf of the corpus)")
    args = ap.parse_args()
    path = pathlib.Path(args.pdf) if args.pdf else next(pathlib.Path(args.corpus).rglob("GeoTopo-komprimiert.pdf"))
    base = run("none", path)
    print(f"{path.name}; load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} CPUs")
    print(f"interpreter alone: peak {base['peak_mib']:.1f} MiB")
    print(f"{'who':14} {'pages':>6} {'chars':>8} {'seconds':>8} {'peak MiB':>9} {'MiB above interp.':>18} "
          f"{'bytes/char':>10}")
    rows = {}
    for which in ("vantrel", "pdfminer"):
        r = run(which, path)
        rows[which] = r
        above = r['peak_mib'] - base['peak_mib']
        # Everything above the interpreter (module, shapes, pages) over the
        # characters kept: an upper bound of what one character costs.
        per_char = above * 2**20 / r['chars'] if r['chars'] else 0.0
        print(f"{which:14} {r['pages']:6d} {r['chars']:8d} {r['seconds']:8.2f} {r['peak_mib']:9.1f} "
              f"{above:18.1f} {per_char:10.0f}")
    ratio = rows["vantrel"]["peak_mib"] / rows["pdfminer"]["peak_mib"]
    print(f"peak ratio vantrel / pdfminer.six: {ratio:.2f}")


if __name__ == "__main__":
    main()
