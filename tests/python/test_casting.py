import math
from collections import UserList

import pytest

import _vantrel as v

NAN = object()  # stands for "a NaN result" in the tables


class Index:
    def __init__(self, n):
        self.n = n

    def __index__(self):
        return self.n


class Floaty:
    def __float__(self):
        return 1.25


class Raising:
    def __index__(self):
        raise RuntimeError("no")

    def __float__(self):
        raise RuntimeError("no")


class BadLen(UserList):
    def __len__(self):
        raise RuntimeError("no length")


def same(got, want):
    if want is NAN:
        return isinstance(got, float) and math.isnan(got)
    if isinstance(want, tuple):
        return isinstance(got, tuple) and len(got) == len(want) and all(same(g, w) for g, w in zip(got, want))
    return type(got) is type(want) and got == want


SAFE_INT = [
    (5, 5),
    (-(2**63), -(2**63)),
    (2**63 - 1, 2**63 - 1),
    (2**63, None),  # a Real, not an Int
    (Index(7), 7),
    (5.0, None),
    (True, None),
    ("5", None),
    (b"5", None),
    (None, None),
    ([5], None),
]

SAFE_FLOAT = [
    (5, 5.0),
    (2.5, 2.5),
    ("2.5", 2.5),
    (b"2.5", 2.5),
    (" 2.5", None),
    ("2.5 ", None),
    ("inf", None),
    ("-Infinity", None),
    ("1e999", None),
    ("1e-999", 0.0),
    ("nan", NAN),
    ("NaN", NAN),
    (float("inf"), float("inf")),
    (float("nan"), NAN),
    ("+.5", 0.5),
    ("5.", 5.0),
    ("1E3", 1000.0),
    ("0x10", None),
    ("1_000", None),
    (b"\xff1", None),  # not UTF-8
    (2**64, float(2**64)),
    (10**400, None),  # no float form at all
    (Floaty(), 1.25),
    (Index(3), 3.0),
    (Raising(), None),
    (True, None),
    (None, None),
    ([1.0], None),
    ({"a": 1}, None),
    ("\ud800", None),  # a str without a UTF-8 form
]


@pytest.mark.parametrize("value,want", SAFE_INT)
def test_safe_int(value, want):
    assert same(v.safe_int(value), want)


@pytest.mark.parametrize("value,want", SAFE_FLOAT)
def test_safe_float(value, want):
    assert same(v.safe_float(value), want)


def test_tuple_casts():
    assert same(v.safe_rgb(1, "0.5", 0), (1.0, 0.5, 0.0))
    assert v.safe_rgb(1, None, 0) is None
    assert v.safe_rgb(1, [0], 0) is None
    assert same(v.safe_cmyk(0, 0.25, b"1", Index(1)), (0.0, 0.25, 1.0, 1.0))
    assert v.safe_cmyk(0, 0, 0, True) is None
    # safe_rect keeps the corners as given.
    assert same(v.safe_rect(10, 20, 0, "-5"), (10.0, 20.0, 0.0, -5.0))
    assert same(v.safe_matrix(1, 2, 3, 4, 5, 6), (1.0, 2.0, 3.0, 4.0, 5.0, 6.0))
    assert same(v.safe_matrix(a=1, b=0, c=0, d=1, e="nan", f=0), (1.0, 0.0, 0.0, 1.0, NAN, 0.0))
    assert v.safe_matrix(1, 2, 3, 4, 5, "x") is None


def test_safe_rect_list():
    assert same(v.safe_rect_list([0, 0, 10, 20, "x"]), (0.0, 0.0, 10.0, 20.0))
    assert same(v.safe_rect_list((0, "1", 2.5, b"3")), (0.0, 1.0, 2.5, 3.0))
    assert same(v.safe_rect_list(UserList([1, 2, 3, 4])), (1.0, 2.0, 3.0, 4.0))
    assert same(v.safe_rect_list(range(4)), (0.0, 1.0, 2.0, 3.0))
    assert same(v.safe_rect_list(bytearray(b"\x01\x02\x03\x04")), (1.0, 2.0, 3.0, 4.0))
    for value in (
        [0, 0, 10],
        [0, 0, 10, 20, object()],  # an item past the fourth without a PDF form
        [0, 0, 10, 20, {1: 2}],  # a dict key that is not a str
        [0, None, 10, 20],
        "1234",  # a str is a String, not an Array
        b"1234",
        {"0": 0, "1": 1, "2": 2, "3": 3},
        BadLen([1, 2, 3, 4]),
        None,
    ):
        assert v.safe_rect_list(value) is None, value
    assert same(v.safe_rect_list([0, 0, 10, 20, {"k": [1, (2, None)], "j": b""}]), (0.0, 0.0, 10.0, 20.0))


def test_self_containing_and_deep_values_give_none():
    loop = [1, 2, 3, 4]
    loop.append(loop)
    assert v.safe_rect_list(loop) is None
    d = {}
    d["d"] = d
    assert v.safe_rect_list([1, 2, 3, 4, d]) is None
    deep = [0]
    for _ in range(100000):
        deep = [deep]
    assert v.safe_rect_list([1, 2, 3, 4, deep]) is None
    assert v.safe_float(deep) is None
    # Nesting the PDF object model allows is still read.
    ok = [0]
    for _ in range(100):
        ok = [ok]
    assert same(v.safe_rect_list([1, 2, 3, 4, ok]), (1.0, 2.0, 3.0, 4.0))


def test_binding_errors_still_raise():
    with pytest.raises(TypeError):
        v.safe_int()
    with pytest.raises(TypeError):
        v.safe_rgb(1, 2)
    with pytest.raises(TypeError):
        v.safe_float(1, 2)
    with pytest.raises(TypeError):
        v.safe_int(value=1)
    assert v.safe_int(obj=3) == 3
    sigs = {
        "safe_int": "(obj)",
        "safe_float": "(obj)",
        "safe_matrix": "(a, b, c, d, e, f)",
        "safe_rgb": "(r, g, b)",
        "safe_cmyk": "(c, m, y, k)",
        "safe_rect": "(a, b, c, d)",
        "safe_rect_list": "(obj)",
    }
    for name, sig in sigs.items():
        assert getattr(v, name).__text_signature__ == sig
        assert getattr(v, name).__doc__ is None
