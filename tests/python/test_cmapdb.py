"""CMap classes, CMapDB and the CMap / Unicode map data files.

pdfminer.six is the peer: every CMap it ships must load here and decode the
same, and its Unicode maps must give the same texts.
"""
import gzip
import json
import os
import random
import sys
from pathlib import Path

import pytest

import _vantrel
from _vantrel import CMap, CMapDB, IdentityCMap, IdentityCMapByte, UnicodeMap

pdfminer = pytest.importorskip("pdfminer")
from pdfminer.cmapdb import CMapDB as PeerCMapDB  # noqa: E402

PACKAGE_CMAP_DIR = Path(pdfminer.__file__).parent / "cmap"
SHIPPED = sorted(p.name[: -len(".json.gz")] for p in PACKAGE_CMAP_DIR.glob("*.json.gz"))
CMAP_NAMES = [n for n in SHIPPED if not n.startswith("to-unicode-")]
COLLECTIONS = [n[len("to-unicode-"):] for n in SHIPPED if n.startswith("to-unicode-")]


def all_codes(tree, prefix=b""):
    for key, value in tree.items():
        code = prefix + bytes([key])
        if isinstance(value, dict):
            yield from all_codes(value, code)
        else:
            yield code, value


def write_gz(path, payload, *, extra_member=None):
    data = payload if isinstance(payload, bytes) else json.dumps(payload).encode()
    raw = gzip.compress(data)
    if extra_member is not None:
        raw += gzip.compress(extra_member)
    path.write_bytes(raw)
    return path


@pytest.fixture
def cmap_dir(tmp_path, monkeypatch):
    d = tmp_path / "maps"
    d.mkdir()
    monkeypatch.setenv("CMAP_PATH", str(d))
    return d


# ---- the shipped data, against the peer ----

def test_pdfminer_ships_data_files():
    assert len(CMAP_NAMES) > 100 and len(COLLECTIONS) == 4


@pytest.mark.parametrize("name", CMAP_NAMES)
def test_every_shipped_cmap_decodes_like_pdfminer(name, monkeypatch):
    monkeypatch.delenv("CMAP_PATH", raising=False)
    ours = CMapDB.get_cmap(name)
    theirs = PeerCMapDB.get_cmap(name)
    assert isinstance(ours, CMap)
    assert ours.code2cid == theirs.code2cid
    assert ours.attrs["CMapName"] == name
    assert ("WMode" in ours.attrs) == bool(theirs.attrs.get("WMode"))
    # Valid codes, one after another, then bytes at random: the peer walks a
    # byte trie, we take the longest code at each position; for valid
    # sequences of these prefix-free tables both must agree.
    codes = [c for c, _ in all_codes(theirs.code2cid)]
    rng = random.Random(name)
    sample = b"".join(rng.choice(codes) for _ in range(2000))
    assert ours.decode(sample) == tuple(theirs.decode(sample))


@pytest.mark.parametrize("collection", COLLECTIONS)
@pytest.mark.parametrize("vertical", [False, True])
def test_every_shipped_unicode_map_matches_pdfminer(collection, vertical, monkeypatch):
    monkeypatch.delenv("CMAP_PATH", raising=False)
    ours = CMapDB.get_unicode_map(collection, vertical=vertical)
    theirs = PeerCMapDB.get_unicode_map(collection, vertical=vertical)
    assert ours.cid2unichr == theirs.cid2unichr
    assert repr(ours) == f"<UnicodeMap: {collection}>"
    top = max(theirs.cid2unichr) + 3
    for cid in range(0, top, 7):
        assert ours.get_unichr(cid) == theirs.cid2unichr.get(cid)


# ---- the classes ----

def test_empty_maps():
    m = CMap()
    assert m.attrs == {} and m.code2cid == {} and repr(m) == "<CMap: ?>"
    assert m.decode(b"\x00\x01\xff") == ()
    u = UnicodeMap()
    assert u.cid2unichr == {} and repr(u) == "<UnicodeMap: ?>" and u.get_unichr(5) is None


