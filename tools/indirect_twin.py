"""Writes the "indirect twin" of a PDF file: the same document with every
value that PDF lets a file give by reference moved into an object of its
own, so that a reader must give the same result for both.

    python tools/indirect_twin.py IN.pdf TWIN.pdf [CONTROL.pdf]

Every value of every dictionary (stream dictionaries included) and every
element of every array becomes an indirect object, inner values first, so
that a moved array's elements and a moved dictionary's values are references
too. Left in place: the trailer, the values of /Parent, /Kids and /Length
(the shape of the page tree and the stream lengths stay as they are), null
values, and the data of every stream (content operands cannot be
references). /Type and /Subtype move like any value, the page tree nodes'
included.

`leave` names areas whose values stay as the file has them, for checks that
must tell apart readings not yet under the rule: "fonts" (the values inside
font dictionaries, descriptors, encodings and embedded CMaps, and the arrays
and dictionaries they name) and "boxes" (the page boxes and their elements).

The file is read with pikepdf (which also reads object and cross-reference
streams, and mends what it can) and both files are written here, object by
object, with a classic cross-reference table: the control with nothing moved,
the twin with the moved values as new objects numbered after the file's own,
which keep their numbers. A reader's output on the twin is compared with its
output on the control. Encrypted files are refused.
"""
import io
import os
import sys
from decimal import Decimal

import pikepdf

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdfwriter import classic_pdf  # noqa: E402

# Keys whose values stay as they are.
KEEP = frozenset({"/Parent", "/Kids", "/Length"})
# Streams the reader writes anew as objects one by one.
WRITER_STREAMS = frozenset({"/XRef", "/ObjStm"})
# The areas `leave` can name.
BOX_KEYS = frozenset({"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"})
FONT_TYPES = frozenset({"/Font", "/FontDescriptor", "/Encoding", "/CMap"})
FONT_SUBTYPES = frozenset({"/Type0", "/Type1", "/MMType1", "/Type3", "/TrueType", "/CIDFontType0",
                           "/CIDFontType2"})


class NotTwinnable(Exception):
    """The file cannot be twinned (encrypted, or unreadable by pikepdf)."""


