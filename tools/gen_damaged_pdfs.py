#!/usr/bin/env python3
"""Writes damaged and hostile PDF variants, with fixed seeds, into a
directory (default /tmp/damaged) for sanitizer sweeps with page_sweep:

    python3 tools/gen_damaged_pdfs.py CORPUS_DIR [OUTDIR] [--per-file=N]

From each corpus PDF (up to 2 MB): truncations at 12 offsets, 6 files of
random byte flips, and, on an uncompressed copy made by qpdf --qdf, 10
files whose page content streams were damaged (byte flips, swapped
operators, huge numbers, NaN-producing scales, degenerate matrices, giant
Tz/Tc/Tf, deep q/BT nesting). Besides them, synthetic one-page files with
one hostile content each (hostile_*.pdf). Same seed, same files.

    python3 tools/gen_damaged_pdfs.py --fixtures tests/fixtures/hostile

writes the committed fixtures (one per fault the sweeps found).

    python3 tools/gen_damaged_pdfs.py --recoverable OUTDIR

writes small files with one recoverable defect each (RECOVERABLE: junk
before a linearized file, /Prev loops, /Length off around data that hold
"endstream", blanks after the keyword "stream", tables that lose entries,
startxref cut short, trailers with syntax errors, page trees without /Type,
...), which the tests build in memory and compare with their intact twins
and the referees' text.
"""

import os
import random
import re
import subprocess
import sys
import tempfile
import zlib

from pdfwriter import append_objects, classic_pdf

SEED = 20261214