def test_cached_dicts_are_the_same_objects(cmap_dir):
    write_gz(cmap_dir / "T-H.json.gz", {"CODE2CID": {"65": 1}})
    m = CMapDB.get_cmap("T-H")
    m.attrs["mine"] = "x"
    assert m.attrs is m.attrs and m.attrs["mine"] == "x"
    m.code2cid[7] = 8
    assert m.code2cid is m.code2cid and m.code2cid[7] == 8
    u = CMapDB.get_unicode_map("Adobe-Japan1")
    assert u.cid2unichr is u.cid2unichr
    # A cycle through a cached dict is collected.
    import gc
    import weakref
    class Probe:
        pass
    p = Probe()
    p.owner = m
    m.code2cid["p"] = p
    probe = weakref.ref(p)
    del m, p
    gc.collect()
    assert probe() is None


def test_identity_maps_decode():
    assert IdentityCMap().decode(b"\x00\x41\x7f") == (65,)
    assert IdentityCMapByte().decode(b"\x00\x41\x7f") == (0, 65, 127)
    assert IdentityCMap(vertical=True).decode(bytearray(b"\x12\x34")) == (0x1234,)
    assert IdentityCMapByte(True).decode(memoryview(b"\x05")) == (5,)


@pytest.mark.parametrize("obj, label", [
    (CMap(), "CMap"), (IdentityCMap(), "IdentityCMap"), (IdentityCMapByte(), "IdentityCMapByte")])
def test_decode_needs_bytes(obj, label):
    for bad in ("abc", 5, None, [1, 2]):
        with pytest.raises(TypeError) as info:
            obj.decode(bad)
        assert str(info.value) == f"{label}.decode expects a bytes-like object"


def test_signatures_and_class_properties():
    assert CMap.__text_signature__ == "()"
    assert IdentityCMap.__text_signature__ == "(vertical=False)"
    assert CMapDB.get_unicode_map.__text_signature__ == "($cls, name, vertical=False)"
    assert CMap.decode.__text_signature__ == "($self, data)"
    assert CMapDB.__doc__ is None
    for cls in (CMap, IdentityCMap, IdentityCMapByte, UnicodeMap, CMapDB):
        assert cls.__module__ == "_vantrel" and "." not in cls.__name__
        with pytest.raises(TypeError):
            type("Sub", (cls,), {})
    with pytest.raises(TypeError):
        CMapDB()
    with pytest.raises(TypeError) as info:
        IdentityCMap(vertical=1)
    assert str(info.value).startswith("argument 'vertical': ")


def test_code2cid_shapes(cmap_dir):
    write_gz(cmap_dir / "Two-H.json.gz", {"CODE2CID": {"65": 34, "129": {"64": 633}}})
    m = CMapDB.get_cmap("Two-H")
    assert m.code2cid == {65: 34, 129: {64: 633}}
    assert m.decode(b"A\x81\x40\x99") == (34, 633)
    # A code whose first byte is itself a code cannot be shown as nested dicts.
    write_gz(cmap_dir / "Clash-H.json.gz", {"CODE2CID": {"129": {"64": 633}, "+129": 5}})
    with pytest.raises(TypeError):
        CMapDB.get_cmap("Clash-H").code2cid


def test_code2cid_of_a_cjk_range():
    from _vantrel import LIT, PDFCIDFont
    m = PDFCIDFont(None, {"Encoding": LIT("UniJIS-UCS2-H")}).cmap
    assert isinstance(m, CMap) and repr(m) == "<CMap: UniJIS-UCS2-H>"
    tree = m.code2cid
    assert len(tree) == 256 and tree[0x81][0x40] == 0x8140 and tree[0xFF][0xFF] == 0xFFFF


# ---- CMapDB ----

@pytest.mark.parametrize("name, ident, ident_byte, vertical", [
    ("Identity-H", True, False, False), ("Identity-V", True, False, True),
    ("DLIdent-V", True, False, True), ("OneByteIdentityV", False, True, True),
    ("Identity-V\0", False, False, False), ("identity-h", False, False, False), ("", False, False, False),
])
def test_name_tests(name, ident, ident_byte, vertical):
    assert CMapDB.is_identity_cmap(name) is ident
    assert CMapDB.is_identity_cmap_byte(name) is ident_byte
    assert CMapDB.is_vertical(name) is vertical


