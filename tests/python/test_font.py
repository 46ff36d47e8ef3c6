"""Font classes and font functions of the font group."""
import collections.abc
import unicodedata

import pytest

import _vantrel
from _vantrel import (LIT, KWD, CMap, EncodingDB, IdentityCMap, IdentityCMapByte, PDFCIDFont, PDFFont,
                      font_metrics, get_widths, glyphname2unicode, latin_encoding, name2unicode)

FONT_GROUP = ["CMap", "IdentityCMap", "IdentityCMapByte", "UnicodeMap", "CMapDB", "EncodingDB", "PDFFont",
              "PDFCIDFont", "name2unicode", "glyphname2unicode", "latin_encoding", "font_metrics", "get_widths"]


def test_registration_order():
    names = _vantrel.__all__
    start = names.index("CMap")
    assert names[start:start + len(FONT_GROUP)] == FONT_GROUP
    assert names.index("KEYWORD_DICT_END") < start
    assert _vantrel.CMapDB.get_cmap.__self__ is _vantrel.CMapDB and isinstance(_vantrel.CMapDB, type)


def test_signatures():
    assert PDFFont.__text_signature__ == "(descriptor, widths, default_width=0.0)"
    assert PDFCIDFont.__text_signature__ == "(rsrcmgr, spec, strict=False)"
    assert PDFCIDFont.get_cmap_from_spec.__text_signature__ == "($self, spec, strict=False)"
    assert PDFFont.char_width.__text_signature__ == "($self, cid)"
    assert EncodingDB.get_encoding.__text_signature__ == "($cls, name, diff=None)"
    assert get_widths.__text_signature__ == "(seq)"
    assert glyphname2unicode.__text_signature__ == "()"
    assert EncodingDB.__doc__ is None


# ---- PDFFont ----

def test_pdffont_widths_entries():
    f = PDFFont({"ignored": 1}, {1: 500, "2": 600, "+3": 700, "-4": 800, "x": 900, 5: None, 6: "wide",
                                 -1: 100, 2**32: 100, 7.5: 100, " 7": 100, "4294967296": 100,
                                 "4294967295": 1000}, 250)
    assert [f.char_width(c) for c in (1, 2, 3, 4, 5, 6, 7, 9)] == [
        500 * 0.001, 600 * 0.001, 700 * 0.001, 0.25, 0.25, 0.25, 0.25, 0.25]
    assert f.char_width(4294967295) == 1.0
    assert f.to_unichr(42) == "42" and f.to_unichr(0) == "0"


def test_pdffont_later_entry_wins_and_defaults():
    f = PDFFont(None, {"5": 100, 5: 300})
    assert f.char_width(5) == pytest.approx(0.3) and f.char_width(6) == 0.0


def test_pdffont_errors():
    with pytest.raises(TypeError) as info:
        PDFFont(None, [(1, 2)])
    assert str(info.value) == "widths must be a dict"
    with pytest.raises(TypeError) as info:
        PDFFont(None, {}, "wide")
    assert str(info.value).startswith("argument 'default_width': ")
    f = PDFFont(None, {})
    with pytest.raises(OverflowError):
        f.char_width(-1)
    with pytest.raises(OverflowError):
        f.char_width(2**32)
    with pytest.raises(TypeError) as info:
        f.to_unichr("1")
    assert str(info.value).startswith("argument 'cid': ")


def test_pdffont_subclasses():
    class Mine(PDFFont):
        def extra(self):
            return self.char_width(1) * 2

    m = Mine(None, {1: 500}, default_width=100)
    assert type(m) is Mine and m.extra() == 1.0
    for cls in (PDFCIDFont, EncodingDB):
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
    with pytest.raises(TypeError):
        EncodingDB()


def test_pdffont_widths_dict_changed_while_read():
    class Sneaky:
        def __init__(self, d):
            self.d = d

        def __float__(self):
            self.d.clear()
            return 2.0

    widths = {}
    widths[1] = Sneaky(widths)
    widths[2] = 300
    f = PDFFont(None, widths)
    assert f.char_width(1) == 0.002 and f.char_width(2) == 0.3


# ---- PDFCIDFont ----

@pytest.mark.parametrize("encoding, cls, vertical_name", [
    (LIT("Identity-H"), IdentityCMap, False),
    (LIT("OneByteIdentityV"), IdentityCMapByte, True),
    (LIT("UniJIS-UCS2-H"), CMap, False),
    (None, CMap, False),
])
def test_cidfont_cmap(encoding, cls, vertical_name):
    font_dict = {"Subtype": LIT("Type0"), "BaseFont": LIT("Foo")}
    if encoding is not None:
        font_dict["Encoding"] = encoding
    f = PDFCIDFont(None, font_dict)
    a, b = f.cmap, f.cmap
    assert type(a) is cls and a is not b
    c = f.get_cmap_from_spec(12345)
    assert type(c) is cls and c is not a
    if cls is CMap:
        assert a.code2cid == c.code2cid and a.attrs == c.attrs
    else:
        assert a.decode(b"\x01\x02\x03\x04") == c.decode(b"\x01\x02\x03\x04")


def test_cidfont_widths_and_text():
    font_dict = {"Subtype": "Type0", "BaseFont": "Foo", "Encoding": "Identity-H",
            "DW": 700, "W": [1, [100, 200], 10, 12, 500],
            "CIDSystemInfo": {"Registry": b"Adobe", "Ordering": b"Identity", "Supplement": 0}}
    f = PDFCIDFont("any resource manager", font_dict, strict=False)
    assert f.char_width(1) == pytest.approx(0.1) and f.char_width(2) == pytest.approx(0.2)
    assert f.char_width(11) == pytest.approx(0.5) and f.char_width(99) == pytest.approx(0.7)


