"""Builds small PDF files for tests: numbered object bodies, a classic
cross-reference table and a trailer."""


def build_pdf(objects, root=1, info=None, trailer_extra=b""):
    """objects: {objid: body bytes (without 'obj'/'endobj')}."""
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for objid in sorted(objects):
        offsets[objid] = len(out)
        out += b"%d 0 obj\n" % objid + objects[objid] + b"\nendobj\n"
    size = max(objects) + 1
    xref_at = len(out)
    out += b"xref\n0 %d\n" % size
    out += b"0000000000 65535 f \n"
    for objid in range(1, size):
        if objid in offsets:
            out += b"%010d 00000 n \n" % offsets[objid]
        else:
            out += b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root %d 0 R" % (size, root)
    if info is not None:
        out += b" /Info %d 0 R" % info
    out += trailer_extra + b" >>\nstartxref\n%d\n%%%%EOF\n" % xref_at
    return bytes(out)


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