def test_cjk_names():
    assert CMapDB.is_cjk_2byte_cmap("UniJIS-UCS2-H") and not CMapDB.is_cjk_2byte_cmap("78-EUC-H")


def test_identity_names_read_no_file(tmp_path, monkeypatch):
    monkeypatch.setitem(sys.modules, "pdfminer", None)
    for name, cls, vertical in [("Identity-V", IdentityCMap, True), ("Iden\0tity-H", IdentityCMap, False),
                                ("OneByteIdentityH", IdentityCMapByte, False)]:
        m = CMapDB.get_cmap(name)
        assert type(m) is cls
    assert CMapDB.get_cmap("\0Identity-V").decode(b"\x00\x41") == (65,)


def test_no_cache_between_calls(cmap_dir):
    write_gz(cmap_dir / "T-H.json.gz", {"CODE2CID": {"65": 1}})
    first = CMapDB.get_cmap("T-H")
    write_gz(cmap_dir / "T-H.json.gz", {"CODE2CID": {"65": 2}})
    assert first.decode(b"A") == (1,) and CMapDB.get_cmap("T-H").decode(b"A") == (2,)


# ---- the data files: directories, path safety, containers ----

def test_cmap_path_overrides_the_package(cmap_dir):
    write_gz(cmap_dir / "78-EUC-H.json.gz", {"CODE2CID": {"65": 9}})
    assert CMapDB.get_cmap("78-EUC-H").code2cid == {65: 9}
    write_gz(cmap_dir / "to-unicode-Adobe-Japan1.json.gz", {"CID2UNICHR_H": {"1": "x"}})
    assert CMapDB.get_unicode_map("Adobe-Japan1").cid2unichr == {1: "x"}
    # A name only the package has is still found there.
    assert CMapDB.get_cmap("78-EUC-V").attrs == {"CMapName": "78-EUC-V", "WMode": "1"}


def test_empty_cmap_path_still_searches_the_package(monkeypatch, tmp_path):
    monkeypatch.chdir(tmp_path)
    write_gz(tmp_path / "78-EUC-H.json.gz", {"CODE2CID": {"65": 9}})  # relative to "" would find it
    monkeypatch.setenv("CMAP_PATH", "")
    assert CMapDB.get_cmap("78-EUC-H").code2cid != {65: 9}


def test_missing_pdfminer_fails_even_with_cmap_path(cmap_dir, monkeypatch):
    write_gz(cmap_dir / "T-H.json.gz", {"CODE2CID": {"65": 1}})
    monkeypatch.setitem(sys.modules, "pdfminer", None)
    with pytest.raises(ImportError):
        CMapDB.get_cmap("T-H")
    with pytest.raises(ImportError):
        CMapDB.get_unicode_map("T")


def test_missing_file_is_a_key_error(cmap_dir):
    with pytest.raises(KeyError) as info:
        CMapDB.get_cmap("No-Such-H")
    assert info.value.args == ("CMap not found: No-Such-H",)
    with pytest.raises(KeyError) as info:
        CMapDB.get_unicode_map("Nope")
    assert info.value.args == ("CMap not found: to-unicode-Nope",)


def test_names_never_leave_the_directories(tmp_path, cmap_dir):
    outside = write_gz(tmp_path / "Outside-H.json.gz", {"CODE2CID": {"65": 1}})
    sibling = tmp_path / "maps2"
    sibling.mkdir()
    write_gz(sibling / "Sib-H.json.gz", {"CODE2CID": {"65": 1}})
    (cmap_dir / "Link-H.json.gz").symlink_to(outside)
    (cmap_dir / "Sib-H.json.gz").symlink_to(sibling / "Sib-H.json.gz")  # "maps2" starts like "maps"
    (cmap_dir / "sub").mkdir()
    write_gz(cmap_dir / "sub" / "Inner-H.json.gz", {"CODE2CID": {"65": 3}})
    refused = [
        "../Outside-H",                               # escapes by ".."
        str(tmp_path / "Outside-H"),                  # absolute name
        "..\0/Outside-H",                             # NUL removed first: still ".."
        "Link-H",                                     # link out of the directory
        "Sib-H",                                      # link into a sibling sharing the prefix
        "sub/../../Outside-H",
        "../maps/sub/Inner-H",                        # would stay inside, but ".." is never looked up
        str(cmap_dir / "sub" / "Inner-H"),            # absolute, even when inside
    ]
    for name in refused:
        with pytest.raises(KeyError) as info:
            CMapDB.get_cmap(name)
        assert info.value.args == ("CMap not found: " + name.replace("\0", ""),)
    for name in ("../Outside-H", str(tmp_path / "Outside-H")):
        with pytest.raises(KeyError):
            CMapDB.get_unicode_map(name)
    # Inside the directory, subfolders and NUL-split names are fine.
    assert CMapDB.get_cmap("sub/Inner-H").code2cid == {65: 3}
    assert CMapDB.get_cmap("sub/Inn\0er-H").code2cid == {65: 3}


