"""The Python codecs, casts, Plane and matrix helpers against pdfminer.six's
own versions of the same operations, in the same run, on the same inputs.

Run from the repository root with the module on the path:
    PYTHONPATH=build/<dir>/python python3 bench/python/bench_codec_utils.py [--repeat N]
"""
import argparse
import base64
import pathlib
import random
import time

import _vantrel as v

FIXTURES = pathlib.Path(__file__).resolve().parents[2] / "tests" / "core" / "codec" / "fixtures"


def best_of(fn, repeat):
    best = float("inf")
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        best = min(best, time.perf_counter() - t)
    return best


def rle(data):
    out = bytearray()
    for i in range(0, len(data), 128):
        chunk = data[i : i + 128]
        out += bytes([len(chunk) - 1]) + chunk
    return bytes(out + b"\x80")


class Item:
    __slots__ = ("bbox", "x0", "y0", "x1", "y1")

    def __init__(self, box):
        self.bbox = box
        self.x0, self.y0, self.x1, self.y1 = box


def cases():
    from pdfminer import arcfour, ascii85, ccitt, lzw, runlength, utils
    from pdfminer.casting import safe_rect_list as peer_safe_rect_list

    rng = random.Random(1)
    raw = bytes(rng.choice(b"abcdefgh  \n") for _ in range(1 << 20))
    a85 = base64.a85encode(raw, adobe=True)
    hexed = raw.hex().encode() + b">"
    rl = rle(raw)
    lzw_in = (FIXTURES / "lzw_libtiff.in").read_bytes()
    g4 = (FIXTURES / "g4_page.g4").read_bytes()
    pbm = (FIXTURES / "g4_page.pbm").read_bytes()
    width = int(pbm.split()[1])

    def ours_fax():
        d = v.CCITTFaxDecoder(width, reversed=True)
        d.feedbytes(g4)
        return d.close()

    def theirs_fax():
        d = ccitt.CCITTFaxDecoder(width, reversed=True)
        d.feedbytes(g4)
        return d.close()

    boxes = []
    for _ in range(20000):
        x, y = rng.uniform(0, 1000), rng.uniform(0, 1000)
        boxes.append(Item((x, y, x + rng.uniform(1, 20), y + rng.uniform(1, 20))))
    queries = []
    for _ in range(2000):
        x, y = rng.uniform(0, 1000), rng.uniform(0, 1000)
        queries.append((x, y, x + 30, y + 30))

    def plane_ours():
        p = v.Plane((0, 0, 1000, 1000))
        p.extend(boxes)
        return sum(len(p.find(q)) for q in queries)

    def plane_theirs():
        p = utils.Plane((0, 0, 1000, 1000))
        p.extend(boxes)
        return sum(len(list(p.find(q))) for q in queries)

    mats = [tuple(rng.uniform(-2, 2) for _ in range(6)) for _ in range(20000)]
    rects = [[rng.uniform(0, 100) for _ in range(4)] + ["x"] for _ in range(20000)]

    return [
        ("ascii85decode 1.3 MB", lambda: v.ascii85decode(a85), lambda: ascii85.ascii85decode(a85)),
        ("asciihexdecode 2 MB", lambda: v.asciihexdecode(hexed), lambda: ascii85.asciihexdecode(hexed)),
        ("rldecode 1 MB", lambda: v.rldecode(rl), lambda: runlength.rldecode(rl)),
        ("lzwdecode fixture", lambda: v.lzwdecode(lzw_in), lambda: lzw.lzwdecode(lzw_in)),
        (
            "Arcfour 64 KiB",
            lambda: v.Arcfour(b"key").process(raw[:65536]),
            lambda: arcfour.Arcfour(b"key").process(raw[:65536]),
        ),
        ("CCITT G4 page", ours_fax, theirs_fax),
        ("Plane 20k boxes, 2k finds", plane_ours, plane_theirs),
        (
            "mult_matrix x20k",
            lambda: [v.mult_matrix(m, m) for m in mats],
            lambda: [utils.mult_matrix(m, m) for m in mats],
        ),
        (
            "safe_rect_list x20k",
            lambda: [v.safe_rect_list(r) for r in rects],
            lambda: [peer_safe_rect_list(r) for r in rects],
        ),
    ]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=5)
    args = ap.parse_args()
    print(f"{'case':32} {'vantrel':>12} {'pdfminer':>12} {'speed-up':>9}")
    for name, ours, theirs in cases():
        a = best_of(ours, args.repeat)
        b = best_of(theirs, max(1, args.repeat // 2))
        print(f"{name:32} {a * 1e3:10.2f}ms {b * 1e3:10.2f}ms {b / a:8.1f}x")


if __name__ == "__main__":
    main()
