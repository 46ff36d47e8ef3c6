#!/usr/bin/env python3
"""Build the small TrueType fonts under tests/fixtures/fonts/ that the cmap
reader tests use. Each font holds only a glyph order and a 'cmap' table.

Usage: python3 tools/gen_cmap_fixtures.py  (needs `pip install fonttools`)
"""
import os

from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "fonts")


def subtable(fmt, platform, encoding, mapping):
    st = CmapSubtable.newSubtable(fmt)
    st.platformID, st.platEncID, st.language = platform, encoding, 0
    st.cmap = dict(mapping)
    return st


def font(name, glyphs, subtables):
    tt = TTFont()
    tt.setGlyphOrder(glyphs)
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = subtables
    tt["cmap"] = cmap
    tt.save(os.path.join(OUT, name))


def main():
    os.makedirs(OUT, exist_ok=True)
    # Glyphs 36..61 are A..Z, so the one segment has idDelta -29.
    fill = [".notdef"] + [f"g{i}" for i in range(1, 36)]
    letters = [chr(c) for c in range(0x41, 0x5B)]
    font("cmap_win_format4.ttf", fill + letters,
         [subtable(4, 3, 1, {ord(c): c for c in letters})])

    # Only a Macintosh (1, 0) and a symbol (3, 0) subtable: nothing accepted.
    glyphs = [".notdef", "A", "B"]
    font("cmap_mac_symbol_only.ttf", glyphs,
         [subtable(0, 1, 0, {0x41: "A"}), subtable(4, 3, 0, {0xF041: "A"})])

    # (0, 3) maps A to glyph 1, the later (3, 1) maps it to glyph 2; both map
    # B, and the space and U+00A0 share glyph 3.
    glyphs = [".notdef", "A1", "A2", "space", "B"]
    font("cmap_unicode_then_win.ttf", glyphs, [
        subtable(4, 0, 3, {0x41: "A1", 0x42: "B", 0x20: "space", 0xA0: "space"}),
        subtable(4, 3, 1, {0x41: "A2", 0x42: "B"}),
    ])

    # Format 0 under the Unicode platform.
    glyphs = [".notdef", "a", "b"]
    font("cmap_unicode_format0.ttf", glyphs, [subtable(0, 0, 0, {0x61: "a", 0x62: "b"})])

    # Format 2 (mixed one- and two-byte codes) under the Unicode platform.
    glyphs = [".notdef", "one", "k1", "k2", "k3"]
    font("cmap_unicode_format2.ttf", glyphs, [
        subtable(2, 0, 3, {0x31: "one", 0x8140: "k1", 0x8141: "k2", 0x8240: "k3"}),
    ])

    # Only a (3, 10) subtable of format 12: not a format this reader reads.
    glyphs = [".notdef", "smile"]
    font("cmap_format12_only.ttf", glyphs, [subtable(12, 3, 10, {0x1F600: "smile"})])


if __name__ == "__main__":
    main()