HOSTILE_CONTENTS = {
    "deep_q": b"q " * 200000 + b"BT /F1 12 Tf (x) Tj ET",
    "deep_bt": b"BT " * 100000 + b"/F1 12 Tf (x) Tj" + b" ET" * 100000,
    "unbalanced_Q": b"Q " * 100000 + b"BT /F1 12 Tf (x) Tj ET",
    "huge_cm": b"1e308 0 0 1e308 0 0 cm 1e308 0 0 1e308 0 0 cm BT /F1 12 Tf (abc) Tj ET 0 0 10 10 re S",
    "inf_cm": b"1e308 0 0 1e308 1e308 1e308 cm 10 0 0 10 0 0 cm BT /F1 12 Tf (abc) Tj ET 0 0 m 5 5 l S",
    "zero_det_cm": b"0 0 0 0 0 0 cm BT /F1 12 Tf (abc def) Tj ET 0 0 10 10 re f",
    "zero_det_tm": b"BT /F1 12 Tf 0 0 0 0 100 100 Tm (abc def) Tj ET",
    "zero_font": b"BT /F1 0 Tf 100 100 Td (abc def ghi) Tj ET",
    "huge_font": b"BT /F1 1e300 Tf 100 100 Td (abc def ghi) Tj ET",
    "neg_huge_font": b"BT /F1 -1e300 Tf 100 100 Td (abc def ghi) Tj ET",
    "giant_tz": b"BT /F1 12 Tf 1e300 Tz 100 100 Td (abc def ghi) Tj ET",
    "giant_tc": b"BT /F1 12 Tf 1e300 Tc -1e300 Tw 100 100 Td (abc def ghi) Tj ET",
    "giant_tj_kern": b"BT /F1 12 Tf 100 100 Td [(a) 1e308 (b) -1e308 (c)] TJ ET",
    "giant_tl": b"BT /F1 12 Tf 1e308 TL (a) ' (b) ' (c) ' T* (d) Tj ET",
    "giant_rise": b"BT /F1 12 Tf 1e308 Ts (abc) Tj ET",
    "nan_products": b"1e308 0 0 1e308 0 0 cm 0 0 0 0 0 0 cm 1e308 0 0 1e308 0 0 cm BT /F1 12 Tf (abc) Tj ET 0 0 1 1 re S",
    "huge_rect": b"-1e308 -1e308 1e308 1e308 re f 0 0 m 1e308 1e308 l S",
    "huge_rects_many": b"".join(b"%d 0 1e300 %d re S " % (i, i) for i in range(3000)),
    "many_lines": b"".join(b"%d %d m %d %d l S " % (i % 600, i // 600, i % 600 + 3, i // 600) for i in range(40000)),
    "grid_dense": b"".join(b"0 %d m 600 %d l S %d 0 m %d 800 l S " % (i, i, i, i) for i in range(0, 800, 1)),
    "big_ints": b"99999999999999999999999999 0 0 1 0 0 cm BT /F1 12 Tf (a) Tj ET 2147483648 -2147483649 m 9223372036854775808 0 l S",
    "many_chars": b"BT /F1 1 Tf " + b"(" + b"a " * 60000 + b") Tj ET",
    "chars_same_spot": b"BT /F1 12 Tf 0 Tc -1000 Tz " + b"(" + b"ab" * 30000 + b") Tj ET",
    "curve_many": b"0 0 m " + b"1 2 3 4 5 6 c " * 50000 + b"S",
    "dash_huge": b"[1e-300 1e-300] 0 d 1e-300 w 0 0 m 500 500 l S",
    "bad_operands": b"/F1 Tf () Tj 12 BT Tf ET (x) 'abc' \" [ ] TJ cm cm re l m c v y h S",
    "inline_image_huge": b"BI /W 100000 /H 100000 /BPC 8 /CS /RGB ID \x00\x01\x02 EI",
    "do_missing": b"/Fm0 Do /Im0 Do /Nope Do",
    "marked_deep": b"/P <</MCID 0>> BDC " * 50000 + b"BT /F1 12 Tf (x) Tj ET" + b" EMC" * 50000,
    "vertical_text": b"BT /F1 12 Tf 0 1 -1 0 300 100 Tm (abc def ghi jkl) Tj ET " * 200,
}


def hostile_pdf(content, form_content=None):
    res = b"<< /Font << /F1 5 0 R >>"
    if form_content is not None:
        res += b" /XObject << /Fm0 6 0 R >>"
    res += b" >>"
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
        3: b"<< /Type /Page /Parent 2 0 R /Resources " + res + b" /Contents 4 0 R >>",
        4: b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        5: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    }
    if form_content is not None:
        objects[6] = (b"<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources " + res
                      + b" /Length %d >>\nstream\n" % len(form_content) + form_content + b"\nendstream")
    return classic_pdf(objects)


def write(outdir, name, data):
    with open(os.path.join(outdir, name), "wb") as f:
        f.write(data)


OPS = [b"Tj", b"TJ", b"Tf", b"Td", b"TD", b"Tm", b"cm", b"re", b"m", b"l", b"c", b"q", b"Q", b"BT", b"ET",
       b"Do", b"Tz", b"Tc", b"Tw", b"TL", b"'", b'"', b"S", b"f", b"W", b"n", b"BDC", b"EMC", b"gs", b"sh"]
NUMS = [b"1e308", b"-1e308", b"0", b"-0", b"1e-308", b"99999999999999999999", b"nan", b"-2147483649",
        b"3.4e38", b".", b"-", b"1e400"]


def damage_content(rng, body):
    body = bytearray(body)
    kind = rng.randrange(5)
    n = max(1, len(body) // 200)
    if kind == 0:  # byte flips
        for _ in range(n):
            if body:
                body[rng.randrange(len(body))] = rng.randrange(256)
    elif kind == 1:  # swapped operators
        toks = re.split(rb"(\s+)", bytes(body))
        for i, t in enumerate(toks):
            if t in OPS and rng.random() < 0.2:
                toks[i] = rng.choice(OPS)
        body = bytearray(b"".join(toks))
    elif kind == 2:  # huge or odd numbers
        toks = re.split(rb"(\s+)", bytes(body))
        for i, t in enumerate(toks):
            if re.fullmatch(rb"-?[0-9.]+", t or b"x") and rng.random() < 0.15:
                toks[i] = rng.choice(NUMS)
        body = bytearray(b"".join(toks))
    elif kind == 3:  # scale everything hugely, or degenerately
        pre = rng.choice([b"1e308 0 0 1e308 0 0 cm ", b"0 0 0 0 0 0 cm ", b"1e-308 0 0 1e-308 0 0 cm ",
                          b"1 0 0 1 1e308 1e308 cm ", b"BT 1e300 Tz 1e300 Tc ET "])
        body = bytearray(pre) + body
    else:  # deep nesting around the page
        d = rng.choice([1000, 30000])
        body = bytearray(b"q " * d + b"BT " * 100) + body + bytearray(b" ET" * 100 + b" Q" * d)
    return bytes(body)


STREAM_RE = re.compile(rb"(\d+) 0 obj\n<<(.*?)>>\nstream\n(.*?)\nendstream", re.S)


def damaged_streams(rng, qdf):
    # Only streams that look like content (no /Subtype, no /Type other than XObject forms).
    spans = []
    for m in STREAM_RE.finditer(qdf):
        d = m.group(2)
        if b"/Subtype /Image" in d or b"/Type /XRef" in d or b"/Type /ObjStm" in d or b"/FontFile" in d:
            continue
        if b"/Length1" in d or b"/Subtype /Type1C" in d or b"/Subtype /CIDFontType0C" in d:
            continue
        spans.append((m.start(3), m.end(3)))
    if not spans:
        return None
    out = bytearray()
    last = 0
    for a, b in spans:
        out += qdf[last:a]
        body = qdf[a:b]
        out += damage_content(rng, body) if rng.random() < 0.7 else body
        last = b
    out += qdf[last:]
    return bytes(out)


def flate_pdf(content):
    z = zlib.compress(content, 9)
    return classic_pdf({
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>",
        3: b"<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        4: b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(z) + z + b"\nendstream",
        5: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    })


# Small fixtures of faults found by the sweeps, one per fault, for the tests
# (python3 tools/gen_damaged_pdfs.py --fixtures tests/fixtures/hostile).
FIXTURES = {
    # One Tj of 3 MB of text: gigabytes of characters before the page's marks.
    "one_tj_of_megabytes.pdf": lambda: flate_pdf(b"BT /F1 1 Tf 0 0 Td (" + b"a" * 3_000_000 + b") Tj ET"),
}


# Recoverable damage: one defect each in a small text document that
# pdftotext, mutool and qpdf read through (python3 tools/gen_damaged_pdfs.py
# --recoverable OUTDIR writes them; the tests build them in memory).

HELVETICA = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def text_stream(text, extra=b""):
    data = b"BT /F1 12 Tf 72 700 Td (" + text + b") Tj ET"
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def text_pages(texts, page_type=b"/Type /Page", pages_type=b"/Type /Pages", extra=None):
    """A catalog (1), a page tree node (2), one page (3, 4, ...) per text, its
    content after the pages and the font last."""
    n = len(texts)
    pages = [3 + i for i in range(n)]
    font = 3 + 2 * n
    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R >>",
        2: b"<< " + pages_type + b" /Kids [" + b" ".join(b"%d 0 R" % p for p in pages)
        + b"] /Count %d /MediaBox [0 0 612 792] >>" % n,
        font: HELVETICA,
    }
    for i, text in enumerate(texts):
        objects[pages[i]] = (b"<< " + page_type + b" /Parent 2 0 R /Resources << /Font << /F1 %d 0 R >> >>"
                             b" /Contents %d 0 R >>" % (font, pages[i] + n))
        objects[pages[i] + n] = text_stream(text)
    objects.update(extra or {})
    return objects


def xref_stream_pdf(objects, in_stream, objstm_filter=b"/FlateDecode", xref_filter=b"/FlateDecode",
                    tiff_predictor=False, tail=b"", keyword_line=b"stream\n"):
    """The objects numbered in `in_stream` in one object stream, the rest as
    plain objects, and a cross-reference stream (W [1 2 1]) giving /Root 1 0 R;
    `tiff_predictor` encodes its rows with predictor 2. `tail` follows %%EOF.
    `keyword_line` ends both streams' dictionaries up to their data."""
    def packed(data, name):
        # Flate data stand in for those of any other filter, which no reader
        # here decodes.
        return zlib.compress(data)

    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offs = {}
    for num in sorted(set(objects) - set(in_stream)):
        offs[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    head, body = [], b""
    for num in in_stream:
        head.append(b"%d %d" % (num, len(body)))
        body += objects[num] + b"\n"
    header = b" ".join(head) + b"\n"
    stm = max(objects) + 1
    offs[stm] = len(out)
    data = packed(header + body, objstm_filter)
    out += (b"%d 0 obj\n<< /Type /ObjStm /N %d /First %d /Filter %s /Length %d >>\n"
            % (stm, len(in_stream), len(header), objstm_filter, len(data)) + keyword_line + data
            + b"\nendstream\nendobj\n")
    xnum, at = stm + 1, len(out)
    offs[xnum] = at
    rows = bytearray()
    for num in range(xnum + 1):
        if num in offs:
            row = bytes([1]) + offs[num].to_bytes(2, "big") + b"\0"
        elif num in in_stream:
            row = bytes([2]) + stm.to_bytes(2, "big") + bytes([in_stream.index(num)])
        else:
            row = b"\0\0\0\0"
        if tiff_predictor:  # each byte less the one before it in the row
            row = bytes([row[0]] + [(row[k] - row[k - 1]) & 0xFF for k in range(1, 4)])
        rows += row
    parms = b" /DecodeParms << /Predictor 2 /Colors 1 /BitsPerComponent 8 /Columns 4 >>" if tiff_predictor else b""
    data = packed(bytes(rows), xref_filter)
    out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 2 1] /Root 1 0 R /Filter %s%s /Length %d >>\n"
            % (xnum, xnum + 1, xref_filter, parms, len(data)) + keyword_line + data + b"\nendstream\nendobj\n")
    out += b"startxref\n%d\n%%%%EOF\n" % at + tail
    return bytes(out)


