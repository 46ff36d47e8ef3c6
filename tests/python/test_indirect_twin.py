"""The reading rule as a whole: any value of a dictionary or an array may be
given by reference, and must read as the value in place. Each unencrypted
corpus file is written twice by tools/indirect_twin.py, as a control with
nothing moved and as its "indirect twin" with every value PDF lets a file
give by reference moved into an object of its own; every road must give the
same bytes for both: text, the layout objects, the XML, HTML and hOCR
renderings, the tables and the exported images."""
import pathlib
import re
import sys

import pytest

import _vantrel as v
from sample_corpus import CORPUS, params
from sample_corpus import FILES as PATHS

pikepdf = pytest.importorskip("pikepdf")

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
from every_road import roads  # noqa: E402
from indirect_twin import NotTwinnable, make_twin  # noqa: E402


def _name(path):
    return str(path.relative_to(CORPUS))


@pytest.fixture(scope="module")
def twins(tmp_path_factory):
    """(control, twin) bytes for each corpus file, or the reason why none."""
    made = {}
    for path in PATHS:
        try:
            made[_name(path)] = make_twin(path.read_bytes())
        except NotTwinnable as exc:
            made[_name(path)] = str(exc)
    return made


@pytest.mark.parametrize("name", params(_name(p) for p in PATHS))
def test_indirect_twin_reads_as_the_file(name, twins, tmp_path):
    made = twins[name]
    if isinstance(made, str):
        pytest.skip(f"no twin: {made}")
    control, twin = made
    want = roads(control, tmp_path / "control")
    got = roads(twin, tmp_path / "twin")
    differing = [road for road in want if want[road] != got[road]]
    assert not differing, f"{name}: the twin differs on {differing}"


def test_twin_moves_kinds_page_tree_nodes_included():
    # A composite font, a form and an image: their /Type and /Subtype become
    # references in the twin, and so do the page tree nodes' /Type.
    from layoutpdf import stream
    from test_values_by_reference import HELLO_CODES, type0_pdf

    form = stream(b"BT /F1 12 Tf (\\000A) Tj ET",
                  b" /Type /XObject /Subtype /Form /BBox [0 0 200 50] /Resources << /Font << /F1 4 0 R >> >>")
    image = stream(bytes(range(12)),
                   b" /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB")
    pdf = type0_pdf(b"/Subtype /Type0 /Encoding /Identity-H", HELLO_CODES + b") Tj ET /Fm0 Do /Im0 Do BT (",
                    {10: form, 11: image})
    pdf = pdf.replace(b"/Font << /F1 4 0 R >>", b"/Font << /F1 4 0 R >> /XObject << /Fm0 10 0 R /Im0 11 0 R >>")
    control, twin = make_twin(pdf)
    for kind in (b"/Type0", b"/CIDFontType2", b"/Font", b"/FontDescriptor", b"/XObject", b"/Form", b"/Image"):
        assert kind in control
        assert not re.search(rb"/(Type|Subtype) " + re.escape(kind) + rb"\b", twin), kind
        assert re.search(rb"/(Type|Subtype) \d+ 0 R", twin)
    for node in (b"/Pages", b"/Page"):
        assert re.search(rb"/Type " + re.escape(node) + rb"\b", control)
        assert not re.search(rb"/Type " + re.escape(node) + rb"\b", twin), node
    want = v.extract_text(control)
    assert "Hello" in want and "A" in want
    assert v.extract_text(twin) == want
