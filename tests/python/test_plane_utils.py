import gc
import math
import random
import sys
import unicodedata
from fractions import Fraction

import pytest

import _vantrel as v

INF = float("inf")
NAN = float("nan")


class Box:
    def __init__(self, bbox, name=""):
        self.bbox = bbox
        self.name = name

    def __repr__(self):
        return f"Box({self.bbox}, {self.name!r})"


class Corners:
    def __init__(self, x0, y0, x1, y1, bbox=None):
        self.x0, self.y0, self.x1, self.y1 = x0, y0, x1, y1
        if bbox is not None:
            self.bbox = bbox


def overlaps(b, q):
    return b[2] > q[0] and b[0] < q[2] and b[3] > q[1] and b[1] < q[3]


def test_plane_extent_bounds_length_and_iteration():
    p = v.Plane((0, 0, 100, 100))
    a, b = Box((10, 10, 20, 20)), Box((200, 200, 300, 300))
    p.add(a)
    p.add(b)
    assert len(p) == 1
    assert list(p) == [a]
    assert {id(o) for o in p.find((0, 0, 1000, 1000))} == {id(a), id(b)}
    assert p.find((20, 20, 30, 30)) == []  # touching is not overlapping
    flat = v.Plane((0, 0, 100, 0), gridsize=10)
    flat.extend([a, b])
    assert len(flat) == 0 and list(flat) == []
    assert len(flat.find((0, 0, 1000, 1000))) == 2


def test_plane_box_reading():
    p = v.Plane((0, 0, 100, 100))
    listed = Corners(1, 2, 3, 4, bbox=[50, 50, 60, 60])  # a list bbox: the corners decide
    p.add(listed)
    assert p.find((0, 0, 5, 5)) == [listed]
    assert p.find((49, 49, 70, 70)) == []
    with pytest.raises(AttributeError):
        p.add(Box([1, 2, 3, 4]))
    with pytest.raises(TypeError):
        p.add(Corners(1, "2", 3, 4, bbox=(1, 2, 3)))
    p.add(Corners(0, 0, 0, 0, bbox=(5.5, 5.5, 6, 6.5)))
    assert len(p.find((5, 5, 6, 6))) == 1
    objs = [Box((1, 1, 2, 2)), Box((3, 3, 4, 4)), object(), Box((5, 5, 6, 6))]
    with pytest.raises(AttributeError):
        p.extend(objs)
    assert len(p) == 2  # nothing of the failed batch was added
    with pytest.raises(TypeError, match="argument 'objs'"):
        p.extend(5)
    with pytest.raises(TypeError):
        v.Plane([0, 0, 1, 1])
    with pytest.raises(TypeError):
        p.find((0, 0, 1))
    with pytest.raises(OverflowError):
        v.Plane((0, 0, 1, 1), 2**31)


def test_plane_remove_by_identity():
    p = v.Plane((0, 0, 100, 100))
    a = Box((10, 10, 20, 20))
    twin = Box((10, 10, 20, 20))
    p.add(a)
    p.add(a)
    assert p.remove(twin) is False
    assert p.remove(a) is True
    assert len(p) == 1
    assert p.remove(a) is True
    assert p.remove(a) is False
    assert len(p) == 0 and p.find((0, 0, 100, 100)) == []


def test_plane_iterators_are_snapshots():
    p = v.Plane((0, 0, 100, 100))
    a, b = Box((1, 1, 2, 2)), Box((3, 3, 4, 4))
    p.add(a)
    it = iter(p)
    assert iter(it) is it
    p.add(b)
    assert list(it) == [a]
    assert next(it, "end") == "end"
    assert {id(o) for o in p} == {id(a), id(b)}
    assert type(it).__name__ == "PyPlaneIter" and not hasattr(v, "PyPlaneIter")
    assert type(it).__doc__ in ("", None)
    with pytest.raises(TypeError):
        type(it)()
    p.remove(a)
    assert list(p) == [b]


