"""Our converters' golden outputs against pdfminer.six's converters on the
same pages (tests/core/converter/pages). Where our output format differs
on purpose, both sides are normalised (or pdfminer's input adjusted) by a
rule below that names the difference; what is left must be byte-identical.
Pages on which pdfminer.six shows a fault of its own are listed in
PEER_FAULTS and must still differ, so that a change on either side shows."""

from __future__ import annotations

import html
import math
import re
import unicodedata

import pytest

pytest.importorskip("pdfminer")

import converter_peer as cp  # noqa: E402
from pdfminer.layout import LTFigure, LTLine, LTRect, LTTextBox, LTTextLine  # noqa: E402

CONTROL = re.compile(r"[\x00-\x08\x0b-\x0c\x0e-\x1f]")
ARABIC_FORMS = re.compile(r"[\ufb50-\ufdff\ufe70-\ufeff]")
RTL = re.compile(r"[\u0590-\u08ff\ufb1d-\ufeff]")


def nfkc_forms(s: str) -> str:
    # We compose Arabic presentation forms back into letters on output.
    return unicodedata.normalize("NFKC", s) if ARABIC_FORMS.search(s) else s


def order_free(s: str) -> str:
    # We write right-to-left text in display order, pdfminer.six in stored
    # order: lines holding such text are compared as sorted characters.
    return "\n".join("".join(sorted(nfkc_forms(ln))) if RTL.search(ln) else ln for ln in s.split("\n"))


def trunc(m: re.Match, fmt: str) -> str:
    v = float(m.group(2))
    return fmt.format(m.group(1), 0 if math.isnan(v) else int(v))


# ---------------------------------------------------------------- text


def text_pair(ours: str, peer: str, variant: str):
    return order_free(ours), order_free(peer)


# ---------------------------------------------------------------- xml


def sort_rtl_textlines(s: str) -> str:
    # Display order again: the <text> elements of a line with right-to-left
    # text are compared as a sorted list.
    def fix(m: re.Match) -> str:
        body = m.group(2)
        if not RTL.search(body):
            return m.group(0)
        parts = re.findall(r"<text[^>]*>.*?</text>\n", body, flags=re.S)
        return m.group(1) + "".join(sorted(nfkc_forms(p) for p in parts)) + m.group(3)

    return re.sub(r"(<textline [^>]*>\n)(.*?)(</textline>\n)", fix, s, flags=re.S)


def xml_pair(ours: str, peer: str, variant: str):
    strip = variant.endswith("strip")
    # Our <text> elements carry no colour attributes.
    peer = re.sub(r' colourspace="[^"]*" ncolour="[^"]*"', "", peer)
    # Line widths, rotations and image sizes are written as integers.
    peer = re.sub(r'(linewidth|rotate|width|height)="([^"]*)"', lambda m: trunc(m, '{}="{}"'), peer)

    # Annotation texts go through the same escaping (and control-character
    # removal) as character texts; figure names are escaped.
    def anno(m: re.Match) -> str:
        t = CONTROL.sub("", m.group(1)) if strip else m.group(1)
        return "<text>" + html.escape(t) + "</text>"

    peer = re.sub(r"<text>(.*?)</text>", anno, peer, flags=re.S)
    peer = re.sub(r'<figure name="(.*)" bbox="', lambda m: f'<figure name="{html.escape(m.group(1))}" bbox="', peer)
    return sort_rtl_textlines(ours), sort_rtl_textlines(peer)


# ---------------------------------------------------------------- html


def drop_font_spans(s: str) -> str:
    # We close every character's font span at once; pdfminer.six keeps one
    # span open over a run of characters of one font (and sometimes never
    # closes it). Both sides lose these spans.
    out, stack, pos = [], [], 0
    for m in re.finditer(r'<span style="font-family:[^"]*">|<span[^>]*>|</span>', s):
        out.append(s[pos : m.start()])
        pos = m.end()
        tag = m.group(0)
        if tag.startswith('<span style="font-family:'):
            stack.append(False)
        elif tag.startswith("<span"):
            stack.append(True)
            out.append(tag)
        elif stack and stack.pop():
            out.append(tag)
    out.append(s[pos:])
    return "".join(out)


def adjust_html_input(pages, exact: bool):
    # Lines and rectangles write nothing in our HTML; text lines only their
    # outline; in exact mode text boxes only their outline and number.
    def walk(container):
        kept = []
        for item in container._objs:
            if isinstance(item, (LTLine, LTRect)):
                continue
            if isinstance(item, LTTextLine) or (exact and isinstance(item, LTTextBox)):
                item._objs = []
            if isinstance(item, LTFigure):
                walk(item)
            kept.append(item)
        container._objs = kept

    for p in pages:
        walk(p)
    return pages


