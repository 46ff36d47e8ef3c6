#!/usr/bin/env python3
"""Makes the table fixture PDFs (reportlab) and, for each, a text dump of the
characters and edges pdfplumber reads from the page together with the tables
pdfplumber finds, so the core's table finder can be compared with it on the
same input.

Usage: python3 tools/gen_table_fixtures.py [outdir]   (default tests/fixtures/tables)

Dump format, one record per line, fields separated by one space:
  page x0 top x1 bottom                     page box (also the mediabox, top-left frame)
  char <hex utf-8> x0 top x1 bottom doctop width height size upright(0/1)
  edge x0 x1 top bottom width height orientation(h/v/-) object_type
  case <name>                               starts a settings case (the defaults)
  setting <name> <value>                    table setting (strategies, text_layout, ...)
  table                                     starts an expected table
  row <slot>...                             one row: "-" absent, "=" + hex utf-8 text
Numbers are written with repr(), so they read back as the same doubles.
"""
import os
import sys

import pdfplumber
from reportlab import rl_config
from reportlab.lib import colors
from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas
from reportlab.platypus import SimpleDocTemplate, Table, TableStyle

# Content streams Flate-compressed only (no ASCII85 layer on top), which is
# what the core's stream decoding reads.
rl_config.useA85 = 0

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "tables")


def grid_pdf(path):
    c = canvas.Canvas(path, pagesize=letter, invariant=1)
    xs = [72, 172, 272, 402]
    ys = [700, 680, 660, 640, 620]
    for x in xs:
        c.line(x, ys[-1], x, ys[0])
    for y in ys:
        c.line(xs[0], y, xs[-1], y)
    c.setFont("Helvetica", 10)
    for r in range(len(ys) - 1):
        for k in range(len(xs) - 1):
            if (r, k) == (2, 1):
                continue  # an empty cell
            c.drawString(xs[k] + 4, ys[r] - 14, f"r{r} c{k} val")
    c.save()


def merged_pdf(path):
    doc = SimpleDocTemplate(path, pagesize=letter, invariant=1)
    data = [
        ["Region", "Q1", "Q2", "Total"],
        ["North", "10", "12", "22"],
        ["South", "spanning two", "", "30"],
        ["East", "5", "7", "12"],
        ["Down", "a", "b", "c"],
        ["", "d", "e", "f"],
    ]
    t = Table(data, colWidths=[90, 70, 70, 70])
    t.setStyle(TableStyle([
        ("GRID", (0, 0), (-1, -1), 0.5, colors.black),
        ("SPAN", (1, 2), (2, 2)),
        ("SPAN", (0, 4), (0, 5)),
        ("BACKGROUND", (0, 0), (-1, 0), colors.lightgrey),
    ]))
    doc.build([t])


def text_only_pdf(path):
    c = canvas.Canvas(path, pagesize=letter, invariant=1)
    c.setFont("Helvetica", 10)
    rows = [["Name", "Count", "Price"], ["apple", "3", "1.20"], ["banana split", "12", "0.50"],
            ["cherry", "100", "12.00"], ["date", "7", "3.10"]]
    for r, row in enumerate(rows):
        for k, cell in enumerate(row):
            c.drawString(80 + 150 * k, 700 - 16 * r, cell)
    c.save()


def rect_cells_pdf(path):
    # Cells drawn as stroked rectangles, one per cell, with a second table
    # further down, and a rotated label in one cell.
    c = canvas.Canvas(path, pagesize=letter, invariant=1)
    c.setFont("Helvetica", 9)
    for r in range(3):
        for k in range(4):
            x, y = 60 + 80 * k, 700 - 24 * r
            c.rect(x, y, 80, 24, stroke=1, fill=0)
            c.drawString(x + 3, y + 8, f"{chr(65 + k)}{r}  x")
    for r in range(2):
        for k in range(2):
            x, y = 100 + 120 * k, 400 - 40 * r
            c.rect(x, y, 120, 40, stroke=1, fill=0)
            c.drawString(x + 5, y + 24, f"top {r}{k}")
            c.drawString(x + 5, y + 8, f"bottom {r}{k}")
    c.saveState()
    c.translate(350, 365)
    c.rotate(90)
    c.drawString(0, 0, "up")
    c.restoreState()
    c.save()


SETTINGS = {
    "lines": {},
    "text": {"vertical_strategy": "text", "horizontal_strategy": "text"},
    "lines_layout": {"text_layout": True},
    "lines_strict": {"vertical_strategy": "lines_strict", "horizontal_strategy": "lines_strict"},
}

CASES = [
    ("grid", grid_pdf, ["lines", "lines_layout", "lines_strict"]),
    ("merged", merged_pdf, ["lines", "lines_layout"]),
    ("text_only", text_only_pdf, ["text"]),
    ("rect_cells", rect_cells_pdf, ["lines", "lines_layout"]),
]


def hexs(s):
    return s.encode("utf-8").hex()


def dump(pdf_path, name, settings_names, out, page_index=0):
    with pdfplumber.open(pdf_path) as pdf:
        page = pdf.pages[page_index]
        lines = [f"page {page.bbox[0]!r} {page.bbox[1]!r} {page.bbox[2]!r} {page.bbox[3]!r}"]
        for ch in page.chars:
            lines.append("char {} {!r} {!r} {!r} {!r} {!r} {!r} {!r} {!r} {}".format(
                hexs(ch["text"]), ch["x0"], ch["top"], ch["x1"], ch["bottom"], ch["doctop"], ch["width"],
                ch["height"], ch["size"], 1 if ch["upright"] else 0))
        for e in page.edges:
            o = {"h": "h", "v": "v"}.get(e.get("orientation"), "-")
            lines.append(f"edge {e['x0']!r} {e['x1']!r} {e['top']!r} {e['bottom']!r} {e['width']!r} "
                         f"{e['height']!r} {o} {e['object_type']}")
        for settings_name in settings_names:
            settings = SETTINGS[settings_name]
            lines.append(f"case {settings_name}")
            for k, v in settings.items():
                lines.append(f"setting {k} {v}")
            for table in page.extract_tables(settings):
                lines.append("table")
                for row in table:
                    lines.append("row " + " ".join("-" if c is None else "=" + hexs(c) for c in row))
    with open(os.path.join(out, f"{name}.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


# Real table pages from the sample corpus (../shared/corpus, MIT-licensed
# pdfminer.six samples): (file, page index, settings).
CORPUS = os.path.join(os.environ.get("VANTREL_CORPUS_DIR")
                      or os.path.join(os.path.dirname(__file__), "..", "..", "shared", "corpus"),
                      "pdfminer-samples", "contrib")
CORPUS_CASES = [
    ("issue-00352-asw-oct96-p41.pdf", 0, ["lines", "lines_layout"]),
    ("issue-598-cmap-other-fonts.pdf", 0, ["lines"]),
    ("issue_495_pdfobjref.pdf", 0, ["lines"]),
    ("issue-625-identity-cmap.pdf", 0, ["lines"]),
    ("issue-791-non-unicode-cmap.pdf", 0, ["lines"]),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make, settings in CASES:
        pdf_path = os.path.join(OUT, f"{name}.pdf")
        make(pdf_path)
        dump(pdf_path, name, settings, OUT)
    for file, page_index, settings in CORPUS_CASES:
        name = "corpus-" + os.path.splitext(file)[0] + f"-p{page_index}"
        dump(os.path.join(CORPUS, file), name, settings, OUT, page_index)


if __name__ == "__main__":
    main()
