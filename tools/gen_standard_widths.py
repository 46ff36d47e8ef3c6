#!/usr/bin/env python3
"""Generate core/src/font/standard_widths_data.cpp: advance widths of the
14 standard PDF fonts.

Sources:
  * Adobe's own AFM files of the base fonts (1989-1990 editions, 228 Latin
    glyphs each) from the Debian package texlive-fonts-recommended,
    /usr/share/texlive/texmf-dist/fonts/afm/adobe/ (or $ADOBE_AFM_DIR when the
    package was only unpacked, e.g. `apt-get download` + `dpkg-deb -x`).
  * For glyphs those files lack (the Central European letters, some
    mathematical signs, Euro in Symbol): the AFM files of the Debian package
    fonts-urw-base35 (metric-compatible clones), /usr/share/fonts/type1/urw-base35/.
  * The Adobe Glyph List 2.0 as shipped in fontTools' agl module, read the
    way the glyph-name table of the library reads it (single code point
    lines only, a later line for the same name replaces an earlier one).

The Latin fonts carry 314 characters: printable ASCII, Latin-1 U+00A1..U+00FF
without the soft hyphen, and the 125 further glyphs of the standard Latin set
listed in EXTRA_LATIN. Symbol is keyed by the Unicode value of each glyph
name; ZapfDingbats by the number N of each glyph aN.

Usage: python3 tools/gen_standard_widths.py [output.cpp]
"""
import os
import re
import sys

from fontTools import agl

AFM_DIR = "/usr/share/fonts/type1/urw-base35"
ADOBE_DIR = os.environ.get("ADOBE_AFM_DIR", "/usr/share/texlive/texmf-dist/fonts/afm/adobe")

# table key, URW file, Adobe file
LATIN_FONTS = [
    ("Courier", "NimbusMonoPS-Regular", "courier/pcrr8a"),
    ("Helvetica", "NimbusSans-Regular", "helvetic/phvr8a"),
    ("HelveticaBold", "NimbusSans-Bold", "helvetic/phvb8a"),
    ("TimesRoman", "NimbusRoman-Regular", "times/ptmr8a"),
    ("TimesBold", "NimbusRoman-Bold", "times/ptmb8a"),
    ("TimesItalic", "NimbusRoman-Italic", "times/ptmri8a"),
    ("TimesBoldItalic", "NimbusRoman-BoldItalic", "times/ptmbi8a"),
]

EXTRA_LATIN = """
Amacron amacron Abreve abreve Aogonek aogonek Cacute cacute Ccaron ccaron
Dcaron dcaron Dcroat dcroat Emacron emacron Edotaccent edotaccent Eogonek
eogonek Ecaron ecaron Gbreve gbreve Gcommaaccent gcommaaccent Imacron imacron
Iogonek iogonek Idotaccent dotlessi Kcommaaccent kcommaaccent Lacute lacute
Lcommaaccent lcommaaccent Lcaron lcaron Lslash lslash Nacute nacute
Ncommaaccent ncommaaccent Ncaron ncaron Omacron omacron Ohungarumlaut
ohungarumlaut OE oe Racute racute Rcommaaccent rcommaaccent Rcaron rcaron
Sacute sacute Scedilla scedilla Scaron scaron Tcommaaccent tcommaaccent Tcaron
tcaron Umacron umacron Uring uring Uhungarumlaut uhungarumlaut Uogonek uogonek
Ydieresis Zacute zacute Zdotaccent zdotaccent Zcaron zcaron
florin Scommaaccent scommaaccent
circumflex caron breve dotaccent ring ogonek tilde hungarumlaut
endash emdash quoteleft quoteright quotesinglbase quotedblleft quotedblright
quotedblbase guilsinglleft guilsinglright
dagger daggerdbl bullet ellipsis perthousand fraction trademark
minus Delta greaterequal lessequal notequal partialdiff radical summation
lozenge commaaccent fi fl
""".split()


# The URW files have no spacing comma accent (U+F6C3); its width is the one
# published in Adobe's metrics of the standard fonts.
MISSING_IN_URW = {
    "commaaccent": {
        "NimbusMonoPS-Regular": 600,
        "NimbusSans-Regular": 250,
        "NimbusSans-Bold": 250,
        "NimbusRoman-Regular": 250,
        "NimbusRoman-Bold": 250,
        "NimbusRoman-Italic": 250,
        "NimbusRoman-BoldItalic": 250,
    },
}


def glyph_list():
    table = {}
    for line in agl._aglText.splitlines():
        if not line or line.startswith("#") or ";" not in line:
            continue
        name, value = line.split(";", 1)
        value = value.strip()
        if not re.fullmatch(r"\+?[0-9A-Fa-f]+", value):
            continue
        cp = int(value, 16)
        if cp > 0x10FFFF or 0xD800 <= cp <= 0xDFFF:
            continue
        table[name] = cp
    return table


