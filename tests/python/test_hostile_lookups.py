"""Small files that repeat one costly lookup many times
(tools/gen_hostile_lookups.py): fonts naming one embedded CMap whose ranges
name 262,144 codes, /Widths and /W arrays whose elements each name the head
of a long chain of references, and an object that hundreds of
cross-reference sections list at a blank place, named 65,536 times; an
object-stream member of megabytes of blanks named 10,000 and 100,000
times, and 1,000 fonts whose own CMaps use one stream of 50,000 ranges;
a cross-reference stream of kilobytes announcing 8,388,607 objects that
the file does not hold, beside a page tree that cannot be read.
Each road reads them in a child process, on one CPU and on eight, under an
address-space limit that one reading per font, or per code, would pass,
and within a deadline that walking every chain once per element, or
parsing the member once per name, would pass by minutes.

A /Widths array is read only as far as /FirstChar..LastChar name codes."""
import pathlib
import sys

import pytest

import _vantrel as v
from layoutpdf import layout_chars as chars, page_pdf
from limited_child import run_limited_python

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))

import gen_hostile_lookups as hostile  # noqa: E402
from pdfwriter import generated_files  # noqa: E402

# The text each file gives: one code in each font, its CID without a
# ToUnicode map; the simple font's own text.
TEXT = {
    "cmap_shared_100": "(cid:66)" * 100,
    "cmap_shared_1000": "(cid:66)" * 1000,
    "cmap_copies_1000": "(cid:66)" * 1000,
    "widths_chain": "Hello",
    "widths_chain_long": "Hello",
    "w_chain": "(cid:65)(cid:66)",
    "missing_400": "(cid:65)(cid:66)",
    "objstm_blank_member": "(cid:65)(cid:66)",
    "objstm_blank_member_long": "(cid:65)(cid:66)",
    "usecmap_1000": "(cid:131)(cid:9)" * 1000,
    "announced_8m": "Hello",
    "announced_8m_members": "Hello",
    "announced_8m_in_content": "Hello",
}

LIMIT_MIB = 1024
# Files whose cost was memory get a tighter limit: 1,000 fonts each copying
# the 50,000 ranges of the CMap they use took 600 MB.
LIMIT_MIB_OF = {"usecmap_1000": 512}
DEADLINE = 60  # seconds, against a hang only: each file takes well under one


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    return generated_files(tmp_path_factory.mktemp("hostile_lookups"), hostile.GENERATORS)


def run_road(road, path, check="", cpus=None, limit_mib=LIMIT_MIB):
    """Runs the road in a child process under an address-space limit, on its
    first `cpus` CPUs when given."""
    code = "import _vantrel as v\nDATA = open(%r, 'rb').read()\n%s\n%s" % (str(path), hostile.ROADS[road], check)
    return run_limited_python(code, limit_mib, cpus, DEADLINE)


@pytest.mark.parametrize("cpus", [1, 8])
@pytest.mark.parametrize("name", sorted(TEXT))
@pytest.mark.parametrize("road", sorted(hostile.ROADS))
def test_every_road_reads_the_file_in_bounded_memory(files, name, road, cpus):
    check = ""
    if road == "extract_text":
        check = "assert v.extract_text(DATA).split() == [%r], v.extract_text(DATA)[:200]" % TEXT[name]
    proc = run_road(road, files[name], check, cpus, LIMIT_MIB_OF.get(name, LIMIT_MIB))
    assert proc.returncode == 0, proc.stderr[-2000:]


def test_widths_past_last_char_are_not_read():
    # Code 66 lies past /LastChar: it advances by the font's missing width
    # whatever the array holds after the codes it names (here also a
    # reference to an object that does not exist).
    def pdf(widths):
        return page_pdf(b"BT /F1 10 Tf 72 720 Td (AB) Tj ET", extra={
            4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Test /FirstChar 65 /LastChar 65 /Widths " + widths
            + b" /FontDescriptor 6 0 R >>",
            6: b"<< /Type /FontDescriptor /FontName /Test /Flags 32 /FontBBox [0 -200 1000 800] /ItalicAngle 0"
            b" /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /MissingWidth 250 >>",
        })

    widths = {w: [round(c.width, 3) for c in chars(pdf(w))] for w in (b"[700]", b"[700 900]", b"[700 99 0 R 900]")}
    assert widths[b"[700]"] == [7.0, 2.5]
    assert widths[b"[700 900]"] == widths[b"[700]"]
    assert widths[b"[700 99 0 R 900]"] == widths[b"[700]"]
