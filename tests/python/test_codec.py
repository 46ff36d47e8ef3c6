import array
import base64
import binascii
import os
import random
import threading
import time
from pathlib import Path

import pytest

import _vantrel as v

FIXTURES = Path(__file__).resolve().parents[1] / "core" / "codec" / "fixtures"

DECODERS = ["ascii85decode", "asciihexdecode", "lzwdecode", "lzwdecode_with_earlychange", "rldecode"]


@pytest.mark.parametrize("name", DECODERS)
def test_decoders_take_any_byte_buffer_and_refuse_str(name):
    fn = getattr(v, name)
    data = b"41 42>"
    want = fn(data)
    assert isinstance(want, bytes)
    for form in (bytearray(data), memoryview(data), array.array("B", data), memoryview(b"xx" + data)[2:]):
        assert fn(form) == want
    assert fn(memoryview(b"4x1x x4x2x>")[::2]) == want  # copied in C order
    for bad in ("41 42>", 5, None, array.array("h", [1, 2])):
        with pytest.raises(TypeError) as e:
            fn(bad)
        assert str(e.value) == f"{name} expects a bytes-like object"
    # Keyword binding under the names of the text signature.
    assert fn(data=data) == want
    assert fn.__text_signature__ in ("(data)", "(data, early_change=1)")


def test_ascii85_matches_base64():
    rng = random.Random(85)
    for n in list(range(0, 12)) + [100, 1000, 4096]:
        raw = bytes(rng.randrange(256) for _ in range(n)) if n % 3 else bytes(n)  # zero runs give "z"
        assert v.ascii85decode(base64.a85encode(raw, adobe=True)) == raw, n
        assert v.ascii85decode(base64.a85encode(raw)) == raw, n
        # Line breaks and blanks between the digits are skipped, as base64 does.
        wrapped = base64.a85encode(raw, wrapcol=7)
        noisy = b" \n".join(wrapped[i : i + 3] for i in range(0, len(wrapped), 3))
        assert v.ascii85decode(noisy) == base64.a85decode(noisy) == raw, n
    # Core fixtures made with Python's encoder.
    for name in ("a85_adobe", "a85_noisy"):
        assert v.ascii85decode((FIXTURES / f"{name}.in").read_bytes()) == (FIXTURES / f"{name}.out").read_bytes()
    # Data end at the first "~"; a trailing partial group gives k - 1 bytes.
    assert v.ascii85decode(b"<~9jqo^~>junk") == b"Man "
    assert v.ascii85decode(b"9jqo^BlbD") == base64.a85decode(b"9jqo^BlbD") == b"Man is "


def test_asciihex_matches_binascii():
    rng = random.Random(16)
    for n in (0, 1, 7, 256, 3000):
        raw = bytes(rng.randrange(256) for _ in range(n))
        text = binascii.hexlify(raw)
        mixed = bytes(c if rng.random() < 0.5 else ord(chr(c).upper()) for c in text)
        spaced = b"\n ".join(mixed[i : i + 5] for i in range(0, len(mixed), 5))
        assert v.asciihexdecode(spaced + b">" + b"ff") == raw == binascii.unhexlify(text)
    assert v.asciihexdecode((FIXTURES / "hex_mixed.in").read_bytes()) == (FIXTURES / "hex_mixed.out").read_bytes()
    assert v.asciihexdecode(b"414") == b"A@"  # a lone last digit is a high nibble


def rle_encode(data):
    # A plain RunLength encoder: repeats of 3..128 bytes, literals of 1..128.
    out, i = bytearray(), 0
    while i < len(data):
        j = i
        while j < len(data) and j - i < 128 and data[j] == data[i]:
            j += 1
        if j - i >= 3:
            out += bytes([257 - (j - i), data[i]])
            i = j
            continue
        k = i + 1
        while k < len(data) and k - i < 128 and not (k + 2 < len(data) and data[k] == data[k + 1] == data[k + 2]):
            k += 1
        out += bytes([k - i - 1]) + data[i:k]
        i = k
    return bytes(out + b"\x80")


