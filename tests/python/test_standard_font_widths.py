"""Standard fonts (and their aliases) used without /Widths
(tools/gen_standard_font_widths.py): each code advances by the published
width of the glyph the font's encoding names for it, and the drawn glyphs
read as one line, as pdftotext reads them."""
import shutil
import subprocess

import pytest

import _vantrel as v
import pdfbuild  # noqa: F401  (puts the tools on the path)
from gen_standard_font_widths import CASES, END_FONT, SIZE, X0, make
from layoutpdf import layout_chars

DEADLINE = 60


def drawn_chars(data):
    """The characters of the case's codes, not of the "End" after them."""
    return [c for c in layout_chars(data) if c.fontname != END_FONT.decode()]


def pdftotext(data, tmp_path):
    if not shutil.which("pdftotext"):
        pytest.skip("pdftotext not installed")
    path = tmp_path / "case.pdf"
    path.write_bytes(data)
    done = subprocess.run(["pdftotext", str(path), "-"], capture_output=True, timeout=DEADLINE)
    assert done.returncode == 0, done.stderr
    return done.stdout.decode().strip()


@pytest.mark.parametrize("case", list(CASES))
def test_each_code_advances_by_its_glyph(case):
    _font, _codes, widths, _text, _extra = CASES[case]
    drawn = sorted(drawn_chars(make(case)), key=lambda c: c.x0)
    assert len(drawn) == len(widths)
    assert [c.adv for c in drawn] == pytest.approx([w * SIZE / 1000 for w in widths], abs=1e-9)
    x = X0
    for c, w in zip(drawn, widths):
        assert c.x0 == pytest.approx(x, abs=1e-9)
        x += w * SIZE / 1000


@pytest.mark.parametrize("case", [c for c in CASES if CASES[c][3] is not None])
def test_drawn_glyphs_read_as_one_line(case, tmp_path):
    data = make(case)
    text = v.extract_text(data).strip()
    assert text == CASES[case][3]
    assert text == pdftotext(data, tmp_path)



def test_composite_font_named_helvetica_reads_as_one_word(tmp_path):
    # Its CIDs name no Latin glyphs: without a ToUnicode map each reads as
    # "(cid:N)", where pdftotext reads the CID as the character; either way
    # one word, "End" following at the default widths.
    data = make("composite font named Helvetica")
    assert v.extract_text(data).strip() == "(cid:65)(cid:66)(cid:67)End"
    assert pdftotext(data, tmp_path) == "ABCEnd"
