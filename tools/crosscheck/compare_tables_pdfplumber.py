#!/usr/bin/env python3
"""The tables of every page, ours (extract_tables_from_document and the
table stream) against pdfplumber's extract_tables, over the table fixtures
and the sample corpus. Prints one line per document with tables on either
side: "same" or the pages that differ, with both sides for those pages
(-v). Documents that pdfplumber or we cannot open are listed as such.

Usage: PYTHONPATH=build/dev/python python3 tools/crosscheck/compare_tables_pdfplumber.py [-v] [paths...]
"""
import io
import pathlib
import sys
import warnings

import pdfplumber

import _vantrel as v

ROOT = pathlib.Path(__file__).resolve().parents[2]
DEFAULT = [ROOT / "tests" / "fixtures" / "tables", ROOT / ".." / "shared" / "corpus", pathlib.Path("/work/shared/corpus")]


def files(args):
    roots = [pathlib.Path(a) for a in args] or DEFAULT
    seen = set()
    for r in roots:
        if r.is_file():
            cand = [r]
        elif r.is_dir():
            cand = sorted(r.rglob("*.pdf"))
        else:
            continue
        for f in cand:
            k = f.resolve()
            if k not in seen:
                seen.add(k)
                yield f


def geometry(page):
    return {"page_bbox": tuple(map(float, page.bbox)), "mediabox": tuple(map(float, page.mediabox)),
            "initial_doctop": float(page.initial_doctop), "force_crop": False}


def compare(path, verbose):
    data = path.read_bytes()
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            with pdfplumber.open(io.BytesIO(data)) as pdf:
                geoms = [geometry(p) for p in pdf.pages]
                theirs = [p.extract_tables() for p in pdf.pages]
    except Exception as e:  # noqa: BLE001 - a peer failure is a result
        return "pdfplumber-failed %s: %s" % (type(e).__name__, e)
    try:
        doc = v.PDFDocument(data)
        ours = v.extract_tables_from_document(doc, geoms)
        streamed = [t for _, t in v.extract_tables_stream_from_document(doc, geoms)]
    except Exception as e:  # noqa: BLE001
        return "ours-failed %s: %s" % (type(e).__name__, e)
    if streamed != ours:
        return "STREAM-DIFFERS"
    if not any(theirs) and not any(ours):
        return None
    bad = [i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b]
    if len(ours) != len(theirs):
        return "page-count %d vs %d" % (len(ours), len(theirs))
    ntables = sum(len(t) for t in theirs)
    if not bad:
        return "same (%d tables)" % ntables
    out = "DIFFER on pages %s (%d tables pdfplumber, %d ours)" % (bad, ntables, sum(len(t) for t in ours))
    if verbose:
        for i in bad:
            out += "\n  page %d\n    ours:  %r\n    their: %r" % (i, ours[i], theirs[i])
    return out


def main():
    args = sys.argv[1:]
    verbose = "-v" in args
    args = [a for a in args if a != "-v"]
    for f in files(args):
        r = compare(f, verbose)
        if r:
            print("%s: %s" % (f.name, r), flush=True)


if __name__ == "__main__":
    main()
