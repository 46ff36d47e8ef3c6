#!/usr/bin/env python3
"""Cross-check of layout analysis against pdfminer.six on the sample PDFs.

pdfminer.six interprets every page without analysis; its characters, figures
and other items are written to a dump together with what pdfminer.six's own
analysis of the same page gives (text boxes, lines, blank lines, figures and
the group tree, as one string per page). The replay test
(tests/core/layout_crosscheck, binary test_layout_crosscheck) rebuilds each
page from the dump, analyses it with our code and compares. Both sides see
the same characters, so any difference is one of grouping or ordering.

    python3 tools/crosscheck/layout_crosscheck.py [--corpus DIR] [--build build/dev]

Writes build/<dir>/layout_crosscheck.dump and prints the summary of the
replay (and its differences, kept in layout_crosscheck.dump.diff).
"""
import argparse
import copy
import math
import os
import subprocess
import sys
import time
from fractions import Fraction
from pathlib import Path

from pdfminer.converter import PDFPageAggregator
from pdfminer.layout import (LAParams, LTAnno, LTChar, LTFigure, LTTextBox, LTTextGroup, LTTextLine)
from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager
from pdfminer.pdfpage import PDFPage

VARIANTS = {
    "default": dict(),
    "no_flow": dict(boxes_flow=None),
    "vertical": dict(detect_vertical=True),
    "all_texts": dict(all_texts=True),
}


def hexs(s):
    return s.encode("utf-8", "surrogatepass").hex() or "-"


def dump_items(container, out):
    for obj in container:
        if isinstance(obj, LTChar):
            out.append(f"C {obj.x0!r} {obj.y0!r} {obj.x1!r} {obj.y1!r} {hexs(obj.get_text())}")
        elif isinstance(obj, LTFigure):
            out.append(f"F {obj.x0!r} {obj.y0!r} {obj.x1!r} {obj.y1!r}")
            dump_items(obj, out)
            out.append("E")
        elif isinstance(obj, LTAnno):
            out.append(f"A {hexs(obj.get_text())}")
        else:
            out.append(f"O {obj.x0!r} {obj.y0!r} {obj.x1!r} {obj.y1!r}")


def clone(container):
    """A copy to analyse: new page and figure shells over the same leaves
    (analysis rebuilds item lists but changes no character)."""
    new = copy.copy(container)
    new._objs = [clone(o) if isinstance(o, LTFigure) else o for o in container._objs]
    return new


def line_text(line):
    return "".join(e.get_text() for e in line)


def render_group(g):
    # pdfminer.six leaves a lone box ungrouped; ours wraps it in a group of
    # its own, as the design says: both render as "(index,)".
    if isinstance(g, LTTextBox):
        return f"({g.index},)"
    s = "("
    for e in g:
        s += render_group(e) if isinstance(e, LTTextGroup) else str(e.index) + ","
    return s + ")"


def render(container):
    """Text and structure: {box}, <blank line>, [figure], groups after G."""
    s = ""
    for obj in container:
        if isinstance(obj, LTTextBox):
            s += "{" + "".join(line_text(l) for l in obj) + "}"
        elif isinstance(obj, LTTextLine):
            s += "<" + line_text(obj) + ">"
        elif isinstance(obj, (LTChar, LTAnno)):
            s += obj.get_text()
        elif isinstance(obj, LTFigure):
            s += "[" + render(obj) + "]"
    groups = getattr(container, "groups", None)
    if groups is not None:
        s += "G" + "".join(render_group(g) for g in groups)
    return s


WHITE_SPACE = set(map(chr, [*range(0x09, 0x0E), 0x20, 0x85, 0xA0, 0x1680, *range(0x2000, 0x200B), 0x2028, 0x2029,
                             0x202F, 0x205F, 0x3000]))