def test_rldecode_round_trips_and_is_lenient():
    rng = random.Random(7)
    for n in (0, 1, 5, 300, 5000):
        raw = bytes(rng.choice(b"aab\x00\xff") for _ in range(n))
        assert v.rldecode(rle_encode(raw)) == raw
    assert v.rldecode(b"\x02abc\x80zzz") == b"abc"
    assert v.rldecode(b"\xfeX") == b"XXX"
    assert v.rldecode(b"\x05\x00A") == b"A"  # a literal cut short: only its length byte is passed over
    assert v.rldecode(b"\xfe") == b""


def test_lzw_fixture_early_change_and_peer():
    from pdfminer.lzw import lzwdecode as peer_lzwdecode

    data = (FIXTURES / "lzw_libtiff.in").read_bytes()
    want = (FIXTURES / "lzw_libtiff.out").read_bytes()
    assert v.lzwdecode(data) == want
    assert v.lzwdecode_with_earlychange(data) == want
    assert v.lzwdecode_with_earlychange(data, 1) == want
    assert v.lzwdecode_with_earlychange(data, early_change=7) == want
    # The table passes 511 entries: the postponed width change reads other codes.
    assert v.lzwdecode_with_earlychange(data, 0) != want
    assert peer_lzwdecode(data) == want
    rng = random.Random(12)
    for _ in range(20):
        junk = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 200)))
        assert v.lzwdecode(junk) == v.lzwdecode_with_earlychange(junk, 1)
    assert v.lzwdecode(b"\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01") == b"-----A---B"
    with pytest.raises(OverflowError):
        v.lzwdecode_with_earlychange(data, 2**31)


def test_decoders_run_in_parallel_threads():
    data = (FIXTURES / "lzw_libtiff.in").read_bytes()
    want = (FIXTURES / "lzw_libtiff.out").read_bytes()
    results = []

    def work():
        results.append(all(v.lzwdecode(data) == want for _ in range(50)))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [True] * 4


RC4_VECTORS = [
    (b"Key", b"Plaintext", "bbf316e8d940af0ad3"),
    (b"Wiki", b"pedia", "1021bf0420"),
    (b"Secret", b"Attack at dawn", "45a01f645fc35b383552544b9bf5"),
]


@pytest.mark.parametrize("key,plain,cipher", RC4_VECTORS)
def test_arcfour_vectors_pieces_and_round_trip(key, plain, cipher):
    assert v.Arcfour(key).process(plain).hex() == cipher
    rc4 = v.Arcfour(bytearray(key))
    assert (rc4.process(plain[:3]) + rc4.process(memoryview(plain)[3:])).hex() == cipher
    assert v.Arcfour(key).process(bytes.fromhex(cipher)) == plain


def test_arcfour_is_held_while_it_works_without_the_gil():
    big = bytes(64 << 20)

    def attempt():
        rc4 = v.Arcfour(b"key")
        started = threading.Event()
        outcome = {}

        def work():
            started.set()
            try:
                outcome["worker"] = len(rc4.process(big))
            except RuntimeError as e:
                outcome["worker"] = str(e)

        t = threading.Thread(target=work)
        t.start()
        started.wait()
        while t.is_alive() and "main" not in outcome:
            try:
                rc4.process(b"x")
            except RuntimeError as e:
                outcome["main"] = str(e)
        t.join()
        rc4.process(b"x")  # released again afterwards
        return outcome

    # Which thread takes the object first, and whether this thread gets to
    # run while the worker still has it, is up to the scheduler. Every
    # attempt must show the object used by one thread at a time; attempts
    # are repeated (a deadline only catches a hang) until one shows this
    # thread refused while the worker ran.
    wanted = {"worker": len(big), "main": "Already borrowed"}
    deadline = time.monotonic() + 60
    while True:
        outcome = attempt()
        assert outcome in (wanted, {"worker": len(big)}, {"worker": "Already borrowed"})
        if outcome == wanted or time.monotonic() > deadline:
            break
    assert outcome == wanted