def appended(base, objects, trailer):
    """An incremental update of `base` adding `objects`; `trailer(offset of
    its table)` gives the trailer's entries after /Size."""
    out, at = append_objects(base, objects, free_head=True)
    size = max(objects) + 1
    out += b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n" % (size, trailer(at), at)
    return bytes(out)


def linearized_pdf(texts):
    """The layout of a linearized file: the linearization dictionary, the
    first page's cross-reference section (its trailer's /Prev naming the main
    section), the first page's objects, the other objects and the main
    section at the end; startxref names the first section. Hint streams are
    left out: readers that do not use them read the file alike."""
    objects = text_pages(texts)
    n = len(texts)
    first = [1, 3, 3 + n, 3 + 2 * n]  # the catalog, page 1, its content, the font
    rest = sorted(set(objects) - set(first))
    lin = len(rest) + 1
    # The first section lists the linearization dictionary and the first
    # page's objects under new numbers from lin on, as linearizing writers do.
    renumber = {old: lin + 1 + k for k, old in enumerate(first)}
    for old in rest:
        renumber[old] = len(renumber) - len(first) + 1
    size = lin + 1 + len(first)

    def body(num):
        return re.sub(rb"(\d+) 0 R", lambda m: b"%d 0 R" % renumber[int(m.group(1))], objects[num])

    def section(nums):
        out = b"xref\n%d %d\n" % (nums[0], len(nums))
        for num in nums:
            out += b"%010d 00000 n \n" % offs.get(num, 0)
        return out

    # Laid out twice: the first pass finds the offsets, the second writes them.
    offs = {lin: 0}
    main_at, first_at, total = 0, 0, 0
    for _ in range(2):
        out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offs[lin] = len(out)
        # Writers pad the dictionary, so that an offset a little early
        # still lands in blank space before the first section.
        out += (b"%d 0 obj\n<< /Linearized 1 /L %010d /O %d /E 0 /N %d /T %010d /H [0 0] >>\nendobj\n"
                % (lin, total, renumber[3], n, main_at) + b" " * 40 + b"\n")
        first_at = len(out)
        out += section(list(range(lin, size)))
        out += (b"trailer\n<< /Size %d /Root %d 0 R /Prev %010d >>\nstartxref\n0\n%%%%EOF\n"
                % (size, renumber[1], main_at))
        for old in first:
            offs[renumber[old]] = len(out)
            out += b"%d 0 obj\n" % renumber[old] + body(old) + b"\nendobj\n"
        for old in rest:
            offs[renumber[old]] = len(out)
            out += b"%d 0 obj\n" % renumber[old] + body(old) + b"\nendobj\n"
        main_at = len(out)
        out += b"xref\n0 %d\n0000000000 65535 f \n" % lin
        for num in range(1, lin):
            out += b"%010d 00000 n \n" % offs.get(num, 0)
        out += b"trailer\n<< /Size %d >>\nstartxref\n%d\n%%%%EOF\n" % (lin, first_at)
        total = len(out)
    return bytes(out)


