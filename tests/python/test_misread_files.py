"""Small files whose plain reading was once wrong (tools/gen_misread_files.py):
a /Count that is no page count, hex strings with a lone last digit, pages
that the object scan finds under a parent carrying their font and boxes,
a file under another security handler, references whose number does not
fit 32 bits (or 64), an integer too large for 64 bits, and a page tree with
empty /Kids beside the page that names it. Each reads, on every road, as
its intact twin does and as the referee named reads it."""
import json
import re
import shutil
import subprocess
import warnings

import pytest

import _vantrel as v
import pdfbuild  # noqa: F401  (puts the tools on the path)
from every_road import roads as every_road
from gen_damaged_pdfs import text_pages
from gen_misread_files import COUNTS, MISREAD, PUBLIC_KEY_REASON, WIDE_FONT, public_key_security, wide_numbers
from pdfwriter import classic_pdf
from test_damaged_opening import pdfminer_text, roads as opening_roads
from test_damaged_recovery import assert_reads_as_twin

DEADLINE = 60  # against a hang only


def referee_text(referee, data, tmp_path):
    if referee == "pdfminer.six":
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            return pdfminer_text(data)
    if not shutil.which(referee):
        pytest.skip(f"{referee} not installed")
    path = tmp_path / "referee.pdf"
    path.write_bytes(data)
    cmd = ["pdftotext", str(path), "-"] if referee == "pdftotext" else ["mutool", "draw", "-F", "txt", str(path)]
    done = subprocess.run(cmd, capture_output=True, timeout=DEADLINE)
    assert done.returncode == 0, done.stderr
    # mutool puts a line break after each page's form feed.
    return done.stdout.decode().replace("\f\n", "\f") if referee == "mutool" else done.stdout.decode()


@pytest.mark.parametrize("name", MISREAD)
def test_reads_as_its_intact_twin_on_every_road(tmp_path, name):
    make, make_twin, _, _, text = MISREAD[name]
    data, twin = make(), make_twin()
    assert v.extract_text(data) == text
    assert_reads_as_twin(data, twin, tmp_path)


@pytest.mark.parametrize("name", MISREAD)
def test_the_referee_reads_it_so(tmp_path, name):
    make, make_twin, referee, reads, text = MISREAD[name]
    assert referee_text(referee, make() if reads == "file" else make_twin(), tmp_path) == text


@pytest.mark.parametrize("name", MISREAD)
def test_page_count_is_what_the_walk_yields_when_count_is_no_count(name):
    make, make_twin, *_ = MISREAD[name]
    data = make()
    doc = v.PDFDocument(data)
    pages = len(list(v.extract_pages(data)))
    assert doc.page_count() == pages == len(list(doc.get_pages())) == len(doc.page_mediaboxes())
    assert pages == v.PDFDocument(make_twin()).page_count()


def test_counts_that_are_no_count_give_the_walks_count():
    # Two pages: no /Count of the list may reach a caller as itself, wrapped
    # or cut (a negative one once read as 18446744073709551615).
    for count in COUNTS.values():
        objects = text_pages([b"One", b"Two"])
        objects[2] = re.sub(rb"/Count \d+", count, objects[2])
        assert v.PDFDocument(classic_pdf(objects)).page_count() == 2, count


def test_a_lone_last_hex_digit_is_followed_by_zero_in_objects_and_labels():
    make, *_ = MISREAD["odd hex digits in a label prefix"]
    doc = v.PDFDocument(make())
    assert doc.get_page_labels() == ["ABC@1"]
    assert [p.label for p in doc.get_pages()] == ["ABC@1"]
    parser = v.PSBaseParser(b"<4142434> <7> <41 4\n>")
    assert [parser.nexttoken()[1] for _ in range(3)] == [b"ABC@", b"p", b"A@"]


def test_qpdf_reads_the_label_prefix_alike(tmp_path):
    if not shutil.which("qpdf"):
        pytest.skip("qpdf not installed")
    make, *_ = MISREAD["odd hex digits in a label prefix"]
    path = tmp_path / "labels.pdf"
    path.write_bytes(make())
    done = subprocess.run(["qpdf", "--json", "--json-key=pagelabels", str(path)], capture_output=True,
                          timeout=DEADLINE)
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout)["pagelabels"][0]["label"]["/P"] == "u:ABC@"


