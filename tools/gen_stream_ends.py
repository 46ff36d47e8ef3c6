#!/usr/bin/env python3
"""Writes small files whose stream data do not end where their /Length
says, each beside an intact twin (the same file with the length right and
the keyword in place) that must read the same on every road:

    python3 tools/gen_stream_ends.py [OUTDIR]

- a long /Length over an intact page stream, landing near the "endstream"
  of an object further on: other pages' content and images lie between,
  and the page must draw only its own image;
- page 1's intact stream with a /Length that lands before page 2's
  "endstream" (40, 300, 900 or 2,000 bytes);
- page 1's "endstream" missing or misspelt ("endstre\\xa7m"), its /Length a
  few bytes off either way or right, page 2's stream intact after it;
- a first /Contents part ending in a comment line, /Length off: the data
  keep the comment's own line end, so the second part still reads;
- a word "endobj" inside data, the length right or a little off (and a
  line like a header, the length right): it cuts nothing.

Also `unclosed_strings(size)`: a damaged file with no table, no trailer and
no /Root whose every object opens a literal string that never closes (the
input of the recovery-cost benchmark; not a fixture).

Each case carries the referee whose text it was checked against. The tests build the
files in memory (tests/python/test_stream_ends.py).
"""

import sys

from gen_damaged_pdfs import HELVETICA
from pdfwriter import classic_pdf, save, save_with_twins

PAGE_ONE = b"BT /F1 12 Tf 72 700 Td (Page one) Tj ET"
PAGE_TWO = b"BT /F1 12 Tf 72 700 Td (Page two) Tj ET"
MISSPELT = b"endstre\xa7m"


def stream(data, length=None, keyword=b"endstream", extra=b""):
    """A stream object's body: `length` is /Length (len(data) when None), and
    `keyword` what stands on the line after the data (b"" for none)."""
    length = len(data) if length is None else length
    tail = b"\n" + keyword if keyword else b""
    return b"<< /Length %d%s >>\nstream\n" % (length, extra) + data + tail


def pages_pdf(contents, resources=b"/Font << /F1 9 0 R >>", extra=None):
    """A catalog (1), the page tree (2), pages 3.. with the content bodies
    `contents` (objects 20, 21, ...: a page's list of bodies is its
    /Contents array), the font (9) and `extra` objects."""
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>", 9: HELVETICA}
    kids = []
    next_content = 20
    for i, parts in enumerate(contents):
        kids.append(3 + i)
        refs = []
        for body in parts:
            objects[next_content] = body
            refs.append(b"%d 0 R" % next_content)
            next_content += 1
        listed = refs[0] if len(refs) == 1 else b"[" + b" ".join(refs) + b"]"
        objects[3 + i] = (b"<< /Type /Page /Parent 2 0 R /Resources << " + resources + b" >> /Contents "
                          + listed + b" >>")
    objects[2] = (b"<< /Type /Pages /Kids [" + b" ".join(b"%d 0 R" % k for k in kids)
                  + b"] /Count %d /MediaBox [0 0 612 792] >>" % len(kids))
    objects.update(extra or {})
    return classic_pdf(objects)


def with_length(data, objid, length):
    """`data` with the /Length of object `objid` written as `length`; the
    table's offsets keep their place, as the number keeps its digits."""
    head = b"\n%d 0 obj\n<< /Length " % objid
    at = data.index(head) + len(head)
    end = data.index(b" ", at)
    written = b"%d" % length
    assert len(written) <= end - at, (objid, length)
    return data[:at] + written.rjust(end - at, b"0") + data[end:]


def data_start(data, objid):
    return data.index(b"stream\n", data.index(b"\n%d 0 obj\n" % objid)) + 7


def two_pages(page_two_pad=0, keyword=b"endstream"):
    """Page 1's stream (object 20) with `keyword` after it, then page 2's
    (object 21), whose data run on for `page_two_pad` bytes of a comment."""
    two = PAGE_TWO + (b"\n%" + b"x" * page_two_pad if page_two_pad else b"")
    # Room for a /Length of up to five digits, written with leading zeros.
    return pages_pdf([[stream(PAGE_ONE, 10000 + len(PAGE_ONE), keyword)], [stream(two, 10000 + len(two))]])


def landing_before_page_two_end(before):
    """Page 1's intact stream whose /Length lands `before` bytes ahead of
    page 2's "endstream"; None as the twin (the length right)."""
    data = two_pages(page_two_pad=2500)
    data = with_length(data, 21, len(PAGE_TWO) + 2 + 2500)
    if before is None:
        return with_length(data, 20, len(PAGE_ONE))
    end = data.index(b"\nendstream", data_start(data, 21))
    return with_length(data, 20, end - before - data_start(data, 20))


def keyword_damaged(keyword, off):
    """Page 1's keyword `keyword` (b"" missing), its /Length `off` bytes
    from the data's length; page 2 intact."""
    data = two_pages(keyword=keyword)
    data = with_length(data, 21, len(PAGE_TWO))
    return with_length(data, 20, len(PAGE_ONE) + off)