def prev_loop():
    """An update whose /Prev names its own section: the page tree root is
    listed only in the older section, which the chain never reaches."""
    base = classic_pdf(text_pages([b"One", b"Two"]))
    return appended(base, {1: b"<< /Type /Catalog /Pages 2 0 R /PageMode /UseNone >>"},
                    lambda at: b"/Root 1 0 R /Prev %d" % at)


def short_length():
    """The content's /Length ends the data inside the text operator."""
    objects = text_pages([b"Hello world"])
    objects[4] = re.sub(rb"/Length (\d+)", lambda m: b"/Length %d" % (int(m.group(1)) - 12), objects[4])
    return classic_pdf(objects)


def tree_without_type(by_reference=False):
    if by_reference:
        return classic_pdf(text_pages([b"One", b"Two"], b"/Type 10 0 R", b"/Type 9 0 R",
                                      {9: b"/Pages", 10: b"/Page"}))
    return classic_pdf(text_pages([b"One", b"Two"], b"/Zype /Page", b"/Zype /Pages"))


def pages_in_kids():
    """Page dictionaries written inside /Kids, not as objects."""
    objects = text_pages([b"One", b"Two"])
    objects[2] = (b"<< /Type /Pages /Count 2 /MediaBox [0 0 612 792] /Kids [" + objects.pop(3) + b" "
                  + objects.pop(4) + b"] >>").replace(b"/Parent 2 0 R ", b"")
    return classic_pdf(objects)


