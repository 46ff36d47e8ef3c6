"""Encrypted files one of whose page content streams is governed by its own
crypt filter (tools/gen_crypt_filter_files.py): /Crypt first in its /Filter,
in the clear without a /Name or with /Identity, under the filter of /CF that
/Name gives otherwise. With the user or the owner password each reads, on
every road, as its plain twin does and as mutool reads it; a wrong password
is refused; strings keep /StrF."""
import shutil
import subprocess

import pytest

import _vantrel as v
import pdfbuild  # noqa: F401  (puts the tools on the path)
from every_road import roads
from gen_crypt_filter_files import CASES, FORMS, MUTOOL_TEXT, crypt_filter_file
from test_passwords import other_roads

DEADLINE = 60  # against a hang only
PASSWORDS = ["user", "owner"]
# pdftotext decrypts a stream that names a filter of /CF under /StmF.
PDFTOTEXT_CASES = [c for c, (_, form) in CASES.items() if not FORMS[form][3]]


def referee(cmd, data, tmp_path):
    if not shutil.which(cmd[0]):
        pytest.skip(f"{cmd[0]} not installed")
    path = tmp_path / "in.pdf"
    path.write_bytes(data)
    return subprocess.run(cmd + [str(path)] + (["-"] if cmd[0] == "pdftotext" else []), capture_output=True,
                          timeout=DEADLINE)


@pytest.mark.parametrize("password", PASSWORDS)
@pytest.mark.parametrize("case", CASES)
def test_reads_as_its_plain_twin_on_every_road(tmp_path, case, password):
    data, twin = crypt_filter_file(case), crypt_filter_file(case, plain=True)
    got = roads(data, tmp_path / "got", password)
    want = roads(twin, tmp_path / "want")
    assert {r: got[r] for r in got if got[r] != want[r]} == {}
    assert got["text"].decode() == MUTOOL_TEXT
    (tmp_path / "file.pdf").write_bytes(data)
    (tmp_path / "twin.pdf").write_bytes(twin)
    plain = {road: call() for road, call in other_roads(tmp_path / "twin.pdf", "").items()}
    assert {road: call() for road, call in other_roads(tmp_path / "file.pdf", password).items()} == plain
    # The label prefix is a string under /StrF.
    assert v.PDFDocument(data, password).get_page_labels() == ["Page-1"]


@pytest.mark.parametrize("case", CASES)
def test_a_wrong_password_is_refused_on_every_road(tmp_path, case):
    data = crypt_filter_file(case)
    got = roads(data, tmp_path / "got", "wrong")
    assert all(b"Incorrect password" in out for out in got.values()), got
    (tmp_path / "file.pdf").write_bytes(data)
    for road, call in other_roads(tmp_path / "file.pdf", "wrong").items():
        with pytest.raises(ValueError, match="Incorrect password"):
            call()


@pytest.mark.parametrize("case", CASES)
def test_mutool_reads_it_so(tmp_path, case):
    data = crypt_filter_file(case)
    for password in PASSWORDS:
        done = referee(["mutool", "draw", "-q", "-F", "txt", "-p", password], data, tmp_path)
        assert done.returncode == 0, done.stderr
        # mutool puts a line break after each page's form feed.
        assert done.stdout.decode().replace("\f\n", "\f") == MUTOOL_TEXT
    done = referee(["mutool", "draw", "-q", "-F", "txt", "-p", "wrong"], data, tmp_path)
    assert b"cannot authenticate password" in done.stderr


@pytest.mark.parametrize("case", PDFTOTEXT_CASES)
def test_pdftotext_reads_it_so(tmp_path, case):
    data = crypt_filter_file(case)
    for option, password in (("-upw", "user"), ("-opw", "owner")):
        done = referee(["pdftotext", option, password], data, tmp_path)
        assert done.returncode == 0, done.stderr
        assert done.stdout.decode().split() == MUTOOL_TEXT.split()
    assert b"Incorrect password" in referee(["pdftotext", "-upw", "wrong"], data, tmp_path).stderr


@pytest.mark.parametrize("handler", ["R4 /AESV2", "R5 /AESV3"])
def test_a_name_cf_lacks_makes_that_stream_unreadable(tmp_path, handler):
    # The error of a /StmF that /CF lacks, for that stream alone: the page
    # keeps its other stream, as mutool's does.
    data = crypt_filter_file(f"{handler}, /Crypt /Name /StdCF", own_name=b"Nowhere")
    doc = v.PDFDocument(data, "user")
    with pytest.raises(ValueError, match="encryption error: Crypt filter 'Nowhere' not found in CF$"):
        doc.getobj(5)
    assert v.extract_text(data, password="user") == "Hello\n\n\f"
    done = referee(["mutool", "draw", "-q", "-F", "txt", "-p", "user"], data, tmp_path)
    assert done.stdout.decode().replace("\f\n", "\f") == "Hello\n\n\f"