def random_box(rng):
    r = rng.random()
    if r < 0.03:
        return (NAN, 0.0, 1.0, 1.0)
    if r < 0.06:
        return (-INF, rng.uniform(0, 90), INF, rng.uniform(90, 200))
    if r < 0.1:
        x = float(rng.randrange(0, 100))
        return (x, x, x, x + 5)  # zero width: overlaps nothing
    x0, y0 = rng.uniform(-10, 100), rng.uniform(-10, 100)
    if r < 0.4:
        x0, y0 = float(round(x0)), float(round(y0))
        return (x0, y0, x0 + rng.randrange(1, 20), y0 + rng.randrange(1, 20))
    return (x0, y0, x0 + rng.uniform(0, 30), y0 + rng.uniform(0, 30))


def test_plane_against_brute_force():
    rng = random.Random(1110)
    for trial in range(30):
        p = v.Plane((0, 0, 100, 100))
        live = []  # (object, box, static)
        first = [Box(random_box(rng), f"s{i}") for i in range(rng.randrange(0, 300))]
        p.extend(first)  # the first batch builds the static part
        live += [(o, o.bbox, True) for o in first]
        for step in range(200):
            r = rng.random()
            if r < 0.5:
                o = Box(random_box(rng), f"d{step}")
                p.add(o)
                live.append((o, o.bbox, False))
            elif r < 0.6:
                batch = [Box(random_box(rng), f"e{step}.{i}") for i in range(rng.randrange(0, 5))]
                p.extend(batch)
                live += [(o, o.bbox, False) for o in batch]
            elif r < 0.75 and live:
                k = rng.randrange(len(live))
                o = live[k][0]
                assert p.remove(o) is True
                first_k = next(i for i, e in enumerate(live) if e[0] is o)
                del live[first_k]
            else:
                q = random_box(rng) if rng.random() < 0.9 else (-INF, -INF, INF, INF)
                got = p.find(q)
                want = [e for e in live if overlaps(e[1], q)]
                assert sorted(map(id, got)) == sorted(id(e[0]) for e in want), (trial, q)
                # Static items come before the others.
                static_ids = {id(e[0]) for e in want if e[2]}
                kinds = [id(o) in static_ids for o in got]
                assert kinds == sorted(kinds, reverse=True)
        assert len(p) == sum(1 for e in live if overlaps(e[1], (0, 0, 100, 100)))
        assert sorted(map(id, p)) == sorted(id(e[0]) for e in live if overlaps(e[1], (0, 0, 100, 100)))


def test_plane_holds_references_and_is_collected():
    p = v.Plane((0, 0, 10, 10))
    o = Box((1, 1, 2, 2))
    before = sys.getrefcount(o)
    p.add(o)
    p.add(o)
    assert sys.getrefcount(o) == before + 2
    p.remove(o)
    assert sys.getrefcount(o) == before + 2  # removed items stay referenced
    del p
    assert sys.getrefcount(o) == before
    # A plane that holds itself (through an object) is reclaimed by the collector.
    gc.collect()
    p = v.Plane((0, 0, 10, 10))
    o.plane = p
    p.add(o)
    assert gc.is_tracked(p)
    del p, o
    assert gc.collect() >= 2


def test_plane_box_reading_may_not_reenter_the_plane_while_it_changes():
    p = v.Plane((0, 0, 10, 10))

    class Nosy:
        @property
        def bbox(self):
            return tuple(float(len(p.find((0, 0, 10, 10)))) for _ in range(2)) + (5.0, 5.0)

    p.add(Nosy())  # the box is read before the plane is taken
    assert len(p) == 1


# ---- utility functions ----


def fma(p, q, r):
    # p * q + r with one rounding (exact rational arithmetic, then one rounding).
    return float(Fraction(p) * Fraction(q) + Fraction(r))


def ref_mult(m1, m0):
    a1, b1, c1, d1, e1, f1 = m1
    a0, b0, c0, d0, e0, f0 = m0
    return (
        fma(a0, a1, c0 * b1),
        fma(b0, a1, d0 * b1),
        fma(a0, c1, c0 * d1),
        fma(b0, c1, d0 * d1),
        fma(a0, e1, c0 * f1) + e0,
        fma(b0, e1, d0 * f1) + f0,
    )


def ref_pt(m, pt):
    a, b, c, d, e, f = m
    x, y = pt
    return (e + fma(a, x, c * y), f + fma(b, x, d * y))


def ref_translate(m, pt):
    a, b, c, d, e, f = m
    x, y = pt
    return (a, b, c, d, e + fma(x, a, y * c), f + fma(x, b, y * d))