class _Writer:
    def __init__(self, pdf, move, leave=()):
        self.pdf = pdf
        self.move = move
        self.leave = frozenset(leave)
        self.numbers = {}  # (num, gen) of the file -> number written
        self.objects = {}
        self.next_number = 1
        # Objects of the file whose values `leave` keeps in place.
        self.kept = set()

    def number_of(self, objgen):
        # Generation 0 keeps its number (page numbers stay as they are); the
        # rare other generations get numbers after all of them.
        if objgen not in self.numbers:
            self.numbers[objgen] = objgen[0] if objgen[1] == 0 else None
        return self.numbers[objgen]

    def value(self, v, movable):
        """The text of `v` where it stands; moved into a new object first
        when `movable` and this is the twin."""
        if isinstance(v, pikepdf.Object) and v.is_indirect:
            return b"%d 0 R" % self.number_of(v.objgen)
        if v is None:
            return b"null"
        text = self.direct(v)
        if not (self.move and movable):
            return text
        n = self.new_number()
        self.objects[n] = text
        return b"%d 0 R" % n

    def new_number(self):
        n = self.next_number
        self.next_number += 1
        return n

    def direct(self, v):
        if isinstance(v, bool):
            return b"true" if v else b"false"
        if isinstance(v, int):
            return b"%d" % v
        if isinstance(v, Decimal):
            text = format(v, "f")
            return (text if "." in text else text + ".0").encode()
        if isinstance(v, float):
            return repr(v).encode()
        if isinstance(v, pikepdf.Array):
            return b"[" + b" ".join(self.value(e, True) for e in v) + b"]"
        if isinstance(v, pikepdf.Dictionary):
            if self.move and "fonts" in self.leave and _is_font_dict(v):
                self.move = False
                try:
                    return self.dictionary(v.items())
                finally:
                    self.move = True
            return self.dictionary(v.items())
        if isinstance(v, pikepdf.Object) and v._type_code == pikepdf.ObjectType.null:
            return b"null"
        if isinstance(v, pikepdf.Object):
            return v.unparse()
        raise NotTwinnable(f"value of no known kind: {type(v).__name__}")

    def dictionary(self, items, extra=b""):
        parts = []
        for key, val in items:
            if "boxes" in self.leave and key in BOX_KEYS:
                text = self.in_place(val)
            else:
                text = self.value(val, key not in KEEP)
            parts.append(pikepdf.Name(key).unparse() + b" " + text)
        return b"<<" + b" ".join(parts) + extra + b">>"

    def in_place(self, v):
        """The text of `v` with nothing inside it moved."""
        saved, self.move = self.move, False
        try:
            return self.value(v, False)
        finally:
            self.move = saved

    def find_kept(self):
        """The objects whose values `leave` keeps in place."""
        stack = []
        for obj in self.pdf.objects:
            if not isinstance(obj, pikepdf.Object):
                continue
            d = obj.stream_dict if isinstance(obj, pikepdf.Stream) else obj
            if not isinstance(d, pikepdf.Dictionary):
                continue
            if "fonts" in self.leave and _is_font_dict(d):
                stack.append(obj)
            if "boxes" in self.leave:
                stack.extend(d[k] for k in BOX_KEYS if k in d)
        while stack:
            o = stack.pop()
            if not isinstance(o, pikepdf.Object):
                continue
            if o.is_indirect:
                if o.objgen in self.kept:
                    continue
                if isinstance(o, pikepdf.Stream) and not _is_font_dict(o.stream_dict):
                    continue  # programs and maps: their own dictionaries are twinned
                self.kept.add(o.objgen)
            if isinstance(o, pikepdf.Stream):
                stack.extend(v for k, v in o.stream_dict.items() if k != "/Parent")
            elif isinstance(o, pikepdf.Dictionary):
                stack.extend(v for k, v in o.items() if k != "/Parent")
            elif isinstance(o, pikepdf.Array):
                stack.extend(o)

    def stream(self, s):
        raw = s.read_raw_bytes()
        items = [(k, val) for k, val in s.stream_dict.items() if k != "/Length"]
        return self.dictionary(items, b" /Length %d" % len(raw)) + b"\nstream\n" + raw + b"\nendstream"

    def write(self):
        own = []
        for obj in self.pdf.objects:
            # pikepdf hands numbers, booleans and reals out as Python values,
            # also where they are objects of their own or named by
            # reference: such objects are written in place where named.
            if not isinstance(obj, pikepdf.Object):
                continue
            if isinstance(obj, pikepdf.Stream) and obj.stream_dict.get("/Type") in WRITER_STREAMS:
                continue
            own.append(obj)
            self.number_of(obj.objgen)
        used = {n for n in self.numbers.values() if n is not None}
        self.next_number = max(used, default=0) + 1
        for objgen, n in list(self.numbers.items()):
            if n is None:
                self.numbers[objgen] = self.new_number()
        if self.move and self.leave:
            self.find_kept()
        for obj in own:
            n = self.number_of(obj.objgen)
            saved = self.move
            self.move = self.move and obj.objgen not in self.kept
            if isinstance(obj, pikepdf.Stream):
                self.objects[n] = self.stream(obj)
            else:
                self.objects[n] = self.direct(obj)
            self.move = saved
        trailer = b"/Root " + self.value(self.pdf.trailer.Root, False)
        if "/Info" in self.pdf.trailer:
            trailer += b" /Info " + self.value(self.pdf.trailer.Info, False)
        if "/ID" in self.pdf.trailer:
            trailer += b" /ID " + _id_array(self.pdf.trailer.ID)
        return classic_pdf(self.objects, trailer, version=self.pdf.pdf_version.encode())


def _is_font_dict(d):
    kind = d.get("/Type")
    if kind is not None:
        return kind in FONT_TYPES
    return d.get("/Subtype") in FONT_SUBTYPES and ("/BaseFont" in d or "/FontDescriptor" in d or "/CharProcs" in d)


def _id_array(ids):
    return b"[" + b" ".join(pikepdf.String(bytes(e)).unparse() for e in ids) + b"]"


def make_twin(data, leave=()):
    """(control bytes, twin bytes) for the PDF bytes `data`; raises
    NotTwinnable when the file is encrypted or cannot be read or written."""
    try:
        # Attributes stay where the page tree has them.
        with pikepdf.open(io.BytesIO(data), inherit_page_attributes=False) as pdf:
            if pdf.is_encrypted:
                raise NotTwinnable("encrypted")
            control = _Writer(pdf, move=False).write()
            twin = _Writer(pdf, move=True, leave=leave).write()
    except pikepdf.PasswordError as exc:
        raise NotTwinnable("encrypted") from exc
    except (pikepdf.PdfError, RecursionError, ValueError) as exc:
        raise NotTwinnable(f"{type(exc).__name__}: {exc}") from exc
    return control, twin


def main(argv):
    if len(argv) not in (3, 4):
        sys.exit(__doc__)
    with open(argv[1], "rb") as f:
        control, twin = make_twin(f.read())
    with open(argv[2], "wb") as f:
        f.write(twin)
    if len(argv) == 4:
        with open(argv[3], "wb") as f:
            f.write(control)


if __name__ == "__main__":
    main(sys.argv)
