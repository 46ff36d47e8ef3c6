"""Text extraction: our C++ pipeline (bench/api) at 1, 2, 4 and all threads
against pdfminer.six's extract_text on the same files, in the same run.

Each configuration runs in a process of its own so that its peak resident
set is its own. Files: GeoTopo-komprimiert.pdf, and every PDF of the corpus
(opened with an empty password; files that need another fail on both sides
and count no pages). Pages are counted as form feeds in the output.

With --compare, the text of every corpus file from both sides is compared
(identical files, and the similarity of the others).

Parallel scaling: GeoTopo ten times over (1,170 pages, made with qpdf in a
temporary directory) at 1, 2, 4 and 8 threads, and MuPDF's text output of
GeoTopo (`mutool draw -F txt`, one thread, no layout analysis) when mutool
is installed (Debian: mupdf-tools).

Run from the repository root after building bench_api (-DVANTREL_BUILD_BENCH=ON):
    python3 bench/python/bench_extract_text.py [--bench build/dev/bench/bench_api]
        [--corpus ../shared/corpus] [--repeat 3] [--compare] [--skip-pdfminer-corpus]
"""
import argparse
import difflib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]


def run_measured(cmd, env=None, cpu=None):
    """Runs cmd; returns (stdout, seconds, peak RSS in MiB). With a list as
    `cpu`, the child's CPU seconds (user + system) are appended to it."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
    out = proc.stdout.read()
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    seconds = time.perf_counter() - start
    if cpu is not None:
        cpu.append(usage.ru_utime + usage.ru_stime)
    if proc.returncode != 0:
        raise RuntimeError(f"{cmd} failed: {err.decode(errors='replace')}")
    return out.decode(), seconds, usage.ru_maxrss / 1024.0


def ours(bench, corpus, name, repeat):
    env = dict(os.environ, VANTREL_CORPUS=str(corpus))
    out, _, rss = run_measured(
        [bench, f"--benchmark_filter=^{name}$", "--benchmark_format=json",
         f"--benchmark_repetitions={repeat}", "--benchmark_report_aggregates_only=true"], env)
    rows = json.loads(out)["benchmarks"]
    for row in rows:
        if row.get("aggregate_name") == "median" or repeat == 1:
            return row, rss
    return rows[0], rss


PDFMINER = r"""
import sys, time, json
from pdfminer.high_level import extract_text
pages = 0
failed = 0
start = time.perf_counter()
for path in sys.argv[1:]:
    try:
        pages += extract_text(path).count("\f")
    except Exception:
        failed += 1
