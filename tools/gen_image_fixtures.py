#!/usr/bin/env python3
"""Makes the PDF fixtures of the image export tests, each a one-page
document that draws its images side by side, in this order:

  colorspaces.pdf  8-bit Flate images whose colour space the names alone do
                   not size: ICCBased RGB (a real sRGB profile, /N 3), ICCBased
                   without /N (its /Alternate DeviceGray), CalRGB, CalGray,
                   DeviceRGB given by reference, and ICCBased by reference
                   whose /N is itself a reference
  fax.pdf          CCITT images: Group 4 from libtiff's encoder (the CCITT
                   tests' page) with BlackIs1 false, then true; Group 4 with
                   EncodedByteAlign (coded here, horizontal mode only); and
                   Group 3 (K 0), which is not decoded
  indexed.pdf      Indexed images over DeviceRGB and DeviceGray at 1, 2, 4
                   and 8 bits, lookup tables as strings and as Flate streams
                   (by reference), indices above hival in all but 1-bit grey;
                   then one over CalRGB
  palettes.pdf     Indexed images over the other bases: ICCBased with /N 3
                   (the sRGB profile) and /N 1, ICCBased without /N over an
                   Alternate DeviceRGB and DeviceGray, CalGray; then bases
                   whose palettes are no grey or RGB pixels: Lab, DeviceCMYK,
                   ICCBased with /N 4, Separation

Pixels come from a fixed pseudo-random generator, so the files are the same
on every run. The sRGB profile is Pillow's (ImageCms). Run from the
repository root; writes tests/python/data/images/.
"""
import os
import random
import sys
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from gen_ccitt_codes import BLACK_TERM, WHITE_TERM  # noqa: E402
from pdfwriter import classic_pdf  # noqa: E402

OUT = os.path.join("tests", "python", "data", "images")
G4_PAGE = os.path.join("tests", "core", "codec", "fixtures", "g4_page.g4")


def build_pdf(images, extra):
    """images: list of (name, dictionary body without stream keys, data).
    extra: {objid: body} of further objects, numbered from 10."""
    objects = {}
    content = []
    xobjects = []
    objid = 100
    x = 10
    for name, body, data in images:
        objects[objid] = (b"<< /Type /XObject /Subtype /Image " + body + b" /Length %d >>\nstream\n" % len(data)
                          + data + b"\nendstream")
        xobjects.append(b"/%s %d 0 R" % (name.encode(), objid))
        content.append(b"q 40 0 0 40 %d 700 cm /%s Do Q" % (x, name.encode()))
        x += 45
        objid += 1
    stream = b"\n".join(content)
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[2] = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
    objects[3] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /XObject << "
                  + b" ".join(xobjects) + b" >> >> >>")
    objects[4] = b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"
    objects.update(extra)
    return classic_pdf(objects, version=b"1.5")


def samples(rng, n):
    return bytes(rng.randrange(256) for _ in range(n))


def flate_image(body, data):
    return body + b" /Filter /FlateDecode", zlib.compress(data)


def srgb_profile():
    from PIL import ImageCms

    srgb = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
    return srgb[:24] + bytes(12) + srgb[36:]  # no creation time: the same file on every run


def profile(entries, data=b"none"):
    """An ICC profile stream with the given dictionary entries."""
    return b"<< " + entries + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def colorspaces(rng):
    srgb = srgb_profile()
    w, h = 13, 7
    images = []
    extra = {
        10: profile(b"/N 3 /Alternate /DeviceRGB", srgb),
        11: profile(b"/Alternate /DeviceGray"),
        12: b"/DeviceRGB",
        13: b"[/ICCBased 14 0 R]",
        14: profile(b"/N 15 0 R"),
        15: b"3",
    }
    specs = [
        ("IccRgb", b"[/ICCBased 10 0 R]", 3),
        ("IccAlternateGray", b"[/ICCBased 11 0 R]", 1),
        ("CalRgb", b"[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]", 3),
        ("CalGray", b"[/CalGray << /WhitePoint [0.9505 1 1.089] >>]", 1),
        ("IndirectRgb", b"12 0 R", 3),
        ("IndirectIcc", b"13 0 R", 3),
    ]
    for name, cs, comps in specs:
        body = b"/Width %d /Height %d /BitsPerComponent 8 /ColorSpace %s" % (w, h, cs)
        body, data = flate_image(body, samples(rng, w * h * comps))
        images.append((name, body, data))
    return build_pdf(images, extra)


def bits_to_bytes(bits):
    """Bits as '0'/'1' text to bytes, the last one padded with zeros."""
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def runs(row):
    """Alternating run lengths of a row of 0 (white) / 1 (black) pixels,
    starting with a white run (possibly empty)."""
    out, colour, n = [], 0, 0
    for p in row:
        if p == colour:
            n += 1
        else:
            out.append(n)
            colour, n = p, 1
    out.append(n)
    return out


def g4_horizontal(rows, bytealign):
    """Group 4 code using horizontal mode only (widths below 64), each line
    starting on a byte boundary when asked, ended by EOFB."""
    bits = ""
    for row in rows:
        r = runs(row)
        if len(r) % 2:
            r.append(0)
        for white, black in zip(r[0::2], r[1::2]):
            bits += "001" + WHITE_TERM[white] + BLACK_TERM[black]
        if bytealign:
            bits += "0" * (-len(bits) % 8)
    return bits_to_bytes(bits + "000000000001" * 2)