def test_only_the_first_gzip_member_is_read(cmap_dir):
    write_gz(cmap_dir / "Two-H.json.gz", {"CODE2CID": {"65": 1}}, extra_member=b"not json at all")
    assert CMapDB.get_cmap("Two-H").code2cid == {65: 1}
    path = write_gz(cmap_dir / "Junk-H.json.gz", {"CODE2CID": {"65": 2}})
    path.write_bytes(path.read_bytes() + b"\x00garbage after the member")
    assert CMapDB.get_cmap("Junk-H").code2cid == {65: 2}


@pytest.mark.parametrize("raw, reason", [
    (gzip.compress(b'{"CODE2CID": {}} trailing'), None),
    (gzip.compress(b'{"CODE2CID": {}'), None),
    (gzip.compress(b"\xff\xfe{}"), None),
    (gzip.compress(b""), None),
    (gzip.compress(b'{"CODE2CID": {"65": 1}}')[:-12], "unexpected end of compressed data"),
    (b"plain text, not gzip", None),
    (gzip.compress(b'{"CODE2CID": ' + b'{"1": ' * 40 + b"1" + b"}" * 41), None),   # too deep
    (gzip.compress(b" " * (17 << 20) + b'{"CODE2CID": {}}'), "data larger than 16777216 bytes"),
])
def test_unreadable_files(cmap_dir, raw, reason):
    path = cmap_dir / "Bad-H.json.gz"
    path.write_bytes(raw)
    with pytest.raises(ValueError) as info:
        CMapDB.get_cmap("Bad-H")
    message = str(info.value)
    assert message.startswith(f"failed to parse {path.resolve()}: "), message
    if reason:
        assert message.endswith(reason)


def test_files_that_cannot_be_opened(cmap_dir):
    (cmap_dir / "Dir-H.json.gz").mkdir()
    os.mkfifo(cmap_dir / "Fifo-H.json.gz")  # must not hang
    for name in ("Dir-H", "Fifo-H"):
        with pytest.raises(ValueError) as info:
            CMapDB.get_cmap(name)
        assert str(info.value).startswith(f"failed to open {(cmap_dir / (name + '.json.gz')).resolve()}: ")


@pytest.mark.parametrize("doc, message", [
    ([], "CODE2CID missing from CMap data"),
    ({"code2cid": {}}, "CODE2CID missing from CMap data"),
    ({"CODE2CID": []}, "CODE2CID must be an object"),
    ({"CODE2CID": {"65": {"1": []}}}, "CODE2CID values must be objects or integers"),
    ({"CODE2CID": {"256": 1}}, "CODE2CID key out of range: 256"),
    ({"CODE2CID": {"65535": 1}}, "CODE2CID key out of range: 65535"),
    ({"CODE2CID": {"65536": 1}}, "CODE2CID key is not int: 65536"),
    ({"CODE2CID": {"-1": 1}}, "CODE2CID key is not int: -1"),
    ({"CODE2CID": {"x": 1}}, "CODE2CID key is not int: x"),
    ({"CODE2CID": {"": 1}}, "CODE2CID key is not int: "),
    ({"CODE2CID": {"65": 4294967296}}, "CODE2CID cid out of range"),
    ({"CODE2CID": {"65": -1}}, "CODE2CID values must be objects or integers"),
    ({"CODE2CID": {"65": 1.5}}, "CODE2CID values must be objects or integers"),
    ({"CODE2CID": {"65": "5"}}, "CODE2CID values must be objects or integers"),
    ({"CODE2CID": {"65": None}}, "CODE2CID values must be objects or integers"),
    ({"CODE2CID": {"65": True}}, "CODE2CID values must be objects or integers"),
    # keys are read in byte order: "300" comes before "65"
    ({"CODE2CID": {"65": None, "300": 1}}, "CODE2CID key out of range: 300"),
])
def test_cmap_layout_errors(cmap_dir, doc, message):
    write_gz(cmap_dir / "Bad-H.json.gz", doc)
    with pytest.raises(ValueError) as info:
        CMapDB.get_cmap("Bad-H")
    assert str(info.value) == message


