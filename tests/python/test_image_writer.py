import os
import struct
import threading
import zlib
from pathlib import Path

import pytest

import _vantrel as v


def stream(data, **attrs):
    return v.PDFStream(attrs, data)


def read_bmp(path):
    # The fields a reader needs: size, bits, offset, and the rows top-down.
    b = Path(path).read_bytes()
    assert b[:2] == b"BM"
    size, offset = struct.unpack_from("<I4xI", b, 2)
    _, width, height, _, bits = struct.unpack_from("<IiiHH", b, 14)
    assert size == len(b)
    linesize = ((bits * width + 7) // 8 + 3) // 4 * 4
    rows = [b[offset + k * linesize : offset + (k + 1) * linesize] for k in range(height)]
    return width, height, bits, rows[::-1]


def test_directory_creation(tmp_path):
    deep = tmp_path / "a" / "b" / "c"
    v.ImageWriter(str(deep))
    assert deep.is_dir()
    v.ImageWriter(str(deep))  # an existing directory is fine
    (tmp_path / "file").write_bytes(b"x")
    with pytest.raises(ValueError, match="^Failed to create ImageWriter: "):
        v.ImageWriter(str(tmp_path / "file"))
    with pytest.raises(ValueError, match="^Failed to create ImageWriter: "):
        v.ImageWriter(str(tmp_path / "file" / "under"))
    with pytest.raises(TypeError, match="argument 'output_dir'"):
        v.ImageWriter(tmp_path)  # a path object is not a str
    assert v.ImageWriter.__text_signature__ == "(output_dir)"
    assert (
        v.ImageWriter.export_image.__text_signature__
        == "($self, name, stream, srcsize=None, bits=8, colorspace=None)"
    )


def test_rgb_bmp_stores_blue_green_red(tmp_path):
    w = v.ImageWriter(str(tmp_path))
    # Two rows of two pixels: red, green / blue, white, under Flate.
    pixels = bytes([255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255])
    name = w.export_image("Im1", stream(zlib.compress(pixels), Filter="FlateDecode"), (2, 2), 8, ["DeviceRGB"])
    assert name == "Im1_1.bmp"
    width, height, bits, rows = read_bmp(tmp_path / name)
    assert (width, height, bits) == (2, 2, 24)
    assert rows[0] == bytes([0, 0, 255, 0, 255, 0, 0, 0])  # red, green
    assert rows[1] == bytes([255, 0, 0, 255, 255, 255, 0, 0])  # blue, white
    # Grey and 1-bit images are unchanged by the reordering.
    g = w.export_image("g", stream(b"\x01\x02\x03"), (3, 1), 8, ["DeviceGray"])
    assert read_bmp(tmp_path / g)[3] == [b"\x01\x02\x03\x00"]
    m = w.export_image("m", stream(b"\xa0"), (3, 1), 1, None)
    assert read_bmp(tmp_path / m)[3] == [b"\xa0\x00\x00\x00"]


def test_sequence_and_formats(tmp_path):
    w = v.ImageWriter(str(tmp_path))
    jpeg = b"\xff\xd8\xff\xe0 jpeg \xff\xd9"
    s = stream(jpeg, Filter="DCTDecode")
    assert w.export_image("Im0", s) == "Im0_1.jpg"
    assert w.export_image("Im0", s, None) == "Im0_2.jpg"
    assert (tmp_path / "Im0_1.jpg").read_bytes() == jpeg
    assert w.export_image(name="X-1.2", stream=stream(b"raw"), srcsize=(1, 1), bits=4) == "X_1_2_3.bin"
    assert w.export_image("c", stream(b"cmyk"), (1, 1), 8, ("DeviceCMYK",)) == "c_4.bin"
    # Another writer on the same directory counts from 1 again.
    assert v.ImageWriter(str(tmp_path)).export_image("Im0", s) == "Im0_1.jpg"


def test_names_never_leave_the_directory(tmp_path):
    out = tmp_path / "out"
    w = v.ImageWriter(str(out))
    hostile = ["../escape", "../../etc/passwd", "/abs/path", "a/../../b", "..", ".", "", "sub\\dir", "nul\x00x",
               "~root", "é/..", "x" * 100 + "/../y"]
    names = [w.export_image(n, stream(b"data")) for n in hostile]
    # A name too long for the file system fails as a reported error.
    with pytest.raises(ValueError, match="^Failed to export image: io error: "):
        w.export_image("../" * 100, stream(b"data"))
    for n in names:
        assert "/" not in n and "\\" not in n and not n.startswith(".") and "\x00" not in n
    assert sorted(os.listdir(out)) == sorted(names)
    assert names[-1] == "x" * 100 + "____y_12.bin"
    assert sorted(os.listdir(tmp_path)) == ["out"]
    assert names[0] == "___escape_1.bin"
    assert names[6] == "image_7.bin"


def test_argument_errors(tmp_path):
    w = v.ImageWriter(str(tmp_path))
    s = stream(b"\x00" * 4)
    for bad in ([1, 1], (1, 1, 1), (1, "1")):
        with pytest.raises(TypeError, match="argument 'srcsize'"):
            w.export_image("i", s, bad)
    with pytest.raises(OverflowError):
        w.export_image("i", s, (2**31, 1))
    with pytest.raises(OverflowError):
        w.export_image("i", s, (1, 1), 2**31)
    with pytest.raises(TypeError, match="argument 'colorspace'"):
        w.export_image("i", s, (1, 1), 8, "DeviceRGB")
    with pytest.raises(TypeError, match="argument 'colorspace'"):
        w.export_image("i", s, (1, 1), 8, [b"DeviceRGB"])
    with pytest.raises(TypeError, match="argument 'stream'"):
        w.export_image("i", b"\x00" * 4)
    with pytest.raises(TypeError, match="argument 'name'"):
        w.export_image(b"i", s)
    assert w.export_image("i", s, (2, 2), 1, ["DeviceGray"]) == "i_1.bmp"


def test_export_failure_keeps_the_writer_usable(tmp_path):
    w = v.ImageWriter(str(tmp_path))
    g = stream(b"globals")
    two_globals = v.PDFStream(
        {"Filter": ["JBIG2Decode", "JBIG2Decode"], "DecodeParms": [{"JBIG2Globals": g}, {"JBIG2Globals": g}]}, b""
    )
    with pytest.raises(ValueError, match="^Failed to export image: .*more than one JBIG2Globals"):
        w.export_image("j", two_globals)
    assert w.export_image("k", stream(b"x")).startswith("k_")


def test_writer_shared_between_threads(tmp_path):
    w = v.ImageWriter(str(tmp_path))
    s = stream(b"\x10" * 12)
    names = []

    def work():
        for _ in range(50):
            names.append(w.export_image("t", s, (2, 2), 8, ["RGB"]))

    threads = [threading.Thread(target=work) for _ in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert sorted(names) == sorted(f"t_{i}.bmp" for i in range(1, 201))