def test_cidfont_errors():
    with pytest.raises(TypeError) as info:
        PDFCIDFont(None, [("a", 1)])
    assert str(info.value) == "spec must be a dict"
    with pytest.raises(TypeError):
        PDFCIDFont(None, {1: 2})
    with pytest.raises(TypeError) as info:
        PDFCIDFont(None, {"W": {1, 2}})
    assert str(info.value) == "unsupported PDF object type"
    with pytest.raises(TypeError) as info:
        PDFCIDFont(None, {}, strict=1)
    assert str(info.value).startswith("argument 'strict': ")
    f = PDFCIDFont(None, {})
    with pytest.raises(TypeError):
        f.get_cmap_from_spec(None, strict="yes")


def test_cidfont_to_unichr_without_tounicode():
    f = PDFCIDFont(None, {"Subtype": "Type1", "BaseFont": "Helvetica"})
    assert f.to_unichr(65) == "A"
    assert f.to_unichr(70000) is None


# ---- EncodingDB ----

def test_get_encoding_plain_and_differences():
    win = EncodingDB.get_encoding("WinAnsiEncoding")
    assert win[65] == "A" and win[0x80] == "\u20ac"
    assert EncodingDB.get_encoding("WinAnsiEncoding", [65, "B"])[65] == "A"
    assert EncodingDB.get_encoding("WinAnsiEncoding", [65, LIT("B")])[65] == "B"
    assert EncodingDB.get_encoding("StandardEncoding", 7) == EncodingDB.get_encoding("StandardEncoding")
    assert EncodingDB.get_encoding("Nonsense") == EncodingDB.get_encoding("StandardEncoding")

    class Named:
        name = b"C"

    d = EncodingDB.get_encoding("StandardEncoding", (65, KWD(b"B"), Named(), None, 1.5, 300, LIT("E")))
    assert (d[65], d[66], d[67]) == ("B", "C", "E")
    assert EncodingDB.get_encoding("StandardEncoding", [LIT("B")]) == EncodingDB.get_encoding("StandardEncoding")


def test_get_encoding_reads_sequences_by_index():
    class Seq(collections.abc.Sequence):
        def __len__(self):
            return 2

        def __getitem__(self, i):
            if i == 1:
                raise RuntimeError("boom")
            return 65

    with pytest.raises(RuntimeError):
        EncodingDB.get_encoding("StandardEncoding", Seq())


# ---- module functions ----

def test_name2unicode():
    assert name2unicode("Aacute") == "\u00c1" and name2unicode("uni0041") == "A"
    with pytest.raises(KeyError) as info:
        name2unicode("no-such-glyph")
    assert info.value.args == ('Could not convert unicode name "no-such-glyph" to character',)


def test_glyphname2unicode():
    g = glyphname2unicode()
    assert g["A"] == "A" and g["Aacute"] == "\u00c1" and all(len(v) == 1 for v in g.values())
    assert g is not glyphname2unicode()


def test_latin_encoding():
    rows = latin_encoding()
    assert len(rows) == 230
    assert rows[:3] == [("A", 65, 65, 65, 65), ("AE", 225, 174, 198, 198), ("Aacute", None, 231, 193, 193)]
    assert rows[-1] == ("zero", 48, 48, 48, 48)
    assert [sum(r[i] is not None for r in rows) for i in range(1, 5)] == [149, 208, 217, 229]
    assert [r[0].encode() for r in rows] == sorted(r[0].encode() for r in rows)


def test_font_metrics():
    m = font_metrics()
    assert len(m) == 26 and {"Courier", "Symbol", "ZapfDingbats", "TimesNewRoman,BoldItalic"} <= set(m)
    desc, widths = m["Helvetica"]
    assert set(desc) == {"FontName", "Ascent", "Descent"} and desc["FontName"] == "Helvetica"
    assert isinstance(desc["Ascent"], float) and widths["A"] == 667 and type(widths["A"]) is int


@pytest.mark.parametrize("seq, expected", [
    ([1, [100, 200]], {1: 100.0, 2: 200.0}),
    ([10, 12, 500], {10: 500.0, 11: 500.0, 12: 500.0}),
    ([12, 10, 500], {}),
    ([1, 2, [300]], {2: 300.0}),
    ((1, [100, "x", 300.5]), {1: 100.0, 3: 300.5}),
    ([[100], 5, [7]], {5: 7.0}),
    ([], {}),
])
def test_get_widths(seq, expected):
    assert get_widths(seq) == expected


def test_get_widths_resolves_references_at_the_top_only():
    class Ref:
        def __init__(self, value):
            self.value = value

        def resolve(self):
            return self.value

    assert get_widths([1, Ref([100])]) == {1: 100.0}
    with pytest.raises(TypeError) as info:
        get_widths([1, [Ref(100)]])
    assert str(info.value) == "unsupported PDF object type"


def test_get_widths_errors():
    with pytest.raises(TypeError) as info:
        get_widths(5)
    assert str(info.value) == "get_widths expects a sequence"
    with pytest.raises(TypeError) as info:
        get_widths([{1, 2}])
    assert str(info.value) == "unsupported PDF object type"


def test_get_widths_huge_ranges_hit_the_caps():
    # One range over 2^32 codes, and many ranges: both end at the core's caps.
    one = get_widths([0, 2**32 - 1, 5])
    assert len(one) == 65536 and one[65535] == 5.0
    many = get_widths([x for i in range(64) for x in (i << 16, (i << 16) + 0xFFFF, 1)])
    assert len(many) == 1 << 18
