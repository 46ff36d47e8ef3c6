#!/usr/bin/env python3
"""Our converters against pdfminer.six's converters on real pages: the
sample PDFs go through our whole pipeline once; the pages that come out are
written in the converter tests' page-file format together with our text,
XML, HTML and hOCR of them (test_api_convcheck), then the very same pages
are rebuilt as pdfminer.six layout objects and rendered by its converters.
Both outputs go through the normalising rules of
tests/python/test_converter_peer.py (the intended differences of our
formats); what is left is counted and written out.

    python3 tools/crosscheck/converter_crosscheck.py [--corpus DIR] [--build build/dev]

The differences left are in build/<dir>/converter_crosscheck/diff.txt.
"""
import argparse
import difflib
import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "python"))

import converter_peer as cp  # noqa: E402
import test_converter_peer as peer  # noqa: E402

VARIANTS = ["text", "xml", "html", "hocr"]


def pdfminer_output(page_file: Path, variant: str) -> str:
    pages = cp.read_pages(page_file)
    if variant == "html":
        pages = peer.adjust_html_input(pages, False)
    if variant == "hocr":
        pages = peer.flatten_figures(pages)
    return cp.render(variant, pages)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=str(ROOT.parent / "shared" / "corpus"))
    ap.add_argument("--build", default=str(ROOT / "build" / "dev"))
    args = ap.parse_args()
    out = Path(args.build) / "converter_crosscheck"
    out.mkdir(parents=True, exist_ok=True)
    pdfs = sorted(Path(args.corpus).rglob("*.pdf"))
    stems = [out / f"{k:03d}" for k in range(len(pdfs))]
    (out / "index.tsv").write_text("".join(f"{p}\t{s}\n" for p, s in zip(pdfs, stems)))
    exe = Path(args.build) / "tests" / "core" / "test_api_convcheck"
    env = dict(os.environ, VANTREL_CONVERTER_CROSSCHECK=str(out / "index.tsv"))
    subprocess.run([str(exe)], env=env, check=True, capture_output=True)
    same = {v: 0 for v in VARIANTS}
    total = {v: 0 for v in VARIANTS}
    with open(out / "diff.txt", "w", encoding="utf-8") as diff:
        for pdf, stem in zip(pdfs, stems):
            page_file = stem.with_suffix(".txt")
            if not page_file.exists():
                continue
            for v in VARIANTS:
                ours = stem.with_suffix("." + v).read_bytes().decode("utf-8")
                a, b = peer.PAIRS[v](ours, pdfminer_output(page_file, v), v)
                total[v] += 1
                if a == b:
                    same[v] += 1
                    continue
                diff.write(f"== {pdf.name} {v}\n")
                lines = difflib.unified_diff(b.splitlines(True), a.splitlines(True), "pdfminer.six", "ours", n=0)
                diff.writelines(list(lines)[:40])
    for v in VARIANTS:
        print(f"{v}: {total[v]} documents, {same[v]} identical after the normalising rules")
    return 0


if __name__ == "__main__":
    sys.exit(main())
