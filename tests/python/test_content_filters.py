"""Page and form content written through filter chains reaches the
interpreter decoded; other streams keep the document's own decoding."""

import base64
import binascii
import zlib

import pytest

import _vantrel as v
from layoutpdf import page_pdf, stream
from pdfbuild import build_pdf

CONTENT = b"BT /F1 12 Tf 72 720 Td (chained) Tj ET"


def a85(data):
    return base64.a85encode(data) + b"~>"


CHAINS = {
    "ascii85 then flate": (a85(zlib.compress(CONTENT)), b" /Filter [/ASCII85Decode /FlateDecode]"),
    "abbreviated names": (a85(zlib.compress(CONTENT)), b" /Filter [/A85 /Fl]"),
    "hex alone": (binascii.hexlify(CONTENT) + b">", b" /Filter /ASCIIHexDecode"),
    "flate in a one-element array": (zlib.compress(CONTENT), b" /Filter [/FlateDecode]"),
    "run length": (bytes([len(CONTENT) - 1]) + CONTENT + b"\x80", b" /Filter /RunLengthDecode"),
}


def chained_page(body, filter_entry):
    pdf = page_pdf(b"")
    return pdf.replace(stream(b""), stream(body, filter_entry))


@pytest.mark.parametrize("name", sorted(CHAINS))
def test_page_content_through_a_filter_chain(name):
    body, entry = CHAINS[name]
    assert v.extract_text(chained_page(body, entry)).strip() == "chained"


def test_form_content_through_a_filter_chain():
    form_body = a85(zlib.compress(CONTENT))
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >>"
        b" /XObject << /Fm1 6 0 R >> >> /Contents 5 0 R >>",
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        5: stream(b"/Fm1 Do"),
        6: stream(form_body, b" /Type /XObject /Subtype /Form /BBox [0 0 612 792]"
                  b" /Filter [/ASCII85Decode /FlateDecode]"),
    }
    assert v.extract_text(build_pdf(objects)).strip() == "chained"


def test_undecodable_chain_gives_an_empty_page_not_an_error():
    # Not ASCII85 data: the chain fails and the bytes are handed on as stored.
    text = v.extract_text(chained_page(b"\x00\x01 not ascii85", b" /Filter [/ASCII85Decode /FlateDecode]"))
    assert text.strip() == ""


def test_stream_objects_keep_the_documents_own_decoding():
    # Only page and form content is read through the chain; the stream
    # object itself still gives its data as the document decodes it.
    body, entry = CHAINS["ascii85 then flate"]
    doc = v.PDFDocument(chained_page(body, entry))
    assert doc.getobj(5).get_data() == body
