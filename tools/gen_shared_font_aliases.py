#!/usr/bin/env python3
"""Writes small PDF files whose fonts all name one large font stream, object
5, under many names, into a directory (default: /tmp/shared_font_aliases),
and measures what each road costs on them. They are inputs for measuring,
not fixtures: none is committed, and the tests make small copies of the
same shapes at test time.

    python3 tools/gen_shared_font_aliases.py [outdir] [--scale S]
    python3 tools/gen_shared_font_aliases.py --measure [outdir] [--repeat N] [--pdfminer]

Each font names the stream in one of three ways:

  same         `5 0 R`, as written in the cross-reference table
  generations  font i names `5 i R` (i from 1): the generation a reference
               gives does not choose the object read, object 5 is read
  aliases      font i names an object of its own whose whole body is
               `5 0 R`

over one of three streams:

  fontfile3    64 simple fonts without /Encoding, each with a descriptor
               naming a FontFile3 /Type1C that inflates to 200 MiB: a
               compact program whose built-in encoding maps the codes 0 1
               to A B, then zeros
  fontfile2    64 Type0 fonts (Identity-H) whose CIDFonts' descriptors
               name a FontFile2 that inflates to 200 MiB: a TrueType 'cmap'
               mapping glyphs 1 2 to A B, then zeros
  tounicode    16 Type 1 fonts naming a ToUnicode CMap that inflates to
               64 MiB: one bfrange shifting each code by one, repeated
               (each kept, so the parsed map is larger than the stream)

and one more file, tounicode_two_copies.pdf: 16 fonts of one page
alternating over two objects (5 and 6) that hold the same 64 MiB ToUnicode
stream, each honestly named. The other files spread their fonts over eight
pages, so that a pool of threads builds them at once.

--measure runs every road (extract_text, extract_pages walked whole, the
table function) on every file in a child process, on one CPU and on eight
(as far as the machine has them), with the module found on PYTHONPATH, and
prints the seconds, peak RSS and CPU seconds of each run (the fastest of
--repeat runs; CPU seconds say more than seconds on a loaded machine);
--pdfminer adds pdfminer.six's extract_text. --scale divides every decoded
size (not the counts).
"""

import os
import resource
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_cff_fixtures import cff  # noqa: E402
from gen_shared_font_data import MIB, deflate_repeated, document, stream_obj, tounicode_stream, \
    truetype_cmap_program  # noqa: E402
from pdfwriter import save  # noqa: E402

STREAM = 5
FIRST = 1000
ALIASES = 3000
NAMINGS = ("same", "generations", "aliases")


def names_of(naming, count):
    """The reference each of `count` fonts writes for object 5, and the
    alias objects that need."""
    if naming == "same":
        return [b"%d 0 R" % STREAM] * count, {}
    if naming == "generations":
        return [b"%d %d R" % (STREAM, i + 1) for i in range(count)], {}
    aliases = {ALIASES + i: b"%d 0 R" % STREAM for i in range(count)}
    return [b"%d 0 R" % n for n in aliases], aliases


def compact_program():
    """A compact program whose built-in encoding maps 0 1 2 to A B C
    (Encoding format 1, charset format 1)."""
    return cff(b"Shared", 3, b"\x01" + b"\x00\x22\x02", b"\x01\x01" + bytes([0x30, 2]))


