"""Rebuilds the module's LTPage objects as pdfminer.six layout objects, so
that pdfminer.six's converters can render exactly the pages our converter
classes render (layout analysis plays no part in the comparison). What the
Python objects do not carry is derived the way pdfminer.six's own analysis
derives it: the text groups by its group_textboxes on the same boxes, the
reading-order indexes by its IndexAssigner."""

from __future__ import annotations

import io
from unittest import mock

from pdfminer.converter import HOCRConverter, HTMLConverter, TextConverter, XMLConverter
from pdfminer.layout import (
    IndexAssigner,
    LAParams,
    LTAnno,
    LTChar,
    LTComponent,
    LTCurve,
    LTFigure,
    LTImage,
    LTLine,
    LTPage,
    LTRect,
    LTTextBox,
    LTTextBoxHorizontal,
    LTTextBoxVertical,
    LTTextGroupLRTB,
    LTTextLine,
    LTTextLineHorizontal,
    LTTextLineVertical,
)
from pdfminer.pdfcolor import PREDEFINED_COLORSPACE
from pdfminer.pdfinterp import PDFGraphicState
from pdfminer.pdftypes import PDFStream

PEER = {"text": TextConverter, "xml": XMLConverter, "html": HTMLConverter, "hocr": HOCRConverter}


def _char(o) -> LTChar:
    c = LTChar.__new__(LTChar)
    LTComponent.__init__(c, o.bbox)
    c._text = o.text
    c.fontname = o.fontname
    c.size = o.size
    c.upright = o.upright
    c.adv = o.adv
    c.matrix = o.matrix
    c.ncs = PREDEFINED_COLORSPACE["DeviceGray"]
    c.graphicstate = PDFGraphicState()
    c.mcid = o.mcid
    c.tag = o.tag
    c.non_stroking_color = None
    c.stroking_color = None
    return c


def _line(o):
    line = LTTextLineVertical(0.1) if type(o).__name__ == "LTTextLineVertical" else LTTextLineHorizontal(0.1)
    for e in o:
        # Appended as they are: add() would insert word-gap annotations.
        line._objs.append(_char(e) if type(e).__name__ == "LTChar" else LTAnno(e.get_text()))
    line.set_bbox(o.bbox)
    return line


def _items(container, target):
    for o in container:
        name = type(o).__name__
        if name == "LTChar":
            target.add(_char(o))
        elif name == "LTAnno":
            target.add(LTAnno(o.get_text()))
        elif name in ("LTTextLineHorizontal", "LTTextLineVertical"):
            target.add(_line(o))
        elif name in ("LTTextBoxHorizontal", "LTTextBoxVertical"):
            box = LTTextBoxVertical() if name == "LTTextBoxVertical" else LTTextBoxHorizontal()
            for line in o:
                box.add(_line(line))
            box.set_bbox(o.bbox)
            target.add(box)
        elif name == "LTCurve":
            target.add(LTCurve(o.linewidth, list(o.pts), o.stroke, o.fill, o.evenodd))
        elif name == "LTLine":
            target.add(LTLine(o.linewidth, o.p0, o.p1, o.stroke, o.fill))
        elif name == "LTRect":
            target.add(LTRect(o.linewidth, o.bbox, o.stroke, o.fill))
        elif name == "LTImage":
            w, h = o.srcsize
            attrs = {"Width": w, "Height": h, "BitsPerComponent": o.bits, "ImageMask": o.imagemask}
            target.add(LTImage(o.name, PDFStream(attrs, b""), o.bbox))
        elif name == "LTFigure":
            fig = LTFigure(o.name, o.bbox, (1, 0, 0, 1, 0, 0))
            fig.set_bbox(o.bbox)
            fig.matrix = o.matrix
            _items(o, fig)
            target.add(fig)
        else:
            raise TypeError(name)


def to_pdfminer(page, laparams: LAParams | None = None) -> LTPage:
    laparams = laparams or LAParams()
    out = LTPage(page.pageid, page.bbox, page.rotate)
    _items(page, out)
    boxes = [o for o in out if isinstance(o, LTTextBox)]
    if boxes and laparams.boxes_flow is not None:
        # A lone box is the one case where pdfminer.six's grouping leaves a
        # box bare; ours makes it a group of one (as the grouping of more
        # boxes always ends in one root group).
        out.groups = [
            LTTextGroupLRTB([g]) if isinstance(g, LTTextBox) else g for g in out.group_textboxes(laparams, boxes)
        ]
        assigner = IndexAssigner()
        # Only the groups' own ordering: the lines already end in their
        # newline annotations, which the lines' analysis would add again.
        with mock.patch.object(LTTextLine, "analyze", lambda self, lp: None):
            for group in out.groups:
                group.analyze(laparams)
                assigner.run(group)
    return out


def render_peer(kind: str, pages, **options) -> str:
    out = io.BytesIO()
    conv = PEER[kind](None, out, codec="utf-8", **options)
    for page in pages:
        conv.receive_layout(page)
        conv.pageno += 1
    conv.close()
    return out.getvalue().decode("utf-8")
