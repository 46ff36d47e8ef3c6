#!/usr/bin/env python3
"""Writes the oracle fixtures of the codec tests (tests/core/codec/fixtures).

Each case is a pair <name>.in (encoded) and <name>.out (what Python's own
decoder -- base64.a85decode, binascii.unhexlify -- makes of it). Run from the
repository root; the output is committed.
"""
import base64
import binascii
import os
import random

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


if __name__ == "__main__":
    main()
