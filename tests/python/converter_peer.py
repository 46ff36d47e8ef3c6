"""Builds pdfminer.six layout pages from the converter page files
(tests/core/converter/pages/*.txt, format described in page_file.h there)
and renders them with pdfminer.six's converters under the options of each
golden variant, for comparison with our golden outputs."""

from __future__ import annotations

import io
from pathlib import Path
from urllib.parse import unquote_to_bytes

from pdfminer.converter import HOCRConverter, HTMLConverter, TextConverter, XMLConverter
from pdfminer.layout import (
    LTAnno,
    LTChar,
    LTComponent,
    LTCurve,
    LTFigure,
    LTImage,
    LTLine,
    LTPage,
    LTRect,
    LTTextBoxHorizontal,
    LTTextBoxVertical,
    LTTextGroupLRTB,
    LTTextGroupTBRL,
    LTTextLineHorizontal,
    LTTextLineVertical,
)
from pdfminer.pdfcolor import PREDEFINED_COLORSPACE
from pdfminer.pdfinterp import PDFGraphicState
from pdfminer.pdftypes import PDFStream

CONVERTER_DIR = Path(__file__).resolve().parents[1] / "core" / "converter"
PAGES_DIR = CONVERTER_DIR / "pages"
GOLDEN_DIR = CONVERTER_DIR / "golden"


def _text(tok: str) -> str:
    return "" if tok == "~" else unquote_to_bytes(tok).decode("utf-8")


def _num(tok: str):
    v = float(tok)
    return int(v) if v.is_integer() and "." not in tok else v


def _char(t: list[str]) -> LTChar:
    c = LTChar.__new__(LTChar)
    LTComponent.__init__(c, tuple(float(x) for x in t[1:5]))
    c._text = _text(t[7])
    c.fontname = _text(t[6])
    c.size = float(t[5])
    c.upright = True
    c.adv = 0
    c.matrix = (1, 0, 0, 1, 0, 0)
    c.ncs = PREDEFINED_COLORSPACE["DeviceGray"]
    c.graphicstate = PDFGraphicState()
    c.mcid = None
    c.tag = None
    c.non_stroking_color = None
    c.stroking_color = None
    return c


class _Reader:
    def __init__(self, text: str):
        self.lines = [ln.split() for ln in text.splitlines() if ln.split() and not ln.startswith("#")]
        self.at = 0

    def next(self) -> list[str]:
        t = self.lines[self.at]
        self.at += 1
        return t

    def textline(self, head):
        line = LTTextLineVertical(0.1) if head[1] == "v" else LTTextLineHorizontal(0.1)
        while (t := self.next())[0] != "end":
            # Appended directly: add() would insert word-gap annotations.
            line._objs.append(_char(t) if t[0] == "char" else LTAnno(_text(t[1])))
        line.set_bbox(tuple(float(x) for x in head[2:6]))
        return line

    def textbox(self, head):
        box = LTTextBoxVertical() if head[1] == "v" else LTTextBoxHorizontal()
        while (t := self.next())[0] != "end":
            box.add(self.textline(t))
        box.index = int(head[2])
        return box

    def group(self, head, boxes):
        elems = []
        while (t := self.next())[0] != "end":
            elems.append(self.group(t, boxes) if t[0] == "group" else boxes[int(t[1])])
        return LTTextGroupTBRL(elems) if head[1] == "v" else LTTextGroupLRTB(elems)

    def items(self, container, top, boxes, page=None):
        while self.at < len(self.lines):
            t = self.lines[self.at]
            if top and t[0] == "page":
                return
            self.at += 1
            kind = t[0]
            if kind == "end":
                return
            if kind == "char":
                container.add(_char(t))
            elif kind == "anno":
                container.add(LTAnno(_text(t[1])))
            elif kind == "curve":
                v = [float(x) for x in t[2:]]
                container.add(LTCurve(float(t[1]), list(zip(v[0::2], v[1::2])), True))
            elif kind == "line":
                v = [float(x) for x in t[1:6]]
                container.add(LTLine(v[0], (v[1], v[2]), (v[3], v[4]), True))
            elif kind == "rect":
                v = [float(x) for x in t[1:6]]
                container.add(LTRect(v[0], (v[1], v[2], v[3], v[4]), True))
            elif kind == "image":
                container.add(LTImage(_text(t[1]), PDFStream({}, b""), tuple(float(x) for x in t[2:6])))
            elif kind in ("figure", "figurebox"):
                fig = LTFigure(_text(t[1]), tuple(float(x) for x in t[2:6]), (1, 0, 0, 1, 0, 0))
                if kind == "figurebox":
                    fig.set_bbox(tuple(float(x) for x in t[2:6]))
                self.items(fig, False, boxes)
                container.add(fig)
            elif kind == "textline":
                container.add(self.textline(t))
            elif kind == "textbox":
                box = self.textbox(t)
                boxes[box.index] = box
                container.add(box)
            elif kind == "groups":
                page.groups = []
                while (g := self.next())[0] != "end":
                    page.groups.append(self.group(g, boxes))
            else:
                raise ValueError(kind)


def read_pages(path: Path) -> list[LTPage]:
    r = _Reader(path.read_text(encoding="utf-8"))
    pages = []
    while r.at < len(r.lines):
        t = r.next()
        page = LTPage(int(t[1]), tuple(float(x) for x in t[2:6]), _num(t[6]))
        r.items(page, True, {}, page)
        pages.append(page)
    return pages


VARIANTS = {
    "text": lambda out: TextConverter(None, out, codec="utf-8", showpageno=False),
    "text-pageno": lambda out: TextConverter(None, out, codec="utf-8", showpageno=True),
    "xml": lambda out: XMLConverter(None, out, codec="utf-8"),
    "xml-strip": lambda out: XMLConverter(None, out, codec="utf-8", stripcontrol=True),
    "html": lambda out: HTMLConverter(None, out, codec="utf-8"),
    "html-debug": lambda out: HTMLConverter(None, out, codec="utf-8", debug=1),
    "html-scale": lambda out: HTMLConverter(None, out, codec="utf-8", scale=1.5, fontscale=2.0),
    "html-exact": lambda out: HTMLConverter(None, out, codec="utf-8", layoutmode="exact", showpageno=False),
    "hocr": lambda out: HOCRConverter(None, out, codec="utf-8"),
    "hocr-strip": lambda out: HOCRConverter(None, out, codec="utf-8", stripcontrol=True),
}


def render(variant: str, pages: list[LTPage]) -> str:
    out = io.BytesIO()
    conv = VARIANTS[variant](out)
    for page in pages:
        conv.receive_layout(page)
        # What pdfminer.six's end_page does after each page in its pipeline.
        conv.pageno += 1
    conv.close()
    return out.getvalue().decode("utf-8")


def golden(stem: str, variant: str) -> str:
    return (GOLDEN_DIR / f"{stem}.{variant}").read_bytes().decode("utf-8")
