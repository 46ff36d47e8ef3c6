#!/usr/bin/env python3
"""Whole-document text of the sample PDFs against pdfminer.six's extract_text,
with the same layout parameters (default, boxes_flow None, detect_vertical,
all_texts). Unlike tools/crosscheck/layout_crosscheck.py this goes through our whole
pipeline (interpreter, devices, analysis, text converter), so a difference
can come from any of them.

    python3 tools/crosscheck/text_crosscheck.py [--corpus DIR] [--build build/dev]

Writes pdfminer.six's texts under build/<dir>/text_crosscheck/, runs
test_api_textcheck over them and prints its summary; the differences are in
build/<dir>/text_crosscheck/diff.txt.
"""
import argparse
import os
import subprocess
import sys
from pathlib import Path

from pdfminer.high_level import extract_text
from pdfminer.layout import LAParams

VARIANTS = {
    "default": dict(),
    "no_flow": dict(boxes_flow=None),
    "vertical": dict(detect_vertical=True),
    "all_texts": dict(all_texts=True),
}


def main():
    root = Path(__file__).resolve().parents[2]
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=str(root.parent / "shared" / "corpus"))
    ap.add_argument("--build", default=str(root / "build" / "dev"))
    args = ap.parse_args()
    out = Path(args.build) / "text_crosscheck"
    out.mkdir(parents=True, exist_ok=True)
    index = []
    for k, pdf in enumerate(sorted(Path(args.corpus).rglob("*.pdf"))):
        for name, kw in VARIANTS.items():
            lp = LAParams(**kw)
            try:
                text = extract_text(str(pdf), laparams=lp)
            except Exception as e:
                print(f"skip {pdf.name}: {type(e).__name__}", file=sys.stderr)
                break
            f = out / f"{k:03d}-{name}.txt"
            f.write_bytes(text.encode("utf-8", "surrogatepass"))
            bf = "None" if lp.boxes_flow is None else repr(lp.boxes_flow)
            index.append(f"{pdf}\t{name}\t{bf}\t{int(lp.detect_vertical)}\t{int(lp.all_texts)}\t{f}")
    (out / "index.tsv").write_text("\n".join(index) + "\n")
    exe = Path(args.build) / "tests" / "core" / "test_api_textcheck"
    env = dict(os.environ, VANTREL_TEXT_CROSSCHECK=str(out / "index.tsv"))
    r = subprocess.run([str(exe)], env=env, capture_output=True, text=True)
    print("\n".join(l for l in r.stdout.splitlines() if l.startswith(("text", "differ", "[  "))))
    return r.returncode


if __name__ == "__main__":
    sys.exit(main())
