"""A page whose /Contents is an array of streams reads as one content:
streams are split only between tokens, so nothing shown, drawn or set in
one stream is lost or closed where the next begins. The expected texts are
pdftotext's for the same files."""
import pytest

import _vantrel as v
from layoutpdf import stream
from pdfbuild import build_pdf

FONT = b"BT /F1 12 Tf "
IMAGE = b"q 10 0 0 10 100 100 cm BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI Q"


def pages_of_streams(parts):
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    }
    refs = []
    for i, part in enumerate(parts):
        objects[10 + i] = stream(part)
        refs.append(b"%d 0 R" % (10 + i))
    objects[3] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >>"
                  b" /Contents [" + b" ".join(refs) + b"] >>")
    return build_pdf(objects)


@pytest.mark.parametrize("parts, want", [
    # the text object ends in the next stream, which opens another
    ([FONT + b"72 700 Td (One) Tj", b"ET " + FONT + b"72 650 Td (Two) Tj ET"], ["One", "Two"]),
    ([FONT + b"72 700 Td (One) Tj", b"ET"], ["One"]),
    ([FONT + b"72 700 Td (One)Tj", b"ET"], ["One"]),
    # text, its end, an inline image, more text: every word kept
    ([FONT + b"72 700 Td (One) Tj", b"ET", IMAGE, FONT + b"72 600 Td (Two) Tj ET"], ["One", "Two"]),
    # operands and the font carry over; strings go on into the next stream
    ([FONT + b"72 700", b"Td (O", b"ne) Tj ET"], ["One"]),
    ([FONT + b"72 700 Td <4f6", b"e65> Tj ET"], ["One"]),
    # an operator cut in two is two unknown words, as white space would make it
    ([FONT + b"72 700 Td (One) T", b"j ET"], []),
])
def test_contents_array_reads_as_one_content(parts, want):
    assert v.extract_text(pages_of_streams(parts)).split() == want