def unreadable_tree_root():
    """The page tree root inside an object stream of a filter no reader knows."""
    return xref_stream_pdf(text_pages([b"Hello"]), [2, 3], objstm_filter=b"/BrotliDecode")


def unreadable_page_tree_kids():
    """The page tree root reads, but its only kid, the page, is inside an
    object stream of a filter no reader knows."""
    return xref_stream_pdf(text_pages([b"Hello"]), [3], objstm_filter=b"/BrotliDecode")


def tiff_predicted_xref_stream():
    return xref_stream_pdf(text_pages([b"Hello"]), [1, 2, 3], tiff_predictor=True)


TRAILER_ERRORS = {
    "key without value": b"/Root 1 0 R /Info >>",
    "stray brace": b"/Root 1 0 R } >>",
    "stray bracket": b"/Root 1 0 R ] >>",
    "bare words": b"/Root 1 0 R Array1 2 0 R >>",
    "deep nesting": b"/Root 1 0 R /X " + b"<< " * 5000 + b">>",
}


def trailer_error(kind):
    """A trailer that fails to parse after a readable /Root."""
    pdf = classic_pdf(text_pages([b"Hello"]), trailer=b"")
    head, tail = pdf.rsplit(b"trailer\n", 1)
    tail = re.sub(rb"<< /Size (\d+)\s*>>", lambda m: b"<< /Size " + m.group(1) + b" " + TRAILER_ERRORS[kind], tail)
    return head + b"trailer\n" + tail


def lost_startxref_objstm_catalog():
    """More than 1 KiB of junk after %%EOF, the catalog in an object stream."""
    return xref_stream_pdf(text_pages([b"Hello"]), [1, 2, 3], tail=b"junk " * 300)


def cut_in_trailer():
    pdf = classic_pdf(text_pages([b"Hello"]))
    return pdf[:pdf.rindex(b"trailer")] + b"trailer\n<< /Size 6 /Ro"


def abbreviated_flate(where):
    """/Fl on the object stream or on the cross-reference stream."""
    if where == "object stream":
        return xref_stream_pdf(text_pages([b"Hello"]), [1, 2, 3], objstm_filter=b"/Fl")
    return xref_stream_pdf(text_pages([b"Hello"]), [1, 2, 3], xref_filter=b"/Fl")


def flate_text_stream(text, keyword_line=b"stream\n"):
    data = zlib.compress(b"BT /F1 12 Tf 72 700 Td (" + text + b") Tj ET")
    return b"<< /Length %d /Filter /FlateDecode >>\n" % len(data) + keyword_line + data + b"\nendstream"


def flate_pages(texts, keyword_line=b"stream\n"):
    objects = text_pages(texts)
    for i, text in enumerate(texts):
        objects[3 + len(texts) + i] = flate_text_stream(text, keyword_line)
    return objects


def blanks_after_stream(line, where):
    """Blanks between the keyword "stream" and its line end, before Flate
    content, or before the object and cross-reference streams too, as an
    invoice writer puts them."""
    if where == "content":
        return classic_pdf(flate_pages([b"Hello"], line))
    return xref_stream_pdf(flate_pages([b"Hello"], line), [1, 2, 3], keyword_line=line)


def flate_twin(texts, in_stream=None):
    if in_stream is None:
        return lambda: classic_pdf(flate_pages(texts))
    return lambda: xref_stream_pdf(flate_pages(texts), in_stream)


# Content that shows the word that ends stream data.
WORD_INSIDE = b"Before endstream after"