def test_arcfour_keys_and_peer():
    from pdfminer.arcfour import Arcfour as PeerArcfour

    for bad in (b"", bytes(257)):
        with pytest.raises(ValueError, match="^RC4 key must be 1-256 bytes$"):
            v.Arcfour(bad)
    with pytest.raises(TypeError, match="^Arcfour expects a bytes-like object$"):
        v.Arcfour("key")
    with pytest.raises(TypeError, match=r"^Arcfour\.process expects a bytes-like object$"):
        v.Arcfour(b"k").process("text")
    rng = random.Random(4)
    for n in (1, 5, 256):
        key = bytes(rng.randrange(256) for _ in range(n))
        data = bytes(rng.randrange(256) for _ in range(1000))
        assert v.Arcfour(key).process(data) == PeerArcfour(key).process(data)
    assert v.Arcfour.__doc__ == "" or v.Arcfour.__text_signature__ == "(key)"
    with pytest.raises(TypeError):
        type("Sub", (v.Arcfour,), {})


# ---- CCITT Group 4 ----


def read_pbm(data):
    # Binary PBM: "P4", width, height, then packed rows with 1 for black.
    fields, pos = [], 0
    while len(fields) < 3:
        while data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end : end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P4"
    return int(fields[1]), int(fields[2]), data[pos + 1 :]


def test_fax_decoder_decodes_a_libtiff_page_like_the_peer():
    from pdfminer.ccitt import CCITTFaxDecoder as PeerDecoder

    coded = (FIXTURES / "g4_page.g4").read_bytes()
    width, height, bits = read_pbm((FIXTURES / "g4_page.pbm").read_bytes())
    whole = v.CCITTFaxDecoder(width, reversed=True)
    whole.feedbytes(coded)
    assert whole.close() == bits
    pieces = v.CCITTFaxDecoder(width, False, True)
    for i in range(0, len(coded), 5):
        pieces.feedbytes(coded[i : i + 5])
    assert pieces.close() == bits
    peer = PeerDecoder(width, reversed=True)
    peer.feedbytes(coded)
    assert peer.close() == bits
    # The parser alone keeps no lines for Python but follows the same data.
    parser = v.CCITTG4Parser(width)
    parser.feedbytes(coded)
    assert len(parser._curline) == width


def test_fax_decoder_output_line_packing():
    line = [1, 0, 1, 1, 0, 0, 0, 0, 1, 1]
    d = v.CCITTFaxDecoder(10)
    d.output_line(0, line)
    assert d.close() == b"\xb0\xc0"
    assert d.close() == b"\xb0\xc0"  # close keeps the buffer
    r = v.CCITTFaxDecoder(10, reversed=True)
    r.output_line(0, line)
    assert r.close() == b"\x4f\x00"
    b = v.CCITTFaxDecoder(2)
    b.output_line(5, b"\x00\x05")
    b.output_line(y=6, bits=bytearray(b"\x07\x00"))
    b.output_line(7, (0, 2**63 - 1, -(2**63)))
    assert b.close() == b"\x40\x80\x60"
    for bad in ([1, 0.5], "1010", [1, 2**64], 3, [1, "0"]):
        with pytest.raises(TypeError, match="^bits must be bytes-like or a sequence of ints$"):
            b.output_line(0, bad)
    with pytest.raises(OverflowError):
        b.output_line(-1, [1])


def test_parser_horizontal_mode_and_attributes():
    p = v.CCITTG4Parser(8)
    assert (p._curline, p._curpos, p._color) == ([1] * 8, -1, 1)
    p._do_horizontal(3, 2)
    assert p._curline == [1, 1, 1, 0, 0, 1, 1, 1] and p._curpos == 5
    p._do_horizontal(10, 10)
    assert p._curline == [1, 1, 1, 0, 0, 1, 1, 1] and p._curpos == 8 and p._color == 1
    assert p._get_bits() == "11100111"
    with pytest.raises(OverflowError):
        p._color = 200
    with pytest.raises(TypeError):
        p._curline = "0101"
    with pytest.raises(OverflowError):
        p._curline = [0, 128]
    for attr in ("_curline", "_curpos", "_color"):
        with pytest.raises(AttributeError, match="^can't delete attribute$"):
            delattr(p, attr)
    p._color = -3
    assert p._color == -3
    # A current line of another length: horizontal mode stays inside it.
    p._curline = (0, 0, 0)
    p._curpos = 1
    p._color = 1
    p._do_horizontal(1, 5)
    assert p._curline == [0, 1, 0] and p._curpos == 3


