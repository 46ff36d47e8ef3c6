"""One-page PDFs with a given content stream, for the layout tests: the
Helvetica font as /F1 and optional further resources and objects; and the
characters the layout of such a PDF gives."""

import io

import _vantrel as v
from pdfbuild import build_pdf


def stream(body, dict_extra=b""):
    return b"<< /Length %d%s >>\nstream\n" % (len(body), dict_extra) + body + b"\nendstream"


def page_pdf(content, resources_extra=b"", extra=None, mediabox=b"[0 0 612 792]"):
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox " + mediabox
        + b" /Resources << /Font << /F1 4 0 R >>" + resources_extra + b" >> /Contents 5 0 R >>",
        4: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        5: stream(content),
    }
    objects.update(extra or {})
    return build_pdf(objects)


def text_pdf(lines, size=12, x=72, y=720, leading=20):
    """Each line of text shown at (x, y - i * leading)."""
    ops = [b"BT /F1 %d Tf" % size]
    for i, line in enumerate(lines):
        ops.append(b"1 0 0 1 %d %d Tm (%s) Tj" % (x, y - i * leading, line.encode("latin-1")))
    ops.append(b"ET")
    return page_pdf(b"\n".join(ops))


def text_pages_pdf(n, unreadable=(), content=None):
    """n pages, page i showing "Page i"; pages in `unreadable` ask the test
    build to fail them ("test fault"), so looking them up fails."""
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (10 + 2 * i) for i in range(n))
        + b"] /Count %d >>" % n,
        3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    }
    for i in range(n):
        box = b"/VantrelTestFault (test fault) " if i in unreadable else b"/MediaBox [0 0 612 792] "
        objects[10 + 2 * i] = (b"<< /Type /Page /Parent 2 0 R " + box
                               + b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (11 + 2 * i))
        body = content(i) if content else b"BT /F1 12 Tf 72 720 Td (Page %d) Tj ET" % i
        objects[11 + 2 * i] = stream(body)
    return build_pdf(objects)


def layout_chars(pdf):
    """The LTChar items of every page, in the order the layout holds them."""
    out = []

    def walk(item):
        if type(item).__name__ == "LTChar":
            out.append(item)
            return
        try:
            for child in item:
                walk(child)
        except TypeError:
            pass

    for page in v.extract_pages(pdf):
        walk(page)
    return out


def pdfminer_layout_chars(pdf):
    """The LTChar items pdfminer.six lays out on every page, in its order."""
    from pdfminer.high_level import extract_pages
    from pdfminer.layout import LTChar

    out = []

    def walk(item):
        if isinstance(item, LTChar):
            out.append(item)
            return
        if hasattr(item, "__iter__"):
            for child in item:
                walk(child)

    for page in extract_pages(io.BytesIO(pdf)):
        walk(page)
    return out