def comment_part(off):
    """One page of two /Contents parts; the first ends in a comment line,
    its line end included in its data, its /Length `off` bytes from right."""
    first = b"BT /F1 12 Tf 72 700 Td (First part) Tj ET\n% the first part ends here\n"
    second = b"BT /F1 12 Tf 72 680 Td (Second part) Tj ET"
    data = pages_pdf([[stream(first, 10000 + len(first)), stream(second)]])
    return with_length(data, 20, len(first) + off)


def endobj_in_data(off, header=False):
    """Page 1's data hold the word "endobj" in a string and in a comment
    (and with `header` a line like a header, "7 0 obj"); its /Length `off`
    from right."""
    one = b"BT /F1 12 Tf 72 700 Td (Page one) Tj 0 -20 Td (endobj) Tj ET\n% endobj\n"
    if header:
        one += b"7 0 obj\n"
    data = pages_pdf([[stream(one, 10000 + len(one))], [stream(PAGE_TWO)]])
    return with_length(data, 20, len(one) + off)


# A 2 x 2 grey image, its samples one byte each.
def image(shade):
    return b"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray " \
           b"/BitsPerComponent 8 /Length 4 >>\nstream\n" + bytes([shade]) * 4 + b"\nendstream"


IMAGES = 6


def images_between(twin=False):
    """Three pages sharing resources of six images: page 1 draws /Im0 only,
    page 2 draws /Im1 to /Im3 and page 3 /Im4 and /Im5. Page 1's stream is
    first and intact; its /Length lands near the "endstream" of the last
    image, past both other pages' content and every image (the twin: right)."""
    draw = b"q 20 0 0 20 %d 600 cm /Im%d Do Q"
    one = draw % (72, 0) + b"\n" + PAGE_ONE
    two = b"\n".join(draw % (72 + 30 * k, k) for k in (1, 2, 3)) + b"\n" + PAGE_TWO
    three = b"\n".join(draw % (72 + 30 * k, k) for k in (4, 5)) + b"\nBT /F1 12 Tf 72 700 Td (Page three) Tj ET"
    xobjects = b" ".join(b"/Im%d %d 0 R" % (k, 40 + k) for k in range(IMAGES))
    resources = b"/Font << /F1 9 0 R >> /XObject << " + xobjects + b" >>"
    extra = {40 + k: image(40 * k) for k in range(IMAGES)}
    data = pages_pdf([[stream(one, 10000 + len(one))], [stream(two)], [stream(three)]], resources, extra)
    if twin:
        return with_length(data, 20, len(one))
    last = data.index(b"\nendstream", data_start(data, 40 + IMAGES - 1))
    return with_length(data, 20, last + 7 - data_start(data, 20))


TWO = "Page one\n\n\fPage two\n\n\f"
ENDOBJ_TEXT = "Page one\n\nendobj\n\n\fPage two\n\n\f"
# Name: (the file, its intact twin, the referee whose page words it was
# checked against, our text). pdftotext reads a long length as written (page
# 1 takes page 2's text in); mutool runs a missing keyword's page into the
# next object and a first part's comment into the second part.
STREAM_ENDS = {
    **{f"length landing {b} bytes before page 2's endstream": (
        lambda b=b: landing_before_page_two_end(b), lambda: landing_before_page_two_end(None), "mutool", TWO)
       for b in (40, 300, 900, 2000)},
    **{f"endstream {'missing' if not k else 'misspelt'}, length {off:+d}": (
        lambda k=k, off=off: keyword_damaged(k, off), lambda: keyword_damaged(b"endstream", 0), "pdftotext", TWO)
       for k, offs in ((b"", (5, 20, -10, 0, 2, 8)), (MISSPELT, (-3, 20, 0, 2, 8))) for off in offs},
    **{f"first part ending in a comment, length {off:+d}": (
        lambda off=off: comment_part(off), lambda: comment_part(0), "pdftotext", "First part\n\nSecond part\n\n\f")
       for off in (-3, 3, -40, 40)},
    **{f"a word endobj in the data, length {off:+d}": (
        lambda off=off: endobj_in_data(off), lambda: endobj_in_data(0), "pdftotext", ENDOBJ_TEXT)
       for off in (3, -2)},
    "a word endobj and a header line in the data, length right": (
        lambda: endobj_in_data(0, header=True), lambda: endobj_in_data(0), "pdftotext", ENDOBJ_TEXT),
    "long length over images of other pages": (
        images_between, lambda: images_between(True), "mutool", "Page one\n\n\fPage two\n\n\fPage three\n\n\f"),
}


def unclosed_strings(size):
    """About `size` bytes of objects "N 0 obj\\n<< /V (" whose strings never
    close, with no table, trailer or /Root."""
    out = bytearray(b"%PDF-1.7\n")
    n = 1
    while len(out) < size:
        out += b"%d 0 obj\n<< /Type /Annot /V (a string that never closes, the word stream in it\nendobj\n" % n
        n += 1
    return bytes(out)


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/stream_ends"
    save_with_twins(outdir, STREAM_ENDS)
    for mib in (1, 4):
        save(outdir, f"unclosed_strings_{mib}mib.pdf", unclosed_strings(mib << 20))


if __name__ == "__main__":
    main()