@pytest.mark.parametrize("name", ["no /Pages", "/Pages naming nothing", "/Pages naming the page"])
def test_pages_outside_the_tree_inherit_from_their_parent(name):
    make, make_twin, *_ = MISREAD[name]
    got = list(v.PDFDocument(make()).get_pages())
    want = list(v.PDFDocument(make_twin()).get_pages())
    assert [(p.pageid, tuple(p.mediabox), tuple(p.cropbox), p.rotate, sorted(p.resources)) for p in got] == \
        [(p.pageid, tuple(p.mediabox), tuple(p.cropbox), p.rotate, sorted(p.resources)) for p in want]
    assert all(tuple(p.mediabox) == (0, 0, 300, 400) and "Font" in p.resources for p in got)
    assert "(cid:" not in v.extract_text(make())


def test_another_security_handler_is_refused_by_name_on_every_road(tmp_path):
    data = public_key_security()
    path = tmp_path / "in.pdf"
    path.write_bytes(data)
    calls = dict(opening_roads(data, path, tmp_path / "images"))
    calls["tables"] = lambda: v.extract_tables_from_document(v.PDFDocument(data), [])
    calls["with a password"] = lambda: v.extract_text(data, password="secret")
    for road, call in calls.items():
        with pytest.raises(ValueError) as err:
            call()
        assert str(err.value).endswith("encryption error: " + PUBLIC_KEY_REASON), road
    with pytest.raises(Exception, match="Adobe.PubSec"):
        pdfminer_text(data)


@pytest.mark.parametrize("referee, cmd", [
    ("qpdf", ["qpdf", "--check"]),
    ("mutool", ["mutool", "draw", "-F", "txt"]),
    ("pdftotext", ["pdftotext"]),
])
def test_the_referees_refuse_that_handler_too(tmp_path, referee, cmd):
    if not shutil.which(referee):
        pytest.skip(f"{referee} not installed")
    path = tmp_path / "in.pdf"
    path.write_bytes(public_key_security())
    done = subprocess.run(cmd + [str(path)], capture_output=True, timeout=DEADLINE)
    assert b"Adobe.PubSec" in done.stderr or b"unsupported encryption filter" in done.stderr, done.stderr


def test_a_font_past_32_bits_names_no_font_on_every_road(tmp_path):
    make, make_twin = WIDE_FONT
    data, twin = make(), make_twin()
    want = every_road(twin, tmp_path / "twin")
    got = every_road(data, tmp_path / "file")
    assert [road for road in want if want[road] != got[road]] == []
    assert "".join(v.extract_text(data).split()) == "REAL"
    # pdfminer.six places each code of a font it lacks on a line of its own,
    # but reads the codes, not object 8's X.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert "".join(pdfminer_text(data).split()) == "REAL"


@pytest.mark.filterwarnings("ignore:The third argument of PDFObjRef")
@pytest.mark.parametrize("text, want", [
    (b"[3 0 R 4294967302 0 R -2147483649 0 R 18446744073709551621 0 R 7]", [3, None, None, None, 7]),
    (b"<< /Pages 4294967298 0 R /N 99999999999999999999 >>", {"Pages": None, "N": 1e20}),
])
def test_references_past_32_bits_are_null_in_the_python_face(text, want):
    _, got = v.PDFParser(text).nextobject()
    if isinstance(want, list):
        assert [g.objid if g is not None and not isinstance(g, int) else g for g in got] == want
    else:
        assert {(k if isinstance(k, str) else k.name).decode(): val for k, val in got.items()} == want
    # The document's objects alike: the tree lists page 3 alone.
    doc = v.PDFDocument(wide_numbers(kids=b"3 0 R 4294967302 0 R"))
    assert [k.objid if k is not None else None for k in doc.getobj(2)["Kids"]] == [3, None]
    assert [p.pageid for p in doc.get_pages()] == [3]


@pytest.mark.parametrize("bad", [b"/Foo ]", b"/Foo (open", b"/Foo << 1 >>"])
def test_an_object_present_but_unparsable_says_so(bad):
    objects = text_pages([b"Hello"])
    objects[3] = objects[3].replace(b" >>", b" " + bad + b" >>", 1)
    data = classic_pdf(objects)
    doc = v.PDFDocument(data)
    for _ in range(2):  # also once the failure is remembered
        with pytest.raises(ValueError, match="PDF object 3 cannot be parsed: ") as err:
            doc.getobj(3)
        assert "not found" not in str(err.value)
    with pytest.raises(ValueError, match="node 3 cannot be read: PDF object 3 cannot be parsed: "):
        v.extract_text(data)
    with pytest.raises(ValueError, match="^Failed to resolve object: PDF object not found: 9$"):
        doc.getobj(9)