def test_matrix_examples():
    ident = (1, 0, 0, 1, 0, 0)
    m = (2.5, -1.0, 0.5, 3.0, 7.0, -2.0)
    assert v.mult_matrix(ident, m) == m and v.mult_matrix(m, ident) == m
    assert v.mult_matrix((2, 0, 0, 2, 0, 0), (1, 0, 0, 1, 5, 7)) == (2.0, 0.0, 0.0, 2.0, 5.0, 7.0)
    assert v.mult_matrix((1, 0, 0, 1, 5, 7), (2, 0, 0, 2, 0, 0)) == (2.0, 0.0, 0.0, 2.0, 10.0, 14.0)
    assert v.translate_matrix((2, 0, 0, 2, 1, 1), (3, 4)) == (2.0, 0.0, 0.0, 2.0, 7.0, 9.0)
    assert v.apply_matrix_pt((2, 0, 0, 2, 1, 1), (3, 4)) == (7.0, 9.0)
    assert v.apply_matrix_rect((0, 1, -1, 0, 0, 0), (0, 0, 2, 1)) == (-1.0, 0.0, 0.0, 2.0)
    r = v.apply_matrix_rect((1, 0, 0, 1, 0, 0), (NAN, 0, 2, NAN))
    assert r == (2.0, 0.0, 2.0, 0.0)
    assert all(math.isnan(x) for x in v.apply_matrix_rect((1, 0, 0, 1, 0, 0), (NAN, NAN, NAN, NAN)))
    assert all(type(x) is float for x in v.mult_matrix(ident, ident))


def test_matrix_results_have_the_fused_grouping():
    rng = random.Random(2024)
    fused_differs = 0
    for _ in range(2000):
        # Nearby values of opposite signs make the single rounding show.
        base = [1 + rng.randrange(1, 2**20) * 2.0**-40 for _ in range(6)]
        m1 = tuple(x * rng.choice((1, -1)) * 2.0 ** rng.randrange(-3, 4) for x in base)
        m0 = tuple(1 + rng.randrange(1, 2**20) * 2.0**-35 for _ in range(6))
        pt = (rng.uniform(-1e3, 1e3), rng.uniform(-1e3, 1e3))
        assert v.mult_matrix(m1, m0) == ref_mult(m1, m0)
        assert v.apply_matrix_pt(m1, pt) == ref_pt(m1, pt)
        assert v.translate_matrix(m1, pt) == ref_translate(m1, pt)
        corners = [ref_pt(m1, c) for c in ((0.5, -2.0), (0.5, 3.25), (7.0, -2.0), (7.0, 3.25))]
        want = (
            min(c[0] for c in corners),
            min(c[1] for c in corners),
            max(c[0] for c in corners),
            max(c[1] for c in corners),
        )
        assert v.apply_matrix_rect(m1, (0.5, -2.0, 7.0, 3.25)) == want
        a, b, c, d, e, f = m1
        x, y = pt
        if v.apply_matrix_pt(m1, pt)[0] != a * x + c * y + e:
            fused_differs += 1
    assert fused_differs > 100  # the inputs do tell fused from unfused arithmetic


def test_matrix_arguments_must_be_tuples():
    with pytest.raises(TypeError, match="argument 'm1'"):
        v.mult_matrix([1, 0, 0, 1, 0, 0], (1, 0, 0, 1, 0, 0))
    with pytest.raises(TypeError, match="argument 'v'"):
        v.apply_matrix_pt((1, 0, 0, 1, 0, 0), (1, 2, 3))
    with pytest.raises(TypeError, match="argument 'rect'"):
        v.apply_matrix_rect((1, 0, 0, 1, 0, 0), (1, 2, "3", 4))
    assert v.apply_matrix_pt(m=(1, 0, 0, 1, 0, 0), v=(1, 2)) == (1.0, 2.0)