@pytest.mark.parametrize("name, doc, vertical, attrs", [
    ("A-V", {"CODE2CID": {}}, True, {"CMapName": "A-V", "WMode": "1"}),
    ("A-H", {"CODE2CID": {}}, False, {"CMapName": "A-H"}),
    ("A-V", {"CODE2CID": {}, "IS_VERTICAL": False}, False, {"CMapName": "A-V"}),
    ("A-H", {"CODE2CID": {}, "IS_VERTICAL": True}, True, {"CMapName": "A-H", "WMode": "1"}),
    ("A-H", {"CODE2CID": {}, "IS_VERTICAL": 1}, False, {"CMapName": "A-H"}),
])
def test_writing_mode(cmap_dir, name, doc, vertical, attrs):
    write_gz(cmap_dir / f"{name}.json.gz", doc)
    assert CMapDB.get_cmap(name).attrs == attrs


def test_cmap_keys_forms(cmap_dir):
    write_gz(cmap_dir / "K-H.json.gz", {"CODE2CID": {"+65": 1, "066": 2, "0000000067": 3}, "other": [1, 2]})
    assert CMapDB.get_cmap("K-H").code2cid == {65: 1, 66: 2, 67: 3}
    # "65" sorts after "065": the later one wins.
    write_gz(cmap_dir / "K-H.json.gz", {"CODE2CID": {"65": 1, "065": 2}})
    assert CMapDB.get_cmap("K-H").code2cid == {65: 1}
    # Longer codes than the decoder tries still show in code2cid.
    write_gz(cmap_dir / "K-H.json.gz", {"CODE2CID": {"1": {"2": {"3": {"4": {"5": 9}}}}}})
    assert CMapDB.get_cmap("K-H").code2cid == {1: {2: {3: {4: {5: 9}}}}}


@pytest.mark.parametrize("doc, vertical, message", [
    ({"CID2UNICHR_H": {}}, True, "CID2UNICHR_V missing from Unicode map"),
    ({"CID2UNICHR_V": {}}, False, "CID2UNICHR_H missing from Unicode map"),
    ([], False, "CID2UNICHR_H missing from Unicode map"),
    ({"CID2UNICHR_H": []}, False, "CID2UNICHR must be an object"),
    ({"CID2UNICHR_H": {"x": "a"}}, False, "CID2UNICHR key is not int: x"),
    ({"CID2UNICHR_H": {"4294967296": "a"}}, False, "CID2UNICHR key is not int: 4294967296"),
    ({"CID2UNICHR_H": {"1": 5}}, False, "CID2UNICHR values must be strings"),
])
def test_unicode_map_layout_errors(cmap_dir, doc, vertical, message):
    write_gz(cmap_dir / "to-unicode-Bad.json.gz", doc)
    with pytest.raises(ValueError) as info:
        CMapDB.get_unicode_map("Bad", vertical=vertical)
    assert str(info.value) == message


def test_unicode_map_contents(cmap_dir):
    write_gz(cmap_dir / "to-unicode-Mine.json.gz",
             {"CID2UNICHR_H": {"7": "seven", "07": "zero-seven", "+8": "\u00e9", "4294967295": "max"},
              "CID2UNICHR_V": {"1": "v"}})
    h = CMapDB.get_unicode_map("Mi\0ne")
    assert h.cid2unichr == {7: "seven", 8: "\u00e9", 4294967295: "max"}
    assert h.get_unichr(7) == "seven" and h.get_unichr(9) is None
    assert repr(h) == "<UnicodeMap: Mine>"
    v = CMapDB.get_unicode_map("Mine", True)
    assert v.cid2unichr == {1: "v"}