def html_pair(ours: str, peer: str, variant: str):
    # Positions and sizes are whole pixels, truncated.
    peer = re.sub(r"(left|top|width|height|font-size):(-?[0-9.e+-]+)px", lambda m: trunc(m, "{}:{}px"), peer)
    # pdfminer.six writes "top:%dpx;" literally and the offset after it.
    peer = re.sub(r'top:%dpx;">(-?[0-9.e+-]+)<a', lambda m: f'top:{int(float(m.group(1)))}px;"><a', peer)
    # No line breaks after text lines; figures are laid out left to right.
    peer = peer.replace("<br>", "").replace("writing-mode:False;", "writing-mode:lr-tb;")
    # Our images are always placed, with their own name (pdfminer.six needs
    # an image writer for them).
    ours = re.sub(r"<img [^>]*/>\n", "", ours)
    if variant == "html-debug":
        # Our boxes are outlined and numbered and our page-level text lines
        # outlined in every layout mode, not only in exact mode.
        ours = re.sub(r'<span style="position:absolute; border: (cyan|magenta) [^>]*></span>\n', "", ours)
        ours = re.sub(r'<span style="position:absolute; color:blue;[^>]*>[^<]*</span>\n', "", ours)
    if variant == "html-exact":
        # We write annotation texts in exact mode too; pdfminer.six drops
        # them there. In exact mode every character sits in a placed span,
        # so text right after one is an annotation's.
        ours = re.sub(r"(</span>\n)[^<]+", r"\1", ours)
    return order_free(drop_font_spans(ours)), order_free(drop_font_spans(peer))


# ---------------------------------------------------------------- hocr


def flatten_figures(pages):
    # Our hOCR walks into figures as though their items stood in place.
    def walk(container):
        items = []
        for item in container._objs:
            if isinstance(item, LTFigure):
                walk(item)
                items.extend(item._objs)
            else:
                items.append(item)
        container._objs = items

    for p in pages:
        walk(p)
    return pages


def hocr_pair(ours: str, peer: str, variant: str):
    peer = peer.replace("content='pdfminer.six HOCR Converter'", "content='vantrel'")
    # Sizes in shortest form: 12 rather than 12.0.
    peer = re.sub(r"(font-size:|x_fsize )(\d+)\.0\b", r"\1\2", peer)
    # We write annotation texts between words (pdfminer.six drops them):
    # white space between tags goes on both sides.
    ours = re.sub(r">\s+<", "><", ours)
    peer = re.sub(r">\s+<", "><", peer)
    # We escape word texts and font names; pdfminer.six writes them raw.
    ours = re.sub(r"<span style='font:.*?</span>", lambda m: html.unescape(m.group(0)), ours, flags=re.S)
    return order_free(ours), order_free(peer)


PAIRS = {"text": text_pair, "xml": xml_pair, "html": html_pair, "hocr": hocr_pair}

# Pages where pdfminer.six's own faults leave differences no rule can
# explain. Each entry must still differ.
PEER_FAULTS = {
    # A character that changes baseline, font or size joins the text of
    # the word just written (working text is not reset), so pdfminer.six
    # writes the vertical line as the words "縦" and "縦書"; it also leaves
    # the word still open at close unwritten.
    ("basic", "hocr"): "word text carried over after a word change; open word lost at close",
    ("basic", "hocr-strip"): "word text carried over after a word change; open word lost at close",
    # Word texts and font names unescaped, white-space characters written
    # without control-character removal, carried-over word text.
    ("escapes", "hocr"): "unescaped word texts and font names; carried-over word text",
    ("escapes", "hocr-strip"): "unescaped word texts and font names; carried-over word text",
}


def peer_output(stem: str, variant: str) -> str:
    pages = cp.read_pages(cp.PAGES_DIR / f"{stem}.txt")
    if variant.startswith("html"):
        pages = adjust_html_input(pages, variant == "html-exact")
    if variant.startswith("hocr"):
        pages = flatten_figures(pages)
    return cp.render(variant, pages)


CASES = [(p.stem, v) for p in sorted(cp.PAGES_DIR.glob("*.txt")) for v in cp.VARIANTS]


@pytest.mark.parametrize(("stem", "variant"), CASES)
def test_matches_pdfminer_after_explained_differences(stem, variant):
    ours, peer = PAIRS[variant.split("-")[0]](cp.golden(stem, variant), peer_output(stem, variant), variant)
    if (stem, variant) in PEER_FAULTS:
        assert ours != peer, PEER_FAULTS[(stem, variant)]
    else:
        assert ours == peer
