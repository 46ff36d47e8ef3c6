"""Every sample PDF opens from bytes and from its path, lists its pages with
boxes and rotation, resolves every listed object and gives its labels."""
import json

import pytest

import _vantrel as v
from sample_corpus import CORPUS, FILES, params

PASSWORDS = {
    "aes-256-r6.pdf": "usersecret",
    "libreoffice-writer-password.pdf": "openpassword",
    "encrypted_doc_no_id.pdf": "",  # encrypted with an empty user password
}
# Cross-reference entries marked in use at offset 0: nothing to resolve there.
UNRESOLVABLE = {"font-size-test.pdf": {8, 10, 12, 14, 16, 18, 27, 33}}
# The page tree (object 172) is missing from what the cross-reference data
# lead to; the object scan is not run, so one page is found of four.
PAGE_COUNT_GAPS = {"unreadablemetadata.pdf"}


def password_for(path):
    if path.name in PASSWORDS:
        return PASSWORDS[path.name]
    if path.parent.name == "encryption" and path.name != "base.pdf":
        return "foo"
    return ""


def expected_pages():
    listing = CORPUS / "py-pdf-samples" / "files.json"
    if not listing.is_file():
        return {}
    data = json.loads(listing.read_text())
    return {(CORPUS / "py-pdf-samples" / e["path"]).resolve(): e["pages"] for e in data["data"]}


PAGES = expected_pages()


@pytest.mark.parametrize("path", params(FILES), ids=lambda p: str(p.relative_to(CORPUS)))
def test_sample(path):
    password = password_for(path)
    doc = v.PDFDocument(path.read_bytes(), password=password)
    mapped = v.PDFDocument.from_path(str(path), password)
    assert mapped.xref_objids == doc.xref_objids

    pages = doc.get_pages()
    assert [p.pageid for p in mapped.get_pages()] == [p.pageid for p in pages]
    if path.resolve() in PAGES and path.name not in PAGE_COUNT_GAPS:
        assert len(pages) == PAGES[path.resolve()]
    for i, page in enumerate(pages):
        assert page.rotate % 90 == 0
        for box in (page.mediabox, page.cropbox, page.bleedbox, page.trimbox, page.artbox):
            assert box is None or (len(box) == 4 and all(type(x) is float for x in box))
        assert isinstance(page.attrs, dict) and isinstance(page.resources, dict)
        assert isinstance(page.annots, list)
        same = doc.get_page(i)
        assert (same.pageid, same.mediabox, same.rotate) == (page.pageid, page.mediabox, page.rotate)
    if pages:
        assert doc.page_mediaboxes() == [p.mediabox for p in pages]

    failed = set()
    for objid in sorted({i for section in doc.xref_objids for i in section}):
        try:
            obj = doc.getobj(objid)
        except ValueError as e:
            assert str(e).startswith("Failed to resolve object: ")
            failed.add(objid)
            continue
        assert doc.getobj(objid) is obj
    assert failed == UNRESOLVABLE.get(path.name, set())

    if "PageLabels" in doc.catalog:
        labels = doc.get_page_labels()
        assert len(labels) == len(pages)
        assert [p.label for p in pages] == labels
    else:
        with pytest.raises(ValueError, match="^Failed to get page labels: "):
            doc.get_page_labels()
        assert all(p.label is None for p in pages)


def _contents(doc):
    out = []
    for page in doc.get_pages():
        contents = page.attrs.get("Contents")
        streams = contents if isinstance(contents, list) else [contents]
        out.append([s.get_data() for s in streams if isinstance(s, v.PDFStream)])
    return out


ENCRYPTION = CORPUS / "pdfminer-samples" / "encryption"
ENCRYPTED = sorted(ENCRYPTION.glob("*.pdf")) if ENCRYPTION.is_dir() else []


@pytest.mark.parametrize("path", params([p for p in ENCRYPTED if p.name not in ("base.pdf", "encrypted_doc_no_id.pdf",
                                                                                "aes-256-r6.pdf")], ENCRYPTION),
                         ids=lambda p: p.name)
def test_encrypted_streams_decode_like_the_plain_twin(path):
    base = v.PDFDocument.from_path(str(path.parent / "base.pdf"))
    doc = v.PDFDocument.from_path(str(path), password_for(path))
    assert _contents(doc) == _contents(base)
    assert any(any(page) for page in _contents(doc))
    with pytest.raises(ValueError, match="^Failed to parse PDF: "):
        v.PDFDocument.from_path(str(path), "wrong password")
