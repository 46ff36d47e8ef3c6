#!/usr/bin/env python3
"""Compares the characters and shapes the page aggregator records (no layout
analysis) with pdfminer.six's page aggregator without layout parameters (what
extract_pages gives with analysis turned off; extract_pages itself puts
default parameters in place of None) on every page of the sample corpus.

Characters are compared by text, font name, size and box, shapes by kind and
box, all numbers rounded to three decimals. Figures are flattened with their
depth; the two item lists are aligned on (kind, depth, text) and the aligned
pairs compared field by field. Prints a summary per difference class and a
few examples of each.

    python3 tools/crosscheck/compare_layout_pdfminer.py [--dump build/dev/bench/layout_dump]
        [--corpus ../shared/corpus] [--examples 3] [files...]

The differences it finds come from the neighbouring subsystems, not from the
placement of characters or the classification of paths (no size, point count
or path-kind difference remains):
- char bbox: standard-14 fonts: pdfminer.six takes widths and descent from
  its own metrics and ignores the file's Widths and FontDescriptor; ours reads
  the file first, and an absent descent is -0.25 (our font rules). pdfminer.six
  also turns a positive Descent negative, and applies a Type3 FontMatrix.
- char text: a TrueType CID font's program cmap, an embedded Type1 font's
  built-in encoding, the full Adobe-Japan1 table and code 0xA0 of WinAnsi are
  read by pdfminer.six and not by our fonts.
- char fontname: names with bytes outside ASCII (ours per byte, pdfminer.six
  as UTF-8); a font without FontDescriptor name and BaseFont is named after
  its resource by us, "unknown" by pdfminer.six.
- image/figure name: inline images are "inline<n>" for us, Python ids there.
- only pdfminer.six: content streams under filter chains other than Flate
  alone are not decoded by our document layer; a form that draws itself is
  stopped one level earlier by our recursion guard.
"""
import argparse
import collections
import json
import os
import subprocess
import sys

import difflib
import logging

from pdfminer.converter import PDFPageAggregator
from pdfminer.layout import LTChar, LTCurve, LTFigure, LTImage, LTLine, LTRect
from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager
from pdfminer.pdfpage import PDFPage

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Passwords of the encrypted corpus files (see the corpus README).
PASSWORDS = {
    "aes-256-r6.pdf": "usersecret",
    "encrypted_doc_no_id.pdf": "",
    "libreoffice-writer-password.pdf": "openpassword",
}


def password_for(path):
    name = os.path.basename(path)
    if name in PASSWORDS:
        return PASSWORDS[name]
    if os.sep + "encryption" + os.sep in path:
        return "foo"
    return ""


def r3(v):
    return round(float(v), 3)


def miner_items(items, depth, out):
    for it in items:
        if isinstance(it, LTChar):
            out.append(("char", depth, it.get_text(), it.fontname, r3(it.size)) + tuple(r3(v) for v in it.bbox))
        elif isinstance(it, LTRect):
            out.append(("rect", depth) + tuple(r3(v) for v in it.bbox) + (len(it.pts),))
        elif isinstance(it, LTLine):
            out.append(("line", depth) + tuple(r3(v) for v in it.bbox) + (len(it.pts),))
        elif isinstance(it, LTCurve):
            out.append(("curve", depth) + tuple(r3(v) for v in it.bbox) + (len(it.pts),))
        elif isinstance(it, LTImage):
            out.append(("image", depth, it.name) + tuple(r3(v) for v in it.bbox))
        elif isinstance(it, LTFigure):
            out.append(("figure", depth, it.name) + tuple(r3(v) for v in it.bbox))
            miner_items(it, depth + 1, out)
        else:
            out.append(("other", depth))


def miner_pages(path):
    pages = []
    try:
        with open(path, "rb") as fp:
            rsrcmgr = PDFResourceManager(caching=True)
            device = PDFPageAggregator(rsrcmgr, laparams=None)
            interpreter = PDFPageInterpreter(rsrcmgr, device)
            for page in PDFPage.get_pages(fp, password=password_for(path)):
                interpreter.process_page(page)
                lt = device.get_result()
                items = []
                miner_items(lt, 0, items)
                pages.append((tuple(r3(v) for v in lt.bbox), items))
    except Exception as e:  # a peer failure is a difference class of its own
        return None, "%s: %s" % (type(e).__name__, e)
    return pages, None


def ours(dump, files):
    args = [dump]
    for f in files:
        args += ["--password=" + password_for(f), f]
    res = subprocess.run(args, check=True, capture_output=True, text=True)
    out = collections.defaultdict(list)
    for line in res.stdout.splitlines():
        rec = json.loads(line)
        if "error" in rec:
            out[rec["file"]].append(None)
            continue
        items = []
        for it in rec["items"]:
            kind = it[0]
            if kind == "char":
                items.append((kind, it[1], it[2], it[3], r3(it[4])) + tuple(r3(v) for v in it[5:9]))
            elif kind in ("line", "rect", "curve"):
                items.append((kind, it[1]) + tuple(r3(v) for v in it[2:6]) + (it[6],))
            elif kind in ("image", "figure"):
                items.append((kind, it[1], it[2]) + tuple(r3(v) for v in it[3:7]))
            else:
                items.append((kind, it[1]))
        out[rec["file"]].append((tuple(r3(v) for v in rec["bbox"]), items))
    return out