def as_designed():
    """Makes pdfminer.six follow three choices of our design, so that the
    differences they cause can be told apart from the others:
    - box grouping takes a line's neighbours in input order (pdfminer.six in
      the order of its plane's grid cells), which decides the order of lines
      with equal top edges in a box;
    - a line is blank when its text with the closing "\n" is all Unicode
      White_Space (pdfminer.six tests before the "\n" is added, with
      str.isspace), so a line of characters with empty text is blank;
    - without boxes_flow boxes are sorted on coordinates truncated to
      thousandths (pdfminer.six on the doubles).
    - hierarchical grouping breaks ties by creation order (boxes in input
      order, then groups as made) where pdfminer.six uses object addresses;
    - the reading-order keys of groups are fused multiply-adds.
    What remains are pairs taken in the pair search's leaf order (ours) or in
    input order (pdfminer.six), and distances rounded once (fused) or twice."""
    import pdfminer.layout as L

    orig_group_textlines = L.LTLayoutContainer.group_textlines

    def group_textlines(self, laparams, lines):
        lines = list(lines)
        for i, line in enumerate(lines):
            line._vt_pos = i
        boxes = list(orig_group_textlines(self, laparams, lines))
        for i, box in enumerate(boxes):
            box._vt_pos = i
        return iter(boxes)

    L.LTLayoutContainer.group_textlines = group_textlines
    for cls in (L.LTTextLineHorizontal, L.LTTextLineVertical):
        orig = cls.find_neighbors

        def find_neighbors(self, plane, ratio, _orig=orig):
            return sorted(_orig(self, plane, ratio), key=lambda o: o._vt_pos)

        cls.find_neighbors = find_neighbors

    def is_empty(self):
        if L.LTComponent.is_empty(self):
            return True
        t = self.get_text() + "\n"
        return all(c in WHITE_SPACE for c in t)

    L.LTTextLine.is_empty = is_empty

    def milli(v):
        v = v * 1000
        return 0 if v != v else int(max(min(v, 9.2e18), -9.2e18))

    orig_analyze = L.LTLayoutContainer.analyze

    def analyze(self, laparams):
        orig_analyze(self, laparams)
        if laparams.boxes_flow is not None:
            return
        n = 0
        while n < len(self._objs) and isinstance(self._objs[n], L.LTTextBox):
            n += 1

        def key(b):
            if isinstance(b, L.LTTextBoxVertical):
                return (0, milli(-b.x1), milli(-b.y0), b._vt_pos)
            return (1, milli(-b.y0), milli(b.x0), b._vt_pos)

        self._objs[:n] = sorted(self._objs[:n], key=key)

    L.LTLayoutContainer.analyze = analyze

    # id() inside pdfminer.layout: numbers in order of first use, which in
    # group_textboxes is the boxes' input order, then each new group.
    ids = {}
    keep = []

    def creation_id(obj):
        k = id(obj)
        if k not in ids:
            ids[k] = len(ids)
            keep.append(obj)
        return ids[k]

    orig_group_textboxes = L.LTLayoutContainer.group_textboxes

    def group_textboxes(self, laparams, boxes):
        ids.clear()
        keep.clear()
        try:
            return orig_group_textboxes(self, laparams, boxes)
        finally:
            ids.clear()
            keep.clear()

    L.LTLayoutContainer.group_textboxes = group_textboxes
    L.id = creation_id

    def fma(a, b, c):
        if not all(map(math.isfinite, (a, b, c))):
            return a * b + c
        return float(Fraction(a) * Fraction(b) + Fraction(c))

    def lrtb(self, laparams):
        L.LTTextGroup.analyze(self, laparams)
        bf = laparams.boxes_flow
        self._objs.sort(key=lambda o: fma(1 - bf, o.x0, -((o.y0 + o.y1) * (bf + 1))))

    def tbrl(self, laparams):
        L.LTTextGroup.analyze(self, laparams)
        bf = laparams.boxes_flow
        self._objs.sort(key=lambda o: fma(-(1 + bf), o.x0 + o.x1, -(o.y1 * (1 - bf))))

    L.LTTextGroupLRTB.analyze = lrtb
    L.LTTextGroupTBRL.analyze = tbrl


def main():
    root = Path(__file__).resolve().parents[2]
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", default=str(root.parent / "shared" / "corpus"))
    ap.add_argument("--build", default=str(root / "build" / "dev"))
    ap.add_argument("--variants", default=",".join(VARIANTS))
    ap.add_argument("--as-designed", action="store_true", help="emulate our documented choices (see as_designed)")
    args = ap.parse_args()
    if args.as_designed:
        as_designed()
    pdfs = sorted(Path(args.corpus).rglob("*.pdf"))
    dump = Path(args.build) / "layout_crosscheck.dump"
    lines = []
    pages = 0
    times = {}
    for pdf in pdfs:
        rel = pdf.relative_to(args.corpus)
        try:
            with open(pdf, "rb") as f:
                rsrc = PDFResourceManager()
                dev = PDFPageAggregator(rsrc, laparams=None)
                interp = PDFPageInterpreter(rsrc, dev)
                raw_pages = []
                for pageno, page in enumerate(PDFPage.get_pages(f)):
                    interp.process_page(page)
                    raw_pages.append((pageno + 1, dev.get_result()))
        except Exception as e:  # pdfminer.six cannot read it: nothing to compare
            print(f"skip {rel}: {type(e).__name__}", file=sys.stderr)
            continue
        for pageno, ltpage in raw_pages:
            items = []
            dump_items(ltpage, items)
            for name in args.variants.split(","):
                lp = LAParams(**VARIANTS[name])
                page = clone(ltpage)
                t0 = time.perf_counter()
                page.analyze(lp)
                times[name] = times.get(name, 0.0) + time.perf_counter() - t0
                bf = "None" if lp.boxes_flow is None else repr(lp.boxes_flow)
                lines.append(f"P {rel}#{pageno}:{name}")
                lines.append(f"L {lp.line_overlap!r} {lp.char_margin!r} {lp.line_margin!r} {lp.word_margin!r} "
                             f"{bf} {int(lp.detect_vertical)} {int(lp.all_texts)}")
                lines.extend(items)
                lines.append("X " + hexs(render(page)))
                pages += 1
    dump.write_text("\n".join(lines) + "\n")
    print(f"{len(pdfs)} files, {pages} page analyses written to {dump}")
    for name, t in times.items():
        print(f"pdfminer.six time {name}: {t * 1000:.1f} ms")
    exe = Path(args.build) / "tests" / "core" / "test_layout_crosscheck"
    env = dict(os.environ, VANTREL_LAYOUT_REPLAY=str(dump))
    r = subprocess.run([str(exe)], env=env, capture_output=True, text=True)
    print("\n".join(l for l in r.stdout.splitlines() if l.startswith(("replay", "[  ", "mismatch"))))
    print(f"differences: {dump}.diff")
    return r.returncode


if __name__ == "__main__":
    sys.exit(main())
