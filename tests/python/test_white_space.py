"""PDF's six white-space bytes (tools/gen_white_space_files.py): object
headers written with tabs, form feeds or NULs between their parts, those
bytes between a stream's dictionary and "stream" (page content, object and
cross-reference streams) and after "trailer", with a table and without one
(the object scan's reading). Each file reads, on every road, as its twin
does and as the referees read it. A vertical tab is no white space: its
headers and keywords are not read, as pdftotext and mutool do not."""
import shutil
import subprocess

import pytest

import _vantrel as v
import pdfbuild  # noqa: F401  (puts the tools on the path)
from every_road import roads as every_road
from gen_white_space_files import TEXT, VERTICAL_TAB, WHITE_SPACE
from test_damaged_recovery import assert_reads_as_twin
from test_misread_files import referee_text

DEADLINE = 60  # against a hang only


@pytest.mark.parametrize("name", WHITE_SPACE)
def test_reads_as_its_twin_on_every_road(tmp_path, name):
    make, make_twin, _ = WHITE_SPACE[name]
    data, twin = make(), make_twin()
    assert data != twin and len(data) <= len(twin)
    assert v.extract_text(data) == TEXT[make_twin]
    assert_reads_as_twin(data, twin, tmp_path)


@pytest.mark.parametrize("name, referee", [(name, referee) for name, case in WHITE_SPACE.items()
                                           for referee in case[2]])
def test_the_referees_read_it_so(tmp_path, name, referee):
    make, make_twin, _ = WHITE_SPACE[name]
    assert referee_text(referee, make(), tmp_path) == TEXT[make_twin]


@pytest.mark.parametrize("name", VERTICAL_TAB)
def test_a_vertical_tab_is_no_white_space(tmp_path, name):
    make, text = VERTICAL_TAB[name]
    data = make()
    got = every_road(data, tmp_path / "file")
    if text is None:
        # No header reads, so nothing leads to a catalog: every road fails alike.
        assert all(out.startswith(b"<ValueError: ") for out in got.values()), got
        with pytest.raises(ValueError):
            v.PDFDocument(data)
    else:
        assert got["text"] == text.encode()
        assert v.PDFDocument(data).page_count() == text.count("\f")
    for referee in ("pdftotext", "mutool"):
        if not shutil.which(referee):
            continue
        path = tmp_path / ("%s.pdf" % referee)
        path.write_bytes(data)
        cmd = ["pdftotext", str(path), "-"] if referee == "pdftotext" else ["mutool", "draw", "-F", "txt", str(path)]
        done = subprocess.run(cmd, capture_output=True, timeout=DEADLINE)
        if text is None:
            assert done.returncode != 0 and done.stdout.strip() == b"", referee
        else:
            assert done.returncode == 0 and done.stdout.decode().replace("\f\n", "\f") == text, referee