def test_label_formats():
    alpha = {1: "a", 26: "z", 27: "aa", 52: "az", 53: "ba", 702: "zz", 703: "aaa", 2**64 - 1: None}
    for n, want in alpha.items():
        got = v.format_int_alpha(n)
        if want:
            assert got == want
        # Bijective base 26, checked back.
        assert sum((ord(ch) - 96) * 26**i for i, ch in enumerate(reversed(got))) == n
    roman = {1: "i", 4: "iv", 9: "ix", 14: "xiv", 40: "xl", 90: "xc", 400: "cd", 900: "cm", 1994: "mcmxciv",
             3999: "mmmcmxcix"}
    for n, want in roman.items():
        assert v.format_int_roman(n) == want
    with pytest.raises(ValueError, match="^value must be positive$"):
        v.format_int_alpha(0)
    for bad in (0, 4000, 2**64 - 1):
        with pytest.raises(ValueError, match=r"^value must be in range 1\.\.4000$"):
            v.format_int_roman(bad)
    for fn in (v.format_int_alpha, v.format_int_roman):
        with pytest.raises(OverflowError):
            fn(-1)
        with pytest.raises(OverflowError):
            fn(2**64)


def test_shorten_str():
    s = "abcdefghijklmnopqrstuvwxyz"
    assert v.shorten_str(s, 11) == "abc ... xyz"
    assert v.shorten_str(s, 5) == "abcde"
    assert v.shorten_str(s, 0) == ""
    assert v.shorten_str(s, 30) == s
    assert v.shorten_str(s, 26) == s
    assert v.shorten_str(s, 25) == "abcdefghij ... qrstuvwxyz"
    assert v.shorten_str("éèàùçñöüßø", 12) == "éèàùçñöüßø"  # ten characters of two bytes
    assert v.shorten_str("😀" * 20, 9) == "😀😀 ... 😀😀"
    with pytest.raises(OverflowError):
        v.shorten_str(s, -1)


def test_reorder_text_for_output():
    for text in ("", "plain text\nline 2", "ﬁ ligature stays", "12 + 3 = 15"):
        assert v.reorder_text_for_output(text) == text
    shalom = "\u05e9\u05dc\u05d5\u05dd"
    assert v.reorder_text_for_output(shalom) == shalom[::-1]
    # Each line on its own; left-to-right runs keep their order.
    assert v.reorder_text_for_output("abc " + shalom + "\n" + shalom) == "abc " + shalom[::-1] + "\n" + shalom[::-1]
    # Arabic presentation forms are composed back into letters (NFKC).
    seen_initial, lam_alef = "\ufeb3", "\ufefb"
    assert v.reorder_text_for_output(seen_initial) == unicodedata.normalize("NFKC", seen_initial)
    # Reordered first, composed after: a ligature comes out as its letters in stored order.
    assert v.reorder_text_for_output(lam_alef) == "\u0644\u0627"
    with pytest.raises(TypeError, match="argument 'text'"):
        v.reorder_text_for_output(b"bytes")


def test_unpad_aes():
    body = bytes(range(12))
    assert v.unpad_aes(body + b"\x04" * 4) == body
    assert v.unpad_aes(bytearray(body + b"\x03\x04\x04\x04")) == body + b"\x03\x04\x04\x04"
    assert v.unpad_aes(body + b"\x00\x00\x00\x00") == body + b"\x00" * 4
    assert v.unpad_aes(b"\x11" * 17) == b"\x11" * 17
    assert v.unpad_aes(b"\x10" * 16) == b""
    assert v.unpad_aes(b"\x02") == b"\x02"  # longer than the data
    assert v.unpad_aes(b"") == b""
    with pytest.raises(TypeError, match="^expected bytes-like object$"):
        v.unpad_aes("text")


def test_text_signatures():
    sigs = {
        "mult_matrix": "(m1, m0)",
        "translate_matrix": "(m, v)",
        "apply_matrix_pt": "(m, v)",
        "apply_matrix_rect": "(m, rect)",
        "format_int_alpha": "(value)",
        "format_int_roman": "(value)",
        "shorten_str": "(s, size)",
        "reorder_text_for_output": "(text)",
        "unpad_aes": "(data)",
    }
    for name, sig in sigs.items():
        assert getattr(v, name).__text_signature__ == sig
    assert v.Plane.__text_signature__ == "(bbox, gridsize=50)"
    for name, sig in {"add": "($self, obj)", "extend": "($self, objs)", "remove": "($self, obj)",
                      "find": "($self, bbox)"}.items():
        assert getattr(v.Plane, name).__text_signature__ == sig
    with pytest.raises(TypeError):
        type("Sub", (v.Plane,), {})
    with pytest.raises(AttributeError):
        v.Plane((0, 0, 1, 1)).x = 1