def g3_one_dimensional(rows):
    """Group 3 one-dimensional code (K 0), one EOL before each line."""
    bits = ""
    for row in rows:
        bits += "000000000001"
        for i, n in enumerate(runs(row)):
            bits += (WHITE_TERM if i % 2 == 0 else BLACK_TERM)[n]
    return bits_to_bytes(bits)


def fax(rng):
    images = []
    g4 = open(G4_PAGE, "rb").read()
    for name, black_is_1 in (("G4White1", b"false"), ("G4Black1", b"true")):
        images.append((name, b"/Width 2640 /Height 64 /BitsPerComponent 1 /ColorSpace /DeviceGray"
                       b" /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 2640 /Rows 64 /BlackIs1 %s >>"
                       % black_is_1, g4))
    w, h = 45, 9
    rows = [[1 if rng.random() < 0.4 else 0 for _ in range(w)] for _ in range(h)]
    images.append(("G4Aligned", b"/Width %d /Height %d /BitsPerComponent 1 /ColorSpace /DeviceGray"
                   b" /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns %d /Rows %d /EncodedByteAlign true >>"
                   % (w, h, w, h), g4_horizontal(rows, True)))
    images.append(("G3", b"/Width %d /Height %d /BitsPerComponent 1 /ColorSpace /DeviceGray"
                   b" /Filter /CCITTFaxDecode /DecodeParms << /K 0 /Columns %d /Rows %d >>" % (w, h, w, h),
                   g3_one_dimensional(rows)))
    return build_pdf(images, {})


def pack(indices, bits, w):
    out = bytearray()
    for y in range(len(indices) // w):
        acc = n = 0
        for i in indices[y * w:(y + 1) * w]:
            acc = acc << bits | i
            n += bits
            if n == 8:
                out.append(acc)
                acc = n = 0
        if n:
            out.append(acc << (8 - n))
    return bytes(out)


def hexstring(b):
    return b"<" + b.hex().encode() + b">"


def indexed(rng):
    w, h = 11, 5
    images = []
    extra = {}
    objid = 10
    for base, comps in ((b"/DeviceRGB", 3), (b"/DeviceGray", 1)):
        for bits in (1, 2, 4, 8):
            top = (1 << bits) - 1
            # Tables that stop short of the highest index the samples can
            # hold, so that some indices are above hival (but for 1-bit
            # grey, whose two entries both show).
            hival = top if (bits, comps) == (1, 1) else top - 1 if bits < 8 else 200
            table = samples(rng, (hival + 1) * comps)
            if bits in (2, 8):
                extra[objid] = (b"<< /Filter /FlateDecode /Length %d >>\nstream\n" % len(zlib.compress(table))
                                + zlib.compress(table) + b"\nendstream")
                lookup = b"%d 0 R" % objid
                objid += 1
            else:
                lookup = hexstring(table)
            idx = [rng.randrange(top + 1) for _ in range(w * h)]
            name = "Ix%s%d" % ("Rgb" if comps == 3 else "Gray", bits)
            body = b"/Width %d /Height %d /BitsPerComponent %d /ColorSpace [/Indexed %s %d %s]" % (
                w, h, bits, base, hival, lookup)
            images.append((name, *flate_image(body, pack(idx, bits, w))))
    table = samples(rng, 4 * 3)
    body = (b"/Width %d /Height %d /BitsPerComponent 8"
            b" /ColorSpace [/Indexed [/CalRGB << /WhitePoint [1 1 1] >>] 3 %s]" % (w, h, hexstring(table)))
    images.append(("IxCalRgb", *flate_image(body, bytes(rng.randrange(4) for _ in range(w * h)))))
    return build_pdf(images, extra)


def palettes(rng):
    w, h = 9, 4
    extra = {
        10: profile(b"/N 3 /Alternate /DeviceRGB", srgb_profile()),
        11: profile(b"/N 1"),
        12: profile(b"/Alternate /DeviceRGB"),
        13: profile(b"/Alternate /DeviceGray"),
        14: profile(b"/N 4 /Alternate /DeviceCMYK"),
    }
    specs = [
        ("IxIccRgb", b"[/ICCBased 10 0 R]", 3, 8),
        ("IxIccGray", b"[/ICCBased 11 0 R]", 1, 4),
        ("IxIccAltRgb", b"[/ICCBased 12 0 R]", 3, 2),
        ("IxIccAltGray", b"[/ICCBased 13 0 R]", 1, 8),
        ("IxCalGray", b"[/CalGray << /WhitePoint [0.9505 1 1.089] >>]", 1, 8),
        ("IxLab", b"[/Lab << /WhitePoint [0.9505 1 1.089] >>]", 3, 8),
        ("IxCmyk", b"/DeviceCMYK", 4, 8),
        ("IxIccCmyk", b"[/ICCBased 14 0 R]", 4, 8),
        ("IxSeparation", b"[/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] /N 1 >>]", 1, 8),
    ]
    images = []
    for name, base, comps, bits in specs:
        hival = min(200, (1 << bits) - 2)  # some indices above hival
        table = samples(rng, (hival + 1) * comps)
        idx = [rng.randrange(1 << bits) for _ in range(w * h)]
        body = b"/Width %d /Height %d /BitsPerComponent %d /ColorSpace [/Indexed %s %d %s]" % (
            w, h, bits, base, hival, hexstring(table))
        images.append((name, *flate_image(body, pack(idx, bits, w))))
    return build_pdf(images, extra)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in (("colorspaces.pdf", colorspaces), ("fax.pdf", fax), ("indexed.pdf", indexed),
                       ("palettes.pdf", palettes)):
        rng = random.Random(name)
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(make(rng))


if __name__ == "__main__":
    main()
