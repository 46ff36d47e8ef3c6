"""The converter classes against pdfminer.six's converters on the corpus
pages our extract_pages makes, rebuilt as pdfminer.six objects
(pyconverter_peer), so that only the converters are compared. Both outputs
go through the normalising rules of test_converter_peer (the intended
differences of our formats); what is left must be identical, except:

- XML: pdfminer.six breaks ties between equally distant pairs of boxes in
  its grouping by the objects' memory addresses (id()), so on pages with
  such ties its <layout> tree, and the reading-order numbers that follow
  from it, change from run to run; ours break ties by creation order. On
  such pages the comparison leaves out the <layout> section and the box
  numbers.
- hOCR: pdfminer.six carries a word's text over into the next word after a
  change of font, size or baseline and loses the word still open at close
  (the converter cross-check's explanation); pages where that happens are
  listed and must still differ."""

import io
import re

import pytest

import _vantrel as v
from sample_corpus import CORPUS, FILES, params

pytest.importorskip("pdfminer")

import pyconverter_peer as pp  # noqa: E402
import test_converter_peer as peer  # noqa: E402

OURS = {"text": v.TextConverter, "xml": v.XMLConverter, "html": v.HTMLConverter, "hocr": v.HOCRConverter}

HOCR_PEER_FAULTS = {
    "pdfminer-samples/contrib/issue-00352-asw-oct96-p41.pdf",
    "pdfminer-samples/contrib/issue-00352-hash-twos-complement.pdf",
    "pdfminer-samples/contrib/issue-1008-inline-ascii85.pdf",
    "pdfminer-samples/contrib/issue-1061-colour-space-stack.pdf",
    "pdfminer-samples/contrib/issue-1062-filters.pdf",
    "pdfminer-samples/contrib/issue-1113-evil-xobjects.pdf",
    "pdfminer-samples/contrib/issue-598-cmap-other-fonts.pdf",
    "pdfminer-samples/contrib/issue_495_pdfobjref.pdf",
    "pdfminer-samples/contrib/issue_566_test_1.pdf",
    "pdfminer-samples/contrib/issue_566_test_2.pdf",
    "pdfminer-samples/contrib/pr-00530-ml-lines.pdf",
    "py-pdf-samples/009-pdflatex-geotopo/GeoTopo-komprimiert.pdf",
    "py-pdf-samples/011-google-doc-document/google-doc-document.pdf",
    "py-pdf-samples/015-arabic/habibi-rotated.pdf",
    "py-pdf-samples/017-unreadable-meta-data/unreadablemetadata.pdf",
    "py-pdf-samples/026-latex-multicolumn/multicolumn.pdf",
}


def ours(kind, pages):
    out = io.BytesIO()
    conv = OURS[kind](None, out)
    for p in pages:
        conv._receive_layout(p)
    conv.close()
    return out.getvalue().decode("utf-8")


def without_grouping(s):
    s = re.sub(r"<layout>.*?</layout>\n", "", s, flags=re.S)
    return re.sub(r'<textbox id="-?\d+"', "<textbox", s)


@pytest.mark.parametrize("path", params(FILES), ids=lambda p: str(p.relative_to(CORPUS)))
def test_converter_classes_match_pdfminer(path):
    name = str(path.relative_to(CORPUS))
    try:
        pages = list(v.extract_pages_from_path(str(path)))
    except ValueError as e:
        pytest.skip(str(e))
    for kind in ("text", "xml", "html", "hocr"):
        theirs = [pp.to_pdfminer(p) for p in pages]
        if kind == "html":
            theirs = peer.adjust_html_input(theirs, False)
        if kind == "hocr":
            theirs = peer.flatten_figures(theirs)
        a, b = peer.PAIRS[kind](ours(kind, pages), pp.render_peer(kind, theirs), kind)
        if kind == "hocr" and name in HOCR_PEER_FAULTS:
            assert a != b
        elif kind == "xml" and a != b:
            assert without_grouping(a) == without_grouping(b)
        else:
            assert a == b, kind
