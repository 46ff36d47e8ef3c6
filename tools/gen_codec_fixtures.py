#!/usr/bin/env python3
"""Writes the oracle fixtures of the codec tests (tests/core/codec/fixtures).

Each case is a pair <name>.in (encoded) and <name>.out (what Python's own
decoder -- base64.a85decode, binascii.unhexlify -- makes of it). The LZW case
is coded by libtiff's encoder (`tiffcp -c lzw`, Debian package
libtiff-tools), which changes code width one code early and clears a full
table, and its .out is the source samples. Run from the repository root; the
output is committed.
"""
import base64
import binascii
import os
import random
import struct
import subprocess
import tempfile

OUT = os.path.join("tests", "core", "codec", "fixtures")


def sample(rng, n):
    # Random bytes with runs of zeros (ASCII85 "z" groups) and of one value.
    out = bytearray()
    while len(out) < n:
        kind = rng.randrange(3)
        k = rng.randrange(1, 24)
        if kind == 0:
            out += bytes(k)
        elif kind == 1:
            out += bytes([rng.randrange(256)]) * k
        else:
            out += bytes(rng.randrange(256) for _ in range(k))
    return bytes(out[:n])


def write(name, encoded, decoded):
    with open(os.path.join(OUT, name + ".in"), "wb") as f:
        f.write(encoded)
    with open(os.path.join(OUT, name + ".out"), "wb") as f:
        f.write(decoded)


def tiff_lzw(samples, width):
    # One 8-bit grey strip, uncompressed, handed to tiffcp; its LZW strip back.
    height = len(samples) // width
    data = samples[: width * height]
    tags = [(256, 4, width), (257, 4, height), (258, 3, 8), (259, 3, 1), (262, 3, 1),
            (273, 4, 8), (277, 3, 1), (278, 4, height), (279, 4, len(data))]
    ifd = struct.pack("<H", len(tags))
    for tag, typ, val in tags:
        packed = struct.pack("<HH", val, 0) if typ == 3 else struct.pack("<I", val)
        ifd += struct.pack("<HHI", tag, typ, 1) + packed
    ifd += struct.pack("<I", 0)
    with tempfile.TemporaryDirectory() as tmp:
        src, dst = os.path.join(tmp, "src.tif"), os.path.join(tmp, "lzw.tif")
        with open(src, "wb") as f:
            f.write(b"II*\x00" + struct.pack("<I", 8 + len(data)) + data + ifd)
        subprocess.run(["tiffcp", "-c", "lzw", "-r", str(height), src, dst], check=True)
        b = open(dst, "rb").read()
    off = struct.unpack_from("<I", b, 4)[0]
    vals = {}
    for i in range(struct.unpack_from("<H", b, off)[0]):
        tag, typ, count, val = struct.unpack_from("<HHII", b, off + 2 + 12 * i)
        vals[tag] = (count, val & 0xFFFF if typ == 3 else val)
    assert vals[259][1] == 5 and vals[273][0] == 1, "not one LZW strip"
    assert vals.get(317, (1, 1))[1] == 1, "a predictor was applied"
    return b[vals[273][1]:vals[273][1] + vals[279][1]], data


def main():
    os.makedirs(OUT, exist_ok=True)
    rng = random.Random(20261214)

    data = sample(rng, 3001)  # 3001 = 4 * 750 + 1: a final partial group
    enc = base64.a85encode(data, adobe=True, wrapcol=72)
    write("a85_adobe", enc, base64.a85decode(enc, adobe=True))

    data = sample(rng, 1003)
    enc = base64.a85encode(data)
    # Spaces and line breaks anywhere, also inside groups.
    noisy = bytearray()
    for b in enc:
        noisy.append(b)
        if rng.random() < 0.1:
            noisy += rng.choice([b" ", b"\n", b"\r\n", b"\t"])
    write("a85_noisy", bytes(noisy), base64.a85decode(bytes(noisy)))

    data = sample(rng, 2500)
    hx = binascii.hexlify(data)
    mixed = bytearray()
    for b in hx:
        ch = bytes([b])
        mixed += ch.upper() if rng.random() < 0.5 else ch
        if rng.random() < 0.05:
            mixed += rng.choice([b" ", b"\n", b"\t"])
    expected = binascii.unhexlify(bytes(c for c in mixed if chr(c) in "0123456789abcdefABCDEF"))
    write("hex_mixed", bytes(mixed) + b">" + b"0123 ignored", expected)

    # Long enough for 10-, 11- and 12-bit codes and several full tables.
    coded, samples = tiff_lzw(sample(random.Random(107), 24000), 200)
    write("lzw_libtiff", coded, samples)


if __name__ == "__main__":
    main()