def near(a, b):
    return all(abs(x - y) <= 0.0011 for x, y in zip(a, b))


def classify(a, b):
    """The difference class of two items at the same position."""
    if a[0] != b[0]:
        return "kind %s vs %s" % (a[0], b[0])
    if a[1] != b[1]:
        return "figure depth"
    if a[0] == "char":
        diffs = []
        if a[2] != b[2]:
            diffs.append("char text")
        if a[3] != b[3]:
            diffs.append("char fontname")
        if a[4] != b[4]:
            diffs.append("char size (last digit)" if near(a[4:5], b[4:5]) else "char size")
        if a[5:9] != b[5:9]:
            diffs.append("char bbox (last digit)" if near(a[5:9], b[5:9]) else "char bbox")
        return ", ".join(diffs) or None
    if a[0] in ("line", "rect", "curve"):
        diffs = []
        if a[2:6] != b[2:6]:
            diffs.append("%s bbox (last digit)" % a[0] if near(a[2:6], b[2:6]) else "%s bbox" % a[0])
        if a[6] != b[6]:
            diffs.append("%s point count" % a[0])
        return ", ".join(diffs) or None
    if a[0] in ("image", "figure"):
        diffs = []
        if a[2] != b[2]:
            diffs.append("%s name" % a[0])
        if a[3:7] != b[3:7]:
            diffs.append("%s bbox (last digit)" % a[0] if near(a[3:7], b[3:7]) else "%s bbox" % a[0])
        return ", ".join(diffs) or None
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dump", default=os.path.join(ROOT, "build", "dev", "bench", "layout_dump"))
    ap.add_argument("--corpus", default=os.path.join(ROOT, "..", "shared", "corpus"))
    ap.add_argument("--examples", type=int, default=3)
    ap.add_argument("files", nargs="*")
    opts = ap.parse_args()
    logging.disable(logging.WARNING)
    files = opts.files or sorted(
        os.path.join(d, f) for d, _, fs in os.walk(opts.corpus) for f in fs if f.lower().endswith(".pdf"))
    mine = ours(opts.dump, files)
    classes = collections.Counter()
    examples = collections.defaultdict(list)
    pages = same_pages = items_total = 0

    def note(cls, where, a=None, b=None):
        classes[cls] += 1
        if len(examples[cls]) < opts.examples:
            examples[cls].append((where, a, b))

    for f in files:
        rel = os.path.relpath(f, opts.corpus)
        theirs, err = miner_pages(f)
        our_pages = mine.get(f, [])
        if theirs is None:
            note("pdfminer.six fails on the file", rel, err)
            continue
        if len(theirs) != len(our_pages):
            note("page count", rel, len(our_pages), len(theirs))
        for i, (tp, op) in enumerate(zip(theirs, our_pages)):
            pages += 1
            where = "%s p%d" % (rel, i + 1)
            if op is None:
                note("our page failed", where)
                continue
            if op[0] != tp[0]:
                note("page bbox", where, op[0], tp[0])
            a_items, b_items = op[1], tp[1]
            items_total += len(b_items)
            page_same = op[0] == tp[0] and len(a_items) == len(b_items)
            if len(a_items) != len(b_items):
                note("item count", where, len(a_items), len(b_items))
            key = lambda it: it[:3] if it[0] in ("char", "image", "figure") else it[:2]
            sm = difflib.SequenceMatcher(None, [key(a) for a in a_items], [key(b) for b in b_items],
                                         autojunk=False)
            for tag, i1, i2, j1, j2 in sm.get_opcodes():
                if tag == "equal":
                    for k in range(i2 - i1):
                        a, b = a_items[i1 + k], b_items[j1 + k]
                        cls = classify(a, b)
                        if cls:
                            page_same = False
                            note(cls, "%s item %d" % (where, i1 + k), a, b)
                    continue
                page_same = False
                if tag == "replace" and i2 - i1 == j2 - j1:
                    for k in range(i2 - i1):
                        a, b = a_items[i1 + k], b_items[j1 + k]
                        note(classify(a, b) or "aligned differently", "%s item %d" % (where, i1 + k), a, b)
                    continue
                for a in a_items[i1:i2]:
                    note("only ours: %s" % a[0], where, a, None)
                for b in b_items[j1:j2]:
                    note("only pdfminer.six: %s" % b[0], where, None, b)
            same_pages += page_same

    print("pages compared: %d, identical: %d, pdfminer.six items: %d" % (pages, same_pages, items_total))
    for cls, n in classes.most_common():
        print("%6d  %s" % (n, cls))
        for where, a, b in examples[cls]:
            print("        %s\n          ours:   %s\n          theirs: %s" % (where, a, b))
    return 0


if __name__ == "__main__":
    sys.exit(main())
