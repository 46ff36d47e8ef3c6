"""Every road of the module over one input, each road's output as bytes, for
tests that compare two inputs (or one input under two passwords) road by
road."""
import io
import pathlib
import sys
import warnings

import _vantrel as v

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
from dump_extraction import dump, stacked_geometries  # noqa: E402


class _Sink:
    def __init__(self):
        self.parts = []

    def write(self, data):
        self.parts.append(bytes(data) if not isinstance(data, str) else data.encode("utf-8", "surrogatepass"))


def _attempt(fn):
    try:
        return fn()
    except Exception as exc:  # a road that fails must fail alike on both files
        return f"<{type(exc).__name__}: {exc}>".encode("utf-8", "surrogatepass")


def _render(converter_class, pages):
    sink = _Sink()
    conv = converter_class(None, sink, laparams=v.LAParams())
    for page in pages:
        conv._receive_layout(page)
    conv.close()
    return b"".join(sink.parts)


def _tables(data, password):
    doc = v.PDFDocument(data, password)
    return repr(v.extract_tables_from_document(doc, stacked_geometries(doc))).encode("utf-8", "surrogatepass")


def _images(data, outdir, password):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # images that cannot be written: compared by their files
        v.extract_pages_with_images(data, str(outdir), password=password)
    out = []
    for f in sorted(outdir.iterdir()):
        out.append(f.name.encode() + b"\n" + f.read_bytes())
    return b"\n\n".join(out)


def roads(data, workdir, password=""):
    """Every road's output for `data`, by road: the text, the layout objects,
    the XML, HTML and hOCR renderings, the tables and the exported images. A
    road that fails gives its error."""
    out = {"text": _attempt(lambda: v.extract_text(data, password=password).encode("utf-8", "surrogatepass"))}
    try:
        pages = v.extract_pages(data, password=password)
    except Exception as exc:
        pages = None
        failed = f"<{type(exc).__name__}: {exc}>".encode()
    for road, fn in (("layout", None), ("xml", v.XMLConverter), ("html", v.HTMLConverter),
                     ("hocr", v.HOCRConverter)):
        if pages is None:
            out[road] = failed
        elif fn is None:
            s = io.StringIO()
            for page in pages:
                dump(page, s)
            out[road] = s.getvalue().encode("utf-8", "surrogatepass")
        else:
            out[road] = _attempt(lambda fn=fn: _render(fn, pages))
    out["tables"] = _attempt(lambda: _tables(data, password))
    workdir.mkdir()
    out["images"] = _attempt(lambda: _images(data, workdir, password))
    return out
