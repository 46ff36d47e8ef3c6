"""Right passwords that a literal reading of the encryption tables would
refuse: non-ASCII passwords stored in PDFDocEncoding under RC4 and AES-128,
a 40-bit key under revision 3 and revision 2 under /V 2, revision 6 with /O
and /U padded to 127 bytes, and encryption of embedded files only, which
any password opens. Each fixture (tools/gen_password_fixtures.py) encrypts
plain.pdf; with its password every road gives what it gives on plain.pdf,
and the text is pdftotext's."""
import asyncio
import pathlib
import shutil
import subprocess

import pytest

import _vantrel as v
from every_road import roads

FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "encryption"
# pdftotext's text of every fixture below, with the password given.
PDFTOTEXT = "Hello vantrel"

# (file, password as text, its bytes as the file stores them, whether it is
# the owner password, whether a wrong password is refused)
CASES = [
    ("r2_rc4_40_user_hotel.pdf", "h\u00f4tel", b"h\xf4tel", False, True),
    ("r2_rc4_40_user_hotel.pdf", "\u00e2ge", b"\xe2ge", True, True),
    ("r3_rc4_128_user_hotel.pdf", "h\u00f4tel", b"h\xf4tel", False, True),
    ("r3_rc4_128_user_hotel.pdf", "\u00e2ge", b"\xe2ge", True, True),
    ("r4_aes_128_user_hotel.pdf", "h\u00f4tel", b"h\xf4tel", False, True),
    ("r4_aes_128_user_hotel.pdf", "\u20acuro", b"\xa0uro", True, True),
    ("v1_r3_rc4_40.pdf", "user", b"user", False, True),
    ("v1_r3_rc4_40.pdf", "owner", b"owner", True, True),
    ("v2_r2_rc4_40.pdf", "user", b"user", False, True),
    ("v2_r2_rc4_40.pdf", "owner", b"owner", True, True),
    ("r6_aes_256_padded_entries.pdf", "user", b"user", False, True),
    ("r6_aes_256_padded_entries.pdf", "owner", b"owner", True, True),
    ("r4_identity_attachments_only.pdf", "", b"", False, False),
    ("r4_identity_attachments_only.pdf", "wrong", b"wrong", False, False),
    ("r4_identity_attachments_only.pdf", "owner", b"owner", True, False),
]
IDS = [f"{c[0]}-{'owner' if c[3] else 'user'}-{c[2].hex() or 'empty'}" for c in CASES]


def words(text):
    return " ".join(text.split())


def texts(pages):
    return [words("".join(o.get_text() for o in p if hasattr(o, "get_text"))) for p in pages]


def other_roads(path, password):
    """The roads `roads` leaves out: from a path, page by page and as streams."""
    data = path.read_bytes()

    async def drain():
        return [p async for p in v.extract_pages_async(data, password=password)]

    def table_stream():
        doc = v.PDFDocument(data, password)
        geometries = [{"page_bbox": box, "mediabox": box, "initial_doctop": 0.0, "force_crop": False}
                      for box in doc.page_mediaboxes()]
        return repr(list(v.extract_tables_stream_from_document(doc, geometries)))

    return {
        "text_from_path": lambda: words(v.extract_text_from_path(str(path), password=password)),
        "pages_from_path": lambda: texts(v.extract_pages_from_path(str(path), password=password)),
        "pages_async": lambda: texts(asyncio.run(drain())),
        "process_pages": lambda: texts(v.process_pages(v.PDFDocument.from_path(str(path), password))),
        "table_stream": table_stream,
    }


@pytest.mark.parametrize("name, password, stored, owner, refuses_wrong", CASES, ids=IDS)
def test_right_password_reads_as_the_plain_file_on_every_road(tmp_path, name, password, stored, owner,
                                                              refuses_wrong):
    got = roads((FIXTURES / name).read_bytes(), tmp_path / "got", password)
    want = roads((FIXTURES / "plain.pdf").read_bytes(), tmp_path / "want")
    assert {r: got[r] for r in got if got[r] != want[r]} == {}
    assert words(got["text"].decode()) == PDFTOTEXT
    plain = {road: call() for road, call in other_roads(FIXTURES / "plain.pdf", "").items()}
    assert {road: call() for road, call in other_roads(FIXTURES / name, password).items()} == plain


@pytest.mark.parametrize("name, password, stored, owner, refuses_wrong", CASES, ids=IDS)
def test_pdftotext_reads_the_fixtures_so(tmp_path, name, password, stored, owner, refuses_wrong):
    if not shutil.which("pdftotext"):
        pytest.skip("pdftotext (poppler-utils) is not installed")
    # pdftotext takes the stored bytes; it checks -upw as the user password only.
    run = subprocess.run(["pdftotext", b"-opw" if owner else b"-upw", stored, str(FIXTURES / name), "-"],
                         capture_output=True)
    assert run.returncode == 0, run.stderr
    assert words(run.stdout.decode()) == PDFTOTEXT
    if refuses_wrong:
        run = subprocess.run(["pdftotext", "-upw", "wrong", str(FIXTURES / name), "-"], capture_output=True)
        assert b"Incorrect password" in run.stderr


@pytest.mark.parametrize("name", sorted({c[0] for c in CASES if c[4]}))
def test_wrong_password_is_refused_on_every_road(tmp_path, name):
    # "hotel" and "age" are near misses of the PDFDocEncoding passwords.
    for i, password in enumerate(("", "hotel", "age")):
        got = roads((FIXTURES / name).read_bytes(), tmp_path / str(i), password)
        assert all(b"Incorrect password" in out for out in got.values()), got
        for road, call in other_roads(FIXTURES / name, password).items():
            with pytest.raises(ValueError, match="Incorrect password"):
                call()
