"""Writes the text and a full dump of the layout objects of every corpus PDF
into a directory, so that two builds can be compared byte for byte:

    PYTHONPATH=build/dev/python python3 tools/dump_extraction.py OUT [--corpus ../shared/corpus] [--more]
    diff -r OUT_before OUT_after

The dump walks every item and prints every public non-callable attribute
with repr(), floats included at full precision. With --more it also writes
each document's XML rendering (default layout parameters) and its tables
(pages placed one under another at their media boxes).
"""
import argparse
import pathlib
import sys

import _vantrel


def dump(obj, out, depth=0):
    attrs = []
    for name in sorted(dir(obj)):
        if name.startswith("_"):
            continue
        try:
            value = getattr(obj, name)
        except Exception as exc:  # an attribute that raises is part of the output too
            value = f"<raises {type(exc).__name__}>"
        if callable(value):
            continue
        attrs.append(f"{name}={value!r}")
    out.write("  " * depth + type(obj).__name__ + " " + " ".join(attrs) + "\n")
    try:
        children = list(obj)
    except TypeError:
        return
    for child in children:
        dump(child, out, depth + 1)


class _Sink:
    def __init__(self):
        self.parts = []

    def write(self, data):
        self.parts.append(bytes(data))


def stacked_geometries(doc):
    """Table geometries of the document's pages placed one under another
    at their media boxes."""
    geoms, top = [], 0.0
    for mediabox in doc.page_mediaboxes():
        box = tuple(map(float, mediabox))
        geoms.append({"page_bbox": box, "mediabox": box, "initial_doctop": top, "force_crop": False})
        top += box[3] - box[1]
    return geoms


def dump_more(data, stem):
    with open(str(stem) + ".xml", "wb") as f:
        try:
            sink = _Sink()
            conv = _vantrel.XMLConverter(None, sink, laparams=_vantrel.LAParams())
            for page in _vantrel.extract_pages(data):
                conv._receive_layout(page)
            conv.close()
            f.write(b"".join(sink.parts))
        except Exception as exc:
            f.write(f"<error {type(exc).__name__}: {exc}>".encode())
    with open(str(stem) + ".tables", "w", encoding="utf-8", errors="surrogatepass") as f:
        try:
            doc = _vantrel.PDFDocument(data)
            f.write(repr(_vantrel.extract_tables_from_document(doc, stacked_geometries(doc))))
        except Exception as exc:
            f.write(f"<error {type(exc).__name__}: {exc}>")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--more", action="store_true", help="also XML renderings and tables")
    ap.add_argument("--corpus", default=str(pathlib.Path(__file__).resolve().parents[1] / ".." / "shared" / "corpus"))
    args = ap.parse_args()
    out = pathlib.Path(args.out)
    paths = sorted(pathlib.Path(args.corpus).rglob("*.pdf"))
    if not paths:
        # An empty dump compares equal to another empty dump: never a check.
        sys.exit(f"no PDF files under {args.corpus}")
    out.mkdir(parents=True, exist_ok=True)
    for path in paths:
        name = str(path.relative_to(args.corpus)).replace("/", "__")
        data = path.read_bytes()
        with open(out / (name + ".txt"), "w", encoding="utf-8", errors="surrogatepass") as f:
            try:
                f.write(_vantrel.extract_text(data))
            except Exception as exc:
                f.write(f"<error {type(exc).__name__}: {exc}>")
        with open(out / (name + ".pages"), "w", encoding="utf-8", errors="surrogatepass") as f:
            try:
                for page in _vantrel.extract_pages(data):
                    dump(page, f)
            except Exception as exc:
                f.write(f"<error {type(exc).__name__}: {exc}>")
        if args.more:
            dump_more(data, out / name)
    print("wrote", len(paths), "documents to", out, file=sys.stderr)


if __name__ == "__main__":
    main()