print(json.dumps({"seconds": time.perf_counter() - start, "pages": pages, "failed": failed}))
"""


def pdfminer(files):
    cpu = []
    out, _, rss = run_measured([sys.executable, "-c", PDFMINER] + [str(f) for f in files], cpu=cpu)
    r = json.loads(out)
    r["cpu_seconds"] = cpu[0]
    return r, rss


def compare(bench, corpus, files):
    from pdfminer.high_level import extract_text

    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, VANTREL_CORPUS=str(corpus), VANTREL_DUMP_TEXT_DIR=tmp)
        run_measured([bench, "--benchmark_filter=^BM_DumpCorpusText"], env)
        same, differ, only_theirs, only_ours = 0, [], [], []
        for f in files:
            ours_path = pathlib.Path(tmp) / (f.name + ".txt")
            mine = ours_path.read_text(encoding="utf-8") if ours_path.exists() else None
            try:
                theirs = extract_text(str(f))
            except Exception:
                theirs = None
            if mine is None and theirs is None:
                continue
            if mine is None:
                only_theirs.append(f.name)
            elif theirs is None:
                only_ours.append(f.name)
            elif mine == theirs:
                same += 1
            else:
                ratio = difflib.SequenceMatcher(None, mine, theirs, autojunk=False).quick_ratio()
                differ.append((ratio, f.name, mine.count("\f"), theirs.count("\f")))
        print(f"\nOutput comparison: {same} files identical, {len(differ)} differ")
        for ratio, name, a, b in sorted(differ):
            print(f"  {name}: similarity {ratio:.4f}, form feeds ours {a} / pdfminer {b}")
        if only_theirs:
            print("  only pdfminer.six extracted:", ", ".join(only_theirs))
        if only_ours:
            print("  only we extracted:", ", ".join(only_ours))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bench", default=str(ROOT / "build" / "dev" / "bench" / "bench_api"))
    ap.add_argument("--corpus", default=os.environ.get("VANTREL_CORPUS", str(ROOT / ".." / "shared" / "corpus")))
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--compare", action="store_true")
    ap.add_argument("--skip-pdfminer-corpus", action="store_true")
    args = ap.parse_args()
    corpus = pathlib.Path(args.corpus).resolve()
    files = sorted(corpus.rglob("*.pdf"))
    geotopo = [f for f in files if f.name == "GeoTopo-komprimiert.pdf"]
    if not geotopo:
        sys.exit(f"GeoTopo-komprimiert.pdf not found below {corpus}")

    print(f"{len(files)} corpus files; load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} CPUs")
    print("x pdfminer: wall-clock ratio; cpu x: ratio of CPU seconds per page (ours: the process's, every worker),")
    print("which a busy machine disturbs far less.")
    print(f"{'set':8} {'who':22} {'pages':>6} {'pages/s':>9} {'x pdfminer':>10} {'x 1 thread':>10} {'peak RSS MiB':>12}"
          f" {'cpu x':>7}")
    for label, bench_name, subset, skip in (("GeoTopo", "BM_ExtractTextGeoTopo", geotopo, False),
                                            ("corpus", "BM_ExtractTextCorpus", files, args.skip_pdfminer_corpus)):
        base = None
        base_cpu = None
        if not skip:
            r, rss = pdfminer(subset)
            base = r["pages"] / r["seconds"]
            base_cpu = r["cpu_seconds"] / max(r["pages"], 1)
            print(f"{label:8} {'pdfminer.six':22} {r['pages']:6d} {base:9.1f} {1.0:10.1f} {'':>10} {rss:12.1f} {1.0:7.1f}")
        one = None
        for threads in ("1", "2", "4", "0"):
            row, rss = ours(args.bench, corpus, f"{bench_name}/{threads}/process_time/real_time", args.repeat)
            rate = row["pages/s"]
            one = one or rate
            n = int(row["threads"])
            pages = round(rate * row["real_time"] / 1000.0)
            vs = f"{rate / base:10.1f}" if base else f"{'-':>10}"
            cpu_per_page = row["cpu_time"] / 1000.0 / max(pages, 1)
            cvs = f"{base_cpu / cpu_per_page:7.1f}" if base_cpu else f"{'-':>7}"
            print(f"{label:8} {'vantrel ' + str(n) + ' threads':22} {pages:6d} {rate:9.1f} {vs} {rate / one:10.2f} {rss:12.1f}"
                  f" {cvs}")
    mutool = shutil.which("mutool")
    if mutool:
        times, cpus = [], []
        for _ in range(max(args.repeat, 1)):
            _, seconds, _ = run_measured([mutool, "draw", "-q", "-F", "txt", "-o", os.devnull, str(geotopo[0])],
                                         cpu=cpus)
            times.append(seconds)
        print(f"GeoTopo  {'mutool draw -F txt':22} median {sorted(times)[len(times) // 2] * 1000:.1f} ms wall, "
              f"{sorted(cpus)[len(cpus) // 2] * 1000:.1f} ms CPU")
    if shutil.which("qpdf"):
        with tempfile.TemporaryDirectory() as tmp:
            book = pathlib.Path(tmp) / "geotopo10.pdf"
            subprocess.run(["qpdf", "--empty", "--pages"] + [str(geotopo[0])] * 10 + ["--", str(book)], check=True)
            one = None
            os.environ["VANTREL_BOOK"] = str(book)
            for threads in ("1", "2", "4", "8"):
                row, rss = ours(args.bench, corpus, f"BM_ExtractTextBook/{threads}/process_time/real_time", args.repeat)
                one = one or row["real_time"]
                print(f"book     {'vantrel ' + threads + ' threads':22} {row['real_time']:8.0f} ms "
                      f"x {one / row['real_time']:.2f} of 1 thread, {row['cpu_time']:.0f} ms CPU, "
                      f"peak RSS {rss:.1f} MiB")
    for threads in ("1", "0"):
        row, _ = ours(args.bench, corpus, f"BM_StreamFirstPageGeoTopo/{threads}/manual_time", args.repeat)
        print(f"time to first page of the stream (GeoTopo, {int(row['threads'])} threads): {row['real_time']:.1f} ms")
    if args.compare:
        compare(args.bench, corpus, files)


if __name__ == "__main__":
    main()