def length_off(by=0, after_data=b"\n", two_pages=False):
    """The content's /Length off by `by` bytes, or right with `after_data`
    between the data and "endstream" (a junk line, a comment), or with the
    keyword missing or cut short before the next object."""
    texts = [b"Page one", b"Page two"] if two_pages else [WORD_INSIDE]
    objects = text_pages(texts)
    content = 3 + len(texts)
    data = b"BT /F1 12 Tf 72 700 Td (" + texts[0] + b") Tj ET"
    objects[content] = b"<< /Length %d >>\nstream\n" % (len(data) + by) + data + after_data + b"endstream"
    if after_data.endswith(b"endobj"):  # the keyword missing, or misspelt
        objects[content] = objects[content][:-len(b"endstream")]
    return classic_pdf(objects)


SUBSECTION_TEXT = b"Damaged subsection text"


def damaged_table(kind):
    """A classic table that loses entries, the objects intact in the file:
    kind names the damage (DAMAGED_TABLES)."""
    pdf = classic_pdf(text_pages([SUBSECTION_TEXT]))
    at = pdf.rindex(b"xref\n0 ")
    offs = {int(m.group(1)): m.start() for m in re.finditer(rb"(?m)^(\d+) 0 obj", pdf[:at])}

    def rows(nums):
        return b"".join(b"%010d 00000 n \n" % offs[n] for n in nums)

    free = b"0000000000 65535 f \n"
    table, size = {
        # The start cut to 32 bits lands the entries on objects 0-3.
        "start past 32 bits": (b"0 2\n" + free + rows([1]) + b"00000004294967296 4\n" + rows([2, 3, 4, 5]), 6),
        "start past 31 bits": (b"0 4\n" + free + rows([1, 2, 3]) + b"2147483652 2\n" + rows([4, 5]), 6),
        "subsection past /Size": (b"0 4\n" + free + rows([1, 2, 3]) + b"40 2\n" + rows([4, 5]), 6),
        "table short of /Size": (b"0 4\n" + free + rows([1, 2, 3]), 6),
        "count running past the section": (b"0 8\n" + free + rows([1, 2, 3, 4, 5]), 6),
        # Object 3's entry leads to object 4's header; 4 and 5 are unlisted.
        "entry on another object's header": (b"0 4\n" + free + rows([1, 2, 4]), 4),
    }[kind]
    return pdf[:at] + b"xref\n" + table + b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, at)


DAMAGED_TABLES = ["start past 32 bits", "start past 31 bits", "subsection past /Size", "table short of /Size",
                  "count running past the section", "entry on another object's header"]
FOUR_PAGES = [b"Page one", b"Page two", b"Page three", b"Page four"]


def cut_xref_stream_file(cut):
    """A file whose trailer is a cross-reference stream, cut `cut` bytes
    before its end, or inside that stream's dictionary ("in the dictionary"):
    its startxref number, if any, leads nowhere readable."""
    pdf = xref_stream_pdf(text_pages(FOUR_PAGES), [1, 2, 3, 4, 5, 6])
    if cut == "startxref leading nowhere":
        return pdf.replace(b"startxref\n", b"startxref\n9")
    if cut == "in the dictionary":
        return pdf[:pdf.rindex(b"<< /Type /XRef") + 1]
    return pdf[:-cut]


def flate_length_short(by):
    """Flate content whose /Length is `by` bytes short; a comment of random
    letters before the text makes the data longer than the window around
    where a length lands is looked at."""
    rng = random.Random(SEED)
    noise = bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(4000))
    data = zlib.compress(b"% " + noise + b"\nBT /F1 12 Tf 72 700 Td (Hello world) Tj ET")
    objects = text_pages([b"Hello world"])
    objects[4] = b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % (len(data) - by) + data + b"\nendstream"
    return classic_pdf(objects)


def intact(texts):
    return lambda: classic_pdf(text_pages(texts))


def intact_xref_stream():
    return xref_stream_pdf(text_pages([b"Hello"]), [1, 2, 3])


