#!/usr/bin/env python3
"""Generate core/src/font/latin_encoding_data.cpp: the Latin character set
and its four encodings (StandardEncoding, MacRomanEncoding, WinAnsiEncoding,
PDFDocEncoding) as tabulated in ISO 32000-1, Annex D.2, plus the row
"nbspace" (MacRoman 202, WinAnsi 160) that the standard gives only in a note.

Sources (`pip install fonttools`):
- StandardEncoding: fontTools.encodings.StandardEncoding.
- MacRomanEncoding: fontTools.encodings.MacRoman, codes 32..255, without the
  fifteen Mac symbol glyphs that are not in the Latin character set.
- WinAnsiEncoding: Python's cp1252 codec; soft hyphen (173) has no row:
  the standard's note gives that code the hyphen as well as 45, which the
  second table (codes an encoding gives a glyph besides its row's) holds.
  Another note there gives the bullet (149) to every code above 32 that the
  encoding leaves unused (127, 129, 141, 143, 144, 157); so does that table.
- PDFDocEncoding: Latin-1 with the PDF-specific codes 24..31 and 128..160,
  given below; 127, 159 and 173 are undefined.
Glyph names for code points come from the first two encodings, then from
fontTools' AGL list. The result is checked against the known column counts.

Usage: python3 tools/gen_latin_encoding.py > core/src/font/latin_encoding_data.cpp
"""
import sys

from fontTools import agl
from font_sources import glyph_list
from fontTools.encodings.MacRoman import MacRoman
from fontTools.encodings.StandardEncoding import StandardEncoding

MAC_NOT_LATIN = {
    "notequal", "infinity", "lessequal", "greaterequal", "partialdiff",
    "summation", "product", "pi", "integral", "Omega", "radical",
    "approxequal", "Delta", "lozenge", "apple",
}

PDFDOC_SPECIAL = {
    0x18: "breve", 0x19: "caron", 0x1A: "circumflex", 0x1B: "dotaccent",
    0x1C: "hungarumlaut", 0x1D: "ogonek", 0x1E: "ring", 0x1F: "tilde",
    0x80: "bullet", 0x81: "dagger", 0x82: "daggerdbl", 0x83: "ellipsis",
    0x84: "emdash", 0x85: "endash", 0x86: "florin", 0x87: "fraction",
    0x88: "guilsinglleft", 0x89: "guilsinglright", 0x8A: "minus",
    0x8B: "perthousand", 0x8C: "quotedblbase", 0x8D: "quotedblleft",
    0x8E: "quotedblright", 0x8F: "quoteleft", 0x90: "quoteright",
    0x91: "quotesinglbase", 0x92: "trademark", 0x93: "fi", 0x94: "fl",
    0x95: "Lslash", 0x96: "OE", 0x97: "Scaron", 0x98: "Ydieresis",
    0x99: "Zcaron", 0x9A: "dotlessi", 0x9B: "lslash", 0x9C: "oe",
    0x9D: "scaron", 0x9E: "zcaron", 0xA0: "Euro",
}

EXPECTED = {"rows": 230, "std": 149, "mac": 208, "win": 217, "pdf": 229}

# (glyph name, column, code): a second code of a glyph in one encoding.
# Columns: 0 Standard, 1 MacRoman, 2 WinAnsi, 3 PDFDoc.
WIN_UNUSED = (0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D)
EXTRA_CODES = [("hyphen", 2, 0xAD)] + [("bullet", 2, code) for code in WIN_UNUSED]


def build():
    std = {c: n for c, n in enumerate(StandardEncoding) if n != ".notdef"}
    mac = {c: MacRoman[c] for c in range(32, 256)
           if MacRoman[c] not in MAC_NOT_LATIN and MacRoman[c] != "DEL"}

    glyphs = glyph_list()
    first_name = {}
    for n, uv in glyphs.items():
        first_name.setdefault(uv, n)
    uv_name = {}
    for n in list(std.values()) + list(mac.values()):
        uv = glyphs.get(n)
        if uv is not None:
            uv_name.setdefault(uv, n)

    def name_of(uv):
        if uv == 0x20:
            return "space"
        if uv == 0xA0:
            return "nbspace"
        return uv_name.get(uv) or agl.UV2AGL.get(uv) or first_name[uv]

    win = {}
    for c in range(32, 256):
        if c in (0x7F, 0xAD):
            continue
        try:
            ch = bytes([c]).decode("cp1252")
        except UnicodeDecodeError:
            continue
        win[c] = name_of(ord(ch))

    pdf = {}
    for c in range(0x18, 256):
        if c in (0x7F, 0x9F, 0xAD):
            continue
        if c in PDFDOC_SPECIAL:
            pdf[c] = PDFDOC_SPECIAL[c]
        elif c >= 0x20 and not (0x80 <= c < 0xA0):
            pdf[c] = name_of(c)

    rows = {}
    for col, enc in enumerate((std, mac, win, pdf)):
        for code, name in enc.items():
            row = rows.setdefault(name, [None] * 4)
            if row[col] is not None:
                sys.exit(f"{name} twice in column {col}")
            row[col] = code
    return rows


def check(rows):
    counts = [sum(1 for r in rows.values() if r[i] is not None) for i in range(4)]
    got = {"rows": len(rows), "std": counts[0], "mac": counts[1], "win": counts[2], "pdf": counts[3]}
    if got != EXPECTED:
        sys.exit(f"column counts {got} differ from {EXPECTED}")
    glyphs = glyph_list()
    for name in rows:
        if name not in glyphs:
            sys.exit(f"{name} is not in the glyph list")
    for name, col, code in EXTRA_CODES:
        if name not in rows or any(r[col] == code for r in rows.values()):
            sys.exit(f"extra code {code} of {name} clashes with the table")
    win = {r[2] for r in rows.values()} | {code for _, col, code in EXTRA_CODES if col == 2}
    if set(range(33, 256)) - win:
        sys.exit(f"WinAnsiEncoding leaves codes above 32 without a glyph: {sorted(set(range(33, 256)) - win)}")


def main():
    rows = build()
    check(rows)
    w = sys.stdout.write
    w("// Generated by tools/gen_latin_encoding.py. Do not edit.\n")
    w('#include "font/latin_encoding.h"\n\n')
    w("namespace vantrel::font {\n\n")
    w(f"const std::array<LatinRow, {len(rows)}> LATIN_ENCODING = {{{{\n")
    for name in sorted(rows, key=lambda n: n.encode()):
        vals = ", ".join("-1" if v is None else str(v) for v in rows[name])
        w(f'    {{"{name}", {vals}}},\n')
    w("}};\n\n")
    w(f"const std::array<LatinExtraCode, {len(EXTRA_CODES)}> LATIN_EXTRA_CODES = {{{{\n")
    for name, col, code in EXTRA_CODES:
        w(f'    {{"{name}", {col}, {code}}},\n')
    w("}};\n\n")
    w("}  // namespace vantrel::font\n")


if __name__ == "__main__":
    main()
