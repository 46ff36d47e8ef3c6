"""extract_text against pdfminer.six's extract_text on every corpus file,
with the same layout parameters. Files known to differ are listed, with the
reason, in data/extract_text_differences.txt."""
import pathlib

import pytest

import _vantrel as v
from sample_corpus import CORPUS, FILES, needs, params

pdfminer_high_level = pytest.importorskip("pdfminer.high_level")
pdfminer_layout = pytest.importorskip("pdfminer.layout")

HERE = pathlib.Path(__file__).resolve().parent
# The corpus README's passwords.
PASSWORDS = {
    "aes-256-r6.pdf": "usersecret",
    "libreoffice-writer-password.pdf": "openpassword",
}


def password_of(path):
    if path.name in PASSWORDS:
        return PASSWORDS[path.name]
    if path.parent.name == "encryption" and path.name not in ("base.pdf", "encrypted_doc_no_id.pdf"):
        return "foo"
    return ""


def known_differences():
    out = {}
    for line in (HERE / "data" / "extract_text_differences.txt").read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            name, reason = line.split("\t", 1)
            out[name] = reason
    return out


KNOWN = known_differences()


@needs()
def test_listed_files_exist():
    names = {str(p.relative_to(CORPUS)) for p in FILES}
    assert set(KNOWN) <= names


@pytest.mark.parametrize("path", params(FILES), ids=lambda p: str(p.relative_to(CORPUS)))
def test_extract_text_equals_pdfminer(path):
    password = password_of(path)
    name = str(path.relative_to(CORPUS))
    theirs = pdfminer_high_level.extract_text(str(path), password=password,
                                              laparams=pdfminer_layout.LAParams())
    ours = v.extract_text(path.read_bytes(), password=password, laparams=v.LAParams())
    if name in KNOWN:
        assert ours != theirs, f"{name} now equals pdfminer.six: take it off the list"
    else:
        assert ours == theirs
