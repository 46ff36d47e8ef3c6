"""Builds small PDF files for tests: numbered object bodies, a classic
cross-reference table and a trailer."""
import os
import sys

_TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
if _TOOLS not in sys.path:
    sys.path.append(_TOOLS)
from pdfwriter import append_objects, classic_pdf  # noqa: E402,F401


def build_pdf(objects, root=1, info=None, trailer_extra=b""):
    """objects: {objid: body bytes (without 'obj'/'endobj')}."""
    trailer = b"/Root %d 0 R" % root
    if info is not None:
        trailer += b" /Info %d 0 R" % info
    return classic_pdf(objects, trailer + trailer_extra)


def pages_pdf(n=3, extra=None, catalog_extra=b"", page_extra=None):
    """A document of n pages (objects 3..3+n-1) under the page tree node 2."""
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R" + catalog_extra + b" >>",
        2: b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % (3 + i) for i in range(n))
        + b"] /Count %d /MediaBox [0 0 612 792] >>" % n,
    }
    for i in range(n):
        body = b"<< /Type /Page /Parent 2 0 R"
        if page_extra and i in page_extra:
            body += b" " + page_extra[i]
        objects[3 + i] = body + b" >>"
    objects.update(extra or {})
    return build_pdf(objects)