def test_parser_steps_refuse_positions_outside_the_line():
    p = v.CCITTG4Parser(8)
    with pytest.raises(ValueError):
        p._get_bits()  # position -1: before the first pixel
    for pos in (-2, 9, 2**40, -(2**40)):
        with pytest.raises(ValueError):
            p._curpos = pos
    assert p._curpos == -1
    with pytest.raises(OverflowError):
        p._curpos = 2**64
    p._curpos = 8
    assert p._get_bits() == "11111111"
    p._curline = [1, 5, 10]
    with pytest.raises(ValueError):
        p._get_bits()  # position past the shortened line
    p._curpos = 3
    with pytest.raises(ValueError):
        p._get_bits()  # a pixel value of 10 has no digit
    with pytest.raises(ValueError):
        p._do_vertical(0)  # the line is shorter than the width
    with pytest.raises(ValueError):
        p._do_pass()
    p._reset_line()  # the short line becomes the reference line
    with pytest.raises(ValueError):
        p._do_vertical(0)


@pytest.mark.parametrize("cls", ["CCITTG4Parser", "CCITTFaxDecoder"])
def test_widths_are_bounded(cls):
    make = getattr(v, cls)
    for width in (2**31, 2**63, 2**64 - 1):
        with pytest.raises(ValueError, match="width must be at most"):
            make(width)
    for width in (2**64, -1):
        with pytest.raises(OverflowError):
            make(width)
    with pytest.raises(TypeError, match="argument 'width'"):
        make("8")
    with pytest.raises(TypeError, match="argument 'bytealign'"):
        make(8, 1)
    assert len(make(0).__class__.__name__) > 0


def step_script(rng, width):
    steps = []
    for _ in range(rng.randrange(1, 12)):
        kind = rng.choice("vvvph")
        if kind == "v":
            steps.append(("v", rng.randrange(-3, 4)))
        elif kind == "p":
            steps.append(("p",))
        else:
            steps.append(("h", rng.randrange(0, width + 2), rng.randrange(0, width + 2)))
    return steps


def run_steps(parser, steps):
    for s in steps:
        if s[0] == "v":
            parser._do_vertical(s[1])
        elif s[0] == "p":
            parser._do_pass()
        else:
            parser._do_horizontal(s[1], s[2])
        if parser._curpos >= len(parser._curline):
            break


def test_parser_steps_match_the_peer():
    from pdfminer.ccitt import CCITTG4Parser as PeerParser

    rng = random.Random(46)
    compared = 0
    for _ in range(400):
        width = rng.randrange(1, 24)
        ref = [rng.choice((0, 1, 1)) for _ in range(width)]
        steps = step_script(rng, width)
        peer = PeerParser(width)
        peer._curline = array.array("b", ref)
        peer._reset_line()
        try:
            run_steps(peer, steps)
        except IndexError:
            continue  # a script the peer cannot run either
        ours = v.CCITTG4Parser(width)
        ours._curline = ref
        ours._reset_line()
        run_steps(ours, steps)
        assert (ours._curline, ours._curpos, ours._color) == (list(peer._curline), peer._curpos, peer._color), (
            ref,
            steps,
        )
        if ours._curpos >= 0:
            assert ours._get_bits() == "".join(str(b) for b in peer._curline[: peer._curpos])
        compared += 1
    assert compared > 300


def test_feeding_hostile_data_stays_bounded():
    rng = random.Random(99)
    junk = bytes(rng.randrange(256) for _ in range(20000))
    for width in (0, 1, 1728, 100000):
        d = v.CCITTFaxDecoder(width, bytealign=bool(width % 2))
        d.feedbytes(junk)
        assert len(d.close()) % max(1, (width + 7) // 8) == 0
        p = v.CCITTG4Parser(width)
        p.feedbytes(junk)
        p.feedbytes(b"\x00" * 1000 + b"\xff" * 1000)
    # Every coded bit a vertical-0 line: many lines, memory bounded by the output cap.
    d = v.CCITTFaxDecoder(1)
    d.feedbytes(b"\xff" * 100000)
    assert len(d.close()) == 800000