ONE_TWO = [b"One", b"Two"]
ONE_TWO_PAGES = [b"Page one", b"Page two"]
# Name: (the damaged file, its intact twin, the referee whose text is given
# (pdftotext where it reads the file, else mutool), that text).
RECOVERABLE = {
    "junk before a linearized header": (lambda: b"junk before it\n" + linearized_pdf([b"One", b"Two", b"Three"]),
                                        lambda: linearized_pdf([b"One", b"Two", b"Three"]),
                                        "pdftotext", "One\n\n\fTwo\n\n\fThree\n\n\f"),
    "/Prev naming its own section": (prev_loop, intact(ONE_TWO), "pdftotext", "One\n\n\fTwo\n\n\f"),
    "/Length too short": (short_length, intact([b"Hello world"]), "pdftotext", "Hello world\n\n\f"),
    "page tree without /Type": (tree_without_type, intact(ONE_TWO), "pdftotext", "One\n\n\fTwo\n\n\f"),
    "page tree /Type by reference": (lambda: tree_without_type(True), intact(ONE_TWO), "pdftotext",
                                     "One\n\n\fTwo\n\n\f"),
    "pages inside /Kids": (pages_in_kids, intact(ONE_TWO), "mutool", "One\n\n\fTwo\n\n\f"),
    "TIFF predictor on the cross-reference stream": (tiff_predicted_xref_stream, intact_xref_stream, "pdftotext",
                                                     "Hello\n\n\f"),
    "no startxref, catalog in an object stream": (lost_startxref_objstm_catalog, intact_xref_stream, "pdftotext",
                                                  "Hello\n\n\f"),
    "cut inside the trailer": (cut_in_trailer, intact([b"Hello"]), "mutool", "Hello\n\n\f"),
    "/Fl on the object stream": (lambda: abbreviated_flate("object stream"), intact_xref_stream, "pdftotext",
                                 "Hello\n\n\f"),
    "/Fl on the cross-reference stream": (lambda: abbreviated_flate("xref stream"), intact_xref_stream, "pdftotext",
                                          "Hello\n\n\f"),
}
BLANK_LINES = {"space LF": b"stream \n", "two spaces CR LF": b"stream  \r\n", "tab LF": b"stream\t\n",
               "space CR": b"stream \r", "form feed LF": b"stream\x0c\n", "space CR LF": b"stream \r\n"}
RECOVERABLE.update({"%s after stream, Flate content" % kind: (lambda line=line: blanks_after_stream(line, "content"),
                                                              flate_twin([b"Hello"]), "pdftotext", "Hello\n\n\f")
                    for kind, line in BLANK_LINES.items()})
RECOVERABLE.update({"%s after stream, object and cross-reference streams" % kind:
                    (lambda line=line: blanks_after_stream(line, "streams"), flate_twin([b"Hello"], [1, 2, 3]),
                     "pdftotext", "Hello\n\n\f")
                    for kind, line in BLANK_LINES.items()})
WORD_TEXT = "Before endstream after\n\n\f"
RECOVERABLE.update({
    "/Length 5 too long, the word in the data": (lambda: length_off(5), intact([WORD_INSIDE]), "pdftotext", WORD_TEXT),
    "/Length 20 too long, the word in the data": (lambda: length_off(20), intact([WORD_INSIDE]), "pdftotext",
                                                  WORD_TEXT),
    "/Length 3 too short, the word in the data": (lambda: length_off(-3), intact([WORD_INSIDE]), "pdftotext",
                                                  WORD_TEXT),
    "/Length 10 too short for Flate data": (lambda: flate_length_short(10), intact([b"Hello world"]), "pdftotext",
                                            "Hello world\n\n\f"),
    "/Length 3,000 too short for Flate data": (lambda: flate_length_short(3000), intact([b"Hello world"]),
                                               "mutool", "Hello world\n\n\f"),
    "junk line before endstream": (lambda: length_off(0, b"\njunk line\n"), intact([WORD_INSIDE]), "pdftotext",
                                   WORD_TEXT),
    "comment before endstream": (lambda: length_off(0, b"\n% a comment\n"), intact([WORD_INSIDE]), "pdftotext",
                                 WORD_TEXT),
    "endstream missing": (lambda: length_off(0, b"\nendobj", True), intact(ONE_TWO_PAGES), "pdftotext",
                          "Page one\n\n\fPage two\n\n\f"),
    "endstream misspelt": (lambda: length_off(0, b"\nendstrea\nendobj", True), intact(ONE_TWO_PAGES), "pdftotext",
                           "Page one\n\n\fPage two\n\n\f"),
})
RECOVERABLE.update({"cross-reference table: " + kind: (lambda kind=kind: damaged_table(kind), intact([SUBSECTION_TEXT]),
                                                        "pdftotext", "Damaged subsection text\n\n\f")
                    for kind in DAMAGED_TABLES})
