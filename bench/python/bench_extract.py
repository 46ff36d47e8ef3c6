"""The Python extraction functions against the core and against pdfminer.six,
in the same run: extract_text and extract_pages on GeoTopo-komprimiert.pdf
and on every PDF of the corpus (empty password; files that need another
fail on every side and count no pages).

Thread count: the module has no knob; its pools use every CPU the process
may run on. "all" runs as is; "1" runs the measuring process (and the core
benchmark) under `taskset -c 0`, which makes the pools one thread wide.
pdfminer.six is single-threaded and measured once.

The core's figures come from bench_api (the same work: the file mapped and
opened, extract_text_with_document / extract_pages_with_document), run under
the same CPU set; the overhead column is the Python call's time over the
core's, minus one. For extract_pages the Python result is a list of lazily
converted LTPage objects (nothing inside a page is converted until asked).

Run from the repository root after building _vantrel and bench_api
(-DVANTREL_BUILD_BENCH=ON):
    python3 bench/python/bench_extract.py [--build build/dev] [--corpus ../shared/corpus]
        [--repeat 5] [--skip-pdfminer]
"""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import time

ROOT = pathlib.Path(__file__).resolve().parents[2]


def corpus_files(corpus):
    return sorted(pathlib.Path(corpus).rglob("*.pdf"))


def geotopo(corpus):
    return next(p for p in corpus_files(corpus) if p.name == "GeoTopo-komprimiert.pdf")


def timed(fn, repeat):
    times = []
    result = None
    for _ in range(repeat):
        start = time.perf_counter()
        result = fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times), result


def ours_child(build, corpus, repeat):
    """Runs in the measuring process: the Python calls' median times in ms."""
    sys.path.insert(0, str(pathlib.Path(build) / "python"))
    import _vantrel as v

    files = corpus_files(corpus)
    geo = str(geotopo(corpus))
    geo_bytes = pathlib.Path(geo).read_bytes()

    def text_path(p):
        try:
            return v.extract_text_from_path(str(p)).count("\f")
        except ValueError:
            return 0

    def pages_path(p):
        try:
            return len(v.extract_pages_from_path(str(p)))
        except ValueError:
            return 0

    out = {"threads": len(os.sched_getaffinity(0))}
    for name, fn in [
        ("text_geotopo_path", lambda: text_path(geo)),
        ("text_geotopo_bytes", lambda: v.extract_text(geo_bytes).count("\f")),
        ("pages_geotopo_path", lambda: pages_path(geo)),
        ("text_corpus_path", lambda: sum(text_path(p) for p in files)),
        ("pages_corpus_path", lambda: sum(pages_path(p) for p in files)),
    ]:
        fn()  # warm-up: CMap and font tables, page cache of the OS
        seconds, pages = timed(fn, repeat)
        out[name] = {"ms": seconds * 1000, "pages": pages}
    print(json.dumps(out))


def core(bench, corpus, name, taskset, repeat):
    env = dict(os.environ, VANTREL_CORPUS=str(corpus))
    cmd = taskset + [str(bench), f"--benchmark_filter=^{name}$", "--benchmark_format=json",
                     f"--benchmark_repetitions={repeat}", "--benchmark_report_aggregates_only=true"]
    out = subprocess.run(cmd, env=env, capture_output=True, text=True, check=True).stdout
    for row in json.loads(out)["benchmarks"]:
        if row.get("aggregate_name") == "median" or repeat == 1:
            return row["real_time"]  # ms
    raise RuntimeError(f"no figure for {name}")


def pdfminer_times(corpus):
    from pdfminer.high_level import extract_pages, extract_text
    from pdfminer.layout import LAParams

    files = corpus_files(corpus)

    def text(p):
        try:
            return extract_text(str(p), laparams=LAParams()).count("\f")
        except Exception:
            return 0

    def pages(p):
        try:
            return len(list(extract_pages(str(p), laparams=LAParams())))
        except Exception:
            return 0

    geo = geotopo(corpus)
    out = {}
    for name, fn in [
        ("text_geotopo_path", lambda: text(geo)),
        ("pages_geotopo_path", lambda: pages(geo)),
        ("text_corpus_path", lambda: sum(text(p) for p in files)),
        ("pages_corpus_path", lambda: sum(pages(p) for p in files)),
    ]:
        seconds, n = timed(fn, 1)
        out[name] = {"ms": seconds * 1000, "pages": n}
    return out


CORE_OF = {
    "text_geotopo_path": "BM_ExtractTextGeoTopo/0/real_time",
    "text_geotopo_bytes": "BM_ExtractTextGeoTopo/0/real_time",
    "text_corpus_path": "BM_ExtractTextCorpus/0/real_time",
    "pages_geotopo_path": "BM_ExtractPagesGeoTopo/0/real_time",
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=str(ROOT / "build" / "dev"))
    ap.add_argument("--corpus", default=str(ROOT.parent / "shared" / "corpus"))
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--skip-pdfminer", action="store_true")
    ap.add_argument("--child", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.child:
        return ours_child(args.build, args.corpus, args.repeat)

    bench = pathlib.Path(args.build) / "bench" / "bench_api"
    theirs = None if args.skip_pdfminer else pdfminer_times(args.corpus)
    for label, taskset in [("all", []), ("1", ["taskset", "-c", "0"])]:
        cmd = taskset + [sys.executable, __file__, "--child", "--build", args.build, "--corpus", args.corpus,
                         "--repeat", str(args.repeat)]
        ours = json.loads(subprocess.run(cmd, capture_output=True, text=True, check=True).stdout)
        print(f"\n== CPUs: {label} ({ours.pop('threads')} in the affinity set)")
        print(f"{'call':22} {'pages':>6} {'python ms':>10} {'core ms':>9} {'overhead':>9} {'pdfminer ms':>12} {'speed-up':>9}")
        for name, row in ours.items():
            core_ms = core(bench, args.corpus, CORE_OF[name], taskset, args.repeat) if name in CORE_OF else None
            over = f"{(row['ms'] / core_ms - 1) * 100:+.1f}%" if core_ms else "-"
            pm = theirs.get(name) if theirs else None
            pm_ms = f"{pm['ms']:.0f}" if pm else "-"
            speed = f"{pm['ms'] / row['ms']:.1f}x" if pm else "-"
            core_s = f"{core_ms:.1f}" if core_ms else "-"
            print(f"{name:22} {row['pages']:>6} {row['ms']:>10.1f} {core_s:>9} {over:>9} {pm_ms:>12} {speed:>9}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