def read_afm(stem, adobe=None):
    """Widths by glyph name: the Adobe file's where it has the glyph, else
    the URW file's."""
    widths = read_afm_file(os.path.join(AFM_DIR, stem + ".afm"))
    if adobe:
        widths.update(read_afm_file(os.path.join(ADOBE_DIR, adobe + ".afm")))
    return widths


def read_afm_file(path):
    widths = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            if not line.startswith("C "):
                continue
            fields = dict(
                part.strip().split(" ", 1) for part in line.split(";") if part.strip()
            )
            name = fields["N"].strip()
            widths[name] = int(round(float(fields["WX"])))
    return widths


def latin_widths(gl, afm, stem):
    """Width of each of the 314 characters, found through the glyph names of
    the AFM file; several names of one character must agree."""
    wanted = set(range(0x20, 0x7F)) | {cp for cp in range(0xA1, 0x100) if cp != 0xAD}
    rows = {}
    for name, w in afm.items():
        cp = gl.get(name)
        if cp in wanted:
            if cp in rows and rows[cp] != w:
                sys.exit(f"{stem}: U+{cp:04X} has two widths")
            rows[cp] = w
    for name in EXTRA_LATIN:
        if name not in afm and name in MISSING_IN_URW:
            rows[gl[name]] = MISSING_IN_URW[name][stem]
            continue
        if name not in afm:
            sys.exit(f"{stem}: glyph {name} missing")
        rows[gl[name]] = afm[name]
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "core", "src", "font", "standard_widths_data.cpp")
    gl = glyph_list()
    tables = {}
    for key, stem, adobe in LATIN_FONTS:
        rows = latin_widths(gl, read_afm(stem, adobe), stem)
        if len(rows) != 314:
            sys.exit(f"{stem}: {len(rows)} characters, want 314")
        tables[key] = rows
    assert all(w == 600 for w in tables["Courier"].values())

    sym = {}
    for name, w in read_afm("StandardSymbolsPS", "symbol/psyr").items():
        if name == ".notdef":
            continue
        cp = gl[name]
        assert cp not in sym, name
        sym[cp] = w
    assert len(sym) == 190, len(sym)
    tables["Symbol"] = sym

    zapf = {}
    for name, w in read_afm("D050000L", "zapfding/pzdr").items():
        m = re.fullmatch(r"a(\d+)", name)
        if m:
            zapf[int(m.group(1))] = w
    assert len(zapf) == 201 and set(zapf) == set(range(1, 207)) - {80, 113, 114, 115, 116}
    tables["ZapfDingbats"] = zapf

    checks = [("Helvetica", 0x20, 278), ("Helvetica", 0x41, 667), ("Helvetica", 0x27, 191),
              ("HelveticaBold", 0x41, 722), ("TimesRoman", 0x20, 250),
              ("TimesRoman", 0x41, 722), ("TimesRoman", 0x27, 180),
              ("TimesItalic", 0x41, 611), ("Symbol", 0x20, 250), ("Symbol", 0xF8FF, 790),
              ("ZapfDingbats", 1, 974), ("ZapfDingbats", 2, 961), ("ZapfDingbats", 3, 980),
              ("ZapfDingbats", 4, 719), ("ZapfDingbats", 5, 789), ("ZapfDingbats", 6, 494)]
    for key, cp, w in checks:
        got = tables[key].get(cp)
        if got != w:
            sys.exit(f"check failed: {key} U+{cp:04X} = {got}, want {w}")

    lines = [
        "// Generated by tools/gen_standard_widths.py from the AFM files of the",
        "// Debian packages texlive-fonts-recommended and fonts-urw-base35; do not edit.",
        '#include "font/standard_widths_data.h"',
        "",
        "namespace vantrel::font::standard_widths {",
        "",
    ]
    order = [k for k, _, _ in LATIN_FONTS] + ["Symbol", "ZapfDingbats"]
    for key in order:
        rows = sorted(tables[key].items())
        lines.append(f"static constexpr WidthEntry k{key}[] = {{")
        cur = []
        for cp, w in rows:
            cur.append(f"{{0x{cp:X},{w}}}")
            if len(cur) == 8:
                lines.append("    " + ",".join(cur) + ",")
                cur = []
        if cur:
            lines.append("    " + ",".join(cur) + ",")
        lines.append("};")
        lines.append("")
    for key in order:
        lines.append(f"std::span<const WidthEntry> {key[0].lower() + key[1:]}() noexcept {{ return k{key}; }}")
    lines.append("")
    lines.append("}  // namespace vantrel::font::standard_widths")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