def fontfile3(naming, scale=1, count=64):
    size = (200 * MIB) // scale
    refs, objs = names_of(naming, count)
    objs[STREAM] = stream_obj(deflate_repeated(compact_program(), b"\0", size), b" /Subtype /Type1C")
    fonts = []
    for i, ref in enumerate(refs):
        n = FIRST + 2 * i
        objs[n] = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Shared /FirstChar 48 /LastChar 49 /Widths [600 600] "
                   b"/FontDescriptor %d 0 R >>" % (n + 1))
        objs[n + 1] = (b"<< /Type /FontDescriptor /FontName /Shared /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                       b"/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 %s >>" % ref)
        fonts.append(n)
    return document(fonts, lambda i: b"(01)", objs)


def fontfile2(naming, scale=1, count=64):
    size = (200 * MIB) // scale
    refs, objs = names_of(naming, count)
    objs[STREAM] = stream_obj(deflate_repeated(truetype_cmap_program(), b"\0", size), b" /Length1 %d" % size)
    fonts = []
    for i, ref in enumerate(refs):
        n = FIRST + 3 * i
        objs[n] = (b"<< /Type /Font /Subtype /Type0 /BaseFont /SharedCID /Encoding /Identity-H "
                   b"/DescendantFonts [%d 0 R] >>" % (n + 1))
        objs[n + 1] = (b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /SharedCID /CIDSystemInfo << /Registry "
                       b"(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor %d 0 R /DW 600 >>" % (n + 2))
        objs[n + 2] = (b"<< /Type /FontDescriptor /FontName /SharedCID /Flags 4 /FontBBox [0 0 1000 1000] "
                       b"/ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 %s >>" % ref)
        fonts.append(n)
    return document(fonts, lambda i: b"<00010002>", objs)


def tounicode_fonts(refs, objs, **pages):
    fonts = []
    for i, ref in enumerate(refs):
        n = FIRST + i
        objs[n] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode %s >>" % ref
        fonts.append(n)
    return document(fonts, lambda i: b"(AB)", objs, **pages)


def tounicode(naming, scale=1, count=16):
    refs, objs = names_of(naming, count)
    objs[STREAM] = tounicode_stream((64 * MIB) // scale, ranges=True)
    return tounicode_fonts(refs, objs)


def tounicode_two_copies(scale=1, count=16):
    one = tounicode_stream((64 * MIB) // scale, ranges=True)
    refs = [b"%d 0 R" % (STREAM + i % 2) for i in range(count)]
    return tounicode_fonts(refs, {STREAM: one, STREAM + 1: one}, pages=1)


KINDS = (("fontfile3", fontfile3), ("fontfile2", fontfile2), ("tounicode", tounicode))
TWO_COPIES = "tounicode_two_copies.pdf"
NAMES = ["%s_%s.pdf" % (kind, naming) for kind, _ in KINDS for naming in NAMINGS] + [TWO_COPIES]


def files(scale=1):
    """{file name: bytes} of every file, in the order of NAMES."""
    out = {}
    for kind, make in KINDS:
        for naming in NAMINGS:
            out["%s_%s.pdf" % (kind, naming)] = make(naming, scale)
    out[TWO_COPIES] = tounicode_two_copies(scale)
    return out


# The text every font of each kind shows (pdfminer.six gives the same,
# except that it does not read a compact program's built-in encoding).
WORDS = {"fontfile3": "AB", "fontfile2": "AB", "tounicode": "BC"}

# Every item of every page of DATA, reached through the module `v`.
WALK_PAGES = """
for page in v.extract_pages(DATA):
    stack = [page]
    while stack:
        item = stack.pop()
        try:
            stack.extend(item)
        except TypeError:
            pass
"""

ROADS = {
    "extract_text": "v.extract_text(DATA)",
    "extract_pages": WALK_PAGES,
    "tables": """
box = (0.0, 0.0, 612.0, 792.0)
doc = v.PDFDocument(DATA)
v.extract_tables_from_document(doc, [
    {"page_bbox": box, "mediabox": box, "initial_doctop": 0.0, "force_crop": False}] * len(doc.page_mediaboxes()))
""",
    "pdfminer": "from pdfminer.high_level import extract_text\nextract_text(io.BytesIO(DATA))",
}


def measure_one(path, road, cpus):
    """Runs the road on the file in a child process on its first `cpus`
    CPUs and prints its seconds, peak RSS in MB and CPU seconds (this
    process has no other child, so the children's figures are the
    child's), or its error."""
    prog = "import io, time, _vantrel as v\nDATA = open(%r, 'rb').read()\nT = time.perf_counter()\n%s\n" \
           "print(time.perf_counter() - T)\n" % (path, ROADS[road])

    def pin():
        os.sched_setaffinity(0, sorted(os.sched_getaffinity(0))[:cpus])

    proc = subprocess.run([sys.executable, "-c", prog], preexec_fn=pin, capture_output=True, text=True)
    if proc.returncode != 0:
        print("- " + (proc.stderr.strip().splitlines() or ["exit %d" % proc.returncode])[-1])
        return
    use = resource.getrusage(resource.RUSAGE_CHILDREN)
    print("%.2f %.0f %.2f" % (float(proc.stdout.split()[-1]), use.ru_maxrss / 1024, use.ru_utime + use.ru_stime))


def measure(outdir, repeat, pdfminer):
    """Prints a table of every file, road and CPU count: the fastest of
    `repeat` runs, with its peak RSS."""
    roads = [r for r in ROADS if pdfminer or r != "pdfminer"]
    cpu_counts = sorted({1, min(8, len(os.sched_getaffinity(0)))})
    print("| file | road | CPUs | seconds | peak RSS (MB) | CPU seconds |\n|---|---|---|---|---|---|")
    for name in NAMES:
        path = os.path.join(outdir, name)
        for road in roads:
            for cpus in cpu_counts if road != "pdfminer" else (1,):  # pdfminer.six uses one
                best = None
                for _ in range(repeat):
                    out = subprocess.run([sys.executable, os.path.abspath(__file__), "--one", path, road, str(cpus)],
                                         capture_output=True, text=True).stdout.strip().split(" ")
                    if out[0] == "-":
                        best = ["-", " ".join(out[1:]), "-"]
                        break
                    if best is None or float(out[0]) < float(best[0]):
                        best = out
                print("| %s | %s | %d | %s | %s | %s |" % (name, road, cpus, *best), flush=True)


def main():
    args = sys.argv[1:]
    if args and args[0] == "--one":
        measure_one(args[1], args[2], int(args[3]))
        return
    if args and args[0] == "--measure":
        args = args[1:]
        repeat, pdfminer = 1, "--pdfminer" in args
        if pdfminer:
            args.remove("--pdfminer")
        if "--repeat" in args:
            i = args.index("--repeat")
            repeat = int(args[i + 1])
            del args[i:i + 2]
        measure(args[0] if args else "/tmp/shared_font_aliases", repeat, pdfminer)
        return
    scale = 1
    if "--scale" in args:
        i = args.index("--scale")
        scale = int(args[i + 1])
        del args[i:i + 2]
    outdir = args[0] if args else "/tmp/shared_font_aliases"
    os.makedirs(outdir, exist_ok=True)
    for name, data in files(scale).items():
        save(outdir, name, data)


if __name__ == "__main__":
    main()