FOUR_TEXT = "Page one\n\n\fPage two\n\n\fPage three\n\n\fPage four\n\n\f"
RECOVERABLE.update({(cut if cut == "startxref leading nowhere" else
                     "cut %s" % (cut if isinstance(cut, str) else "%d bytes before the end" % cut)):
                    (lambda cut=cut: cut_xref_stream_file(cut),
                     lambda: xref_stream_pdf(text_pages(FOUR_PAGES), [1, 2, 3, 4, 5, 6]), "mutool", FOUR_TEXT)
                    for cut in (8, 9, 10, 11, "in the dictionary", "startxref leading nowhere")})
# The cases above that pdfminer.six reads too, with the same text.
PDFMINER_READS = (["%s after stream, %s" % (kind, where) for kind in BLANK_LINES
                   for where in ("Flate content", "object and cross-reference streams")]
                  + ["/Length 3 too short, the word in the data", "junk line before endstream",
                     "comment before endstream", "endstream missing", "endstream misspelt"])
RECOVERABLE.update({"trailer with " + kind: (lambda kind=kind: trailer_error(kind), intact([b"Hello"]), "pdftotext",
                                             "Hello\n\n\f")
                    for kind in TRAILER_ERRORS})


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--recoverable":
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, (make, *_) in RECOVERABLE.items():
            write(sys.argv[2], re.sub(r"[^A-Za-z0-9]+", "_", name).strip("_") + ".pdf", make())
        write(sys.argv[2], "unreadable_tree_root.pdf", unreadable_tree_root())
        return
    if len(sys.argv) == 3 and sys.argv[1] == "--fixtures":
        os.makedirs(sys.argv[2], exist_ok=True)
        for name, make in FIXTURES.items():
            write(sys.argv[2], name, make())
        return
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    per = 10
    for a in sys.argv[1:]:
        if a.startswith("--per-file="):
            per = int(a.split("=", 1)[1])
    corpus = args[0]
    outdir = args[1] if len(args) > 1 else "/tmp/damaged"
    os.makedirs(outdir, exist_ok=True)
    for name, content in HOSTILE_CONTENTS.items():
        write(outdir, "hostile_%s.pdf" % name, hostile_pdf(content))
    # Forms: self-nesting and deep chains are the store's business; here a
    # form that scales hugely and is painted many times.
    write(outdir, "hostile_form_scaled.pdf",
          hostile_pdf(b"1e300 0 0 1e300 0 0 cm " + b"/Fm0 Do " * 2000, b"1e300 0 0 1e300 0 0 cm /Fm0 Do (x) Tj 0 0 m 1 1 l S"))
    paths = []
    for root, _, files in os.walk(corpus):
        for f in files:
            if f.lower().endswith(".pdf"):
                p = os.path.join(root, f)
                if os.path.getsize(p) <= 2_000_000:
                    paths.append(p)
    paths.sort()
    for idx, p in enumerate(paths):
        rng = random.Random(SEED + idx)
        data = open(p, "rb").read()
        stem = "c%03d_%s" % (idx, re.sub(r"[^A-Za-z0-9]+", "_", os.path.basename(p)[:-4])[:30])
        for k in range(12):
            cut = rng.randrange(len(data)) if k else len(data) // 2
            write(outdir, "%s_trunc%02d.pdf" % (stem, k), data[:cut])
        for k in range(6):
            b = bytearray(data)
            for _ in range(1 + rng.randrange(max(1, len(b) // 5000) + 1)):
                b[rng.randrange(len(b))] = rng.randrange(256)
            write(outdir, "%s_flip%02d.pdf" % (stem, k), bytes(b))
        with tempfile.NamedTemporaryFile(suffix=".pdf") as tmp:
            r = subprocess.run(["qpdf", "--qdf", "--object-streams=disable", "--compress-streams=n",
                                "--decode-level=generalized", p, tmp.name], capture_output=True)
            if r.returncode not in (0, 3) or os.path.getsize(tmp.name) > 20_000_000:
                continue
            qdf = open(tmp.name, "rb").read()
        for k in range(per):
            d = damaged_streams(rng, qdf)
            if d is None:
                break
            # fix-qdf rewrites the stream lengths and the cross-reference table.
            r = subprocess.run(["fix-qdf"], input=d, capture_output=True)
            write(outdir, "%s_content%02d.pdf" % (stem, k), r.stdout if r.returncode == 0 and r.stdout else d)


if __name__ == "__main__":
    main()
