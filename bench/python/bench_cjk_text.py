"""Text of composite fonts without ToUnicode, whose text comes from the
predefined CMap and collection Unicode data files: extract_text on jo.pdf of
the corpus and on the CJK fixtures, against pdfminer.six's extract_text on
the same files in the same run.

"first" is the first call in a fresh process (the data files are read
then, once per process, for both sides); "again" is the best of --repeat
later calls in that process.

Run from the repository root after building the module:
    PYTHONPATH=build/dev/python python3 bench/python/bench_cjk_text.py [--corpus ../shared/corpus] [--repeat 5]
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]

RUN = r"""
import json, sys, time
who, repeat, paths = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
if who == "vantrel":
    import _vantrel as v
    datas = [open(p, "rb").read() for p in paths]
    def once():
        for d in datas:
            v.extract_text(d)
else:
    from pdfminer.high_level import extract_text
    def once():
        for p in paths:
            extract_text(p)
t = time.perf_counter(); once(); first = time.perf_counter() - t
again = []
for _ in range(repeat):
    t = time.perf_counter(); once(); again.append(time.perf_counter() - t)
print(json.dumps({"first": first, "again": min(again)}))
"""


def measure(who, files, repeat):
    out = subprocess.run([sys.executable, "-c", RUN, who, str(repeat)] + [str(f) for f in files],
                         check=True, capture_output=True, text=True, env=dict(os.environ)).stdout
    return json.loads(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=os.environ.get("VANTREL_CORPUS", str(ROOT / ".." / "shared" / "corpus")))
    ap.add_argument("--repeat", type=int, default=5)
    args = ap.parse_args()
    sets = [("fixtures", sorted((ROOT / "tests" / "fixtures" / "cjk").glob("*-*-*.pdf")))]
    jo = pathlib.Path(args.corpus) / "pdfminer-samples" / "jo.pdf"
    if jo.exists():
        sets.insert(0, ("jo.pdf", [jo]))
    print(f"load average {os.getloadavg()[0]:.1f}")
    print(f"{'set':10} {'who':14} {'first ms':>9} {'again ms':>9}")
    for label, files in sets:
        for who in ("pdfminer.six", "vantrel"):
            r = measure(who, files, args.repeat)
            print(f"{label:10} {who:14} {r['first'] * 1e3:9.1f} {r['again'] * 1e3:9.1f}")


if __name__ == "__main__":
    main()
