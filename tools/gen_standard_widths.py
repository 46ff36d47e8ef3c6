#!/usr/bin/env python3
"""Generate core/src/font/standard_widths_data.cpp: advance widths of the
14 standard PDF fonts.

Sources:
  * Adobe's published Core 14 AFM files (the 1997 editions, "StartFontMetrics
    4.1"), as the Debian package libpdfbox2-java ships them inside its jar,
    /usr/share/java/pdfbox2.jar, under org/apache/pdfbox/resources/afm/
    ($CORE14_AFM_JAR names another copy of that jar). Only those data files
    are read. Their licence (MustRead.html beside them) lets them be used,
    copied and distributed for any purpose.
  * The Adobe Glyph List 2.0 as shipped in fontTools' agl module, read the
    way the glyph-name table of the library reads it (single code point
    lines only, a later line for the same name replaces an earlier one).

Two tables for each font:
  * the character table, which the library hands out as its font metrics:
    the Latin fonts carry 314 characters (printable ASCII, Latin-1
    U+00A1..U+00FF without the soft hyphen, and the 125 further glyphs of the
    standard Latin set listed in EXTRA_LATIN); Symbol is keyed by the Unicode
    value of each glyph name; ZapfDingbats by the number N of each glyph aN.
  * the glyph table, which a font's encoding is looked up in: every glyph of
    the AFM file, keyed by the character its name stands for (through the
    glyph list; ZapfDingbats' names through its own list, as its built-in
    encoding reads them). It holds what the character table leaves out: the
    Euro of the Latin fonts and ZapfDingbats' space.

Usage: python3 tools/gen_standard_widths.py [output.cpp]
"""
import os
import re
import sys

from font_sources import array_rows, char_metrics, glyph_list, open_afm_jar, zapf_text

# table key, AFM file
LATIN_FONTS = [
    ("Courier", "Courier"),
    ("Helvetica", "Helvetica"),
    ("HelveticaBold", "Helvetica-Bold"),
    ("TimesRoman", "Times-Roman"),
    ("TimesBold", "Times-Bold"),
    ("TimesItalic", "Times-Italic"),
    ("TimesBoldItalic", "Times-BoldItalic"),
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


def read_afm(jar, font):
    """Widths by glyph name from the AFM file of `font`; a name given twice
    must not happen in the published files."""
    widths = {}
    for fields in char_metrics(jar, font):
        name = fields["N"].strip()
        if name in widths:
            sys.exit(f"{font}: glyph {name} twice")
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
        if name not in afm:
            sys.exit(f"{stem}: glyph {name} missing")
        rows[gl[name]] = afm[name]
    return rows


def glyph_widths(afm, stem, key_of):
    """Width of every glyph of the AFM file by the character its name stands
    for; two glyphs must not stand for one character."""
    rows = {}
    for name, w in afm.items():
        cp = key_of(name)
        if cp in rows:
            sys.exit(f"{stem}: U+{cp:04X} stands for two glyphs")
        rows[cp] = w
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "core", "src", "font", "standard_widths_data.cpp")
    gl = glyph_list()
    jar = open_afm_jar()
    tables = {}
    glyphs = {}
    for key, stem in LATIN_FONTS:
        afm = read_afm(jar, stem)
        glyphs[key] = glyph_widths(afm, stem, gl.__getitem__)
        if len(glyphs[key]) != 315:
            sys.exit(f"{stem}: {len(glyphs[key])} glyphs, want 315")
        rows = latin_widths(gl, afm, stem)
        if len(rows) != 314:
            sys.exit(f"{stem}: {len(rows)} characters, want 314")
        tables[key] = rows
    assert all(w == 600 for w in tables["Courier"].values())

    sym = {}
    sym_afm = read_afm(jar, "Symbol")
    sym_afm.pop(".notdef", None)
    glyphs["Symbol"] = glyph_widths(sym_afm, "Symbol", gl.__getitem__)
    for name, w in sym_afm.items():
        if name == ".notdef":
            continue
        cp = gl[name]
        assert cp not in sym, name
        sym[cp] = w
    assert len(sym) == 190, len(sym)
    tables["Symbol"] = sym

    zapf = {}
    zapf_afm = read_afm(jar, "ZapfDingbats")
    glyphs["ZapfDingbats"] = glyph_widths(zapf_afm, "ZapfDingbats", zapf_text)
    if len(glyphs["ZapfDingbats"]) != 202:
        sys.exit(f"ZapfDingbats: {len(glyphs['ZapfDingbats'])} glyphs, want 202")
    for name, w in zapf_afm.items():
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
              ("ZapfDingbats", 4, 719), ("ZapfDingbats", 5, 789), ("ZapfDingbats", 6, 494),
              # where metrics of look-alike fonts differ from the published ones
              ("Helvetica", 0x2211, 600), ("HelveticaBold", 0x2211, 600),
              ("TimesRoman", 0x2260, 549), ("TimesRoman", 0x2211, 600),
              ("TimesItalic", 0x13D, 611), ("TimesBold", 0x25CA, 494)]
    for key, cp, w in checks:
        got = tables[key].get(cp)
        if got != w:
            sys.exit(f"check failed: {key} U+{cp:04X} = {got}, want {w}")
    # every character of a character table is a glyph of the same width
    # (ZapfDingbats' are numbers, not characters)
    for key in [k for k, _ in LATIN_FONTS] + ["Symbol"]:
        if any(glyphs[key].get(cp) != w for cp, w in tables[key].items()):
            sys.exit(f"{key}: character and glyph tables disagree")
    glyph_checks = [("Helvetica", 0x20AC, 556), ("TimesRoman", 0x20AC, 500),
                    ("TimesRoman", 0x201C, 444), ("Helvetica", 0x2022, 350),
                    ("Symbol", 0x3B1, 631), ("ZapfDingbats", 0x20, 278),
                    ("ZapfDingbats", 0x2701, 974), ("ZapfDingbats", 0x25CF, 791)]
    for key, cp, w in glyph_checks:
        got = glyphs[key].get(cp)
        if got != w:
            sys.exit(f"glyph check failed: {key} U+{cp:04X} = {got}, want {w}")

    lines = [
        "// Generated by tools/gen_standard_widths.py from Adobe's Core 14 AFM files",
        "// (as shipped by the Debian package libpdfbox2-java) and fontTools' glyph",
        "// lists; do not edit.",
        '#include "font/standard_widths_data.h"',
        "",
        "namespace vantrel::font::standard_widths {",
        "",
    ]
    order = [k for k, _ in LATIN_FONTS] + ["Symbol", "ZapfDingbats"]
    for key in order:
        rows = sorted(tables[key].items())
        lines.append(f"static constexpr WidthEntry k{key}[] = {{")
        lines += array_rows((f"{{0x{cp:X},{w}}}" for cp, w in rows), 8, ",")
        lines.append("};")
        lines.append("")
        rows = sorted(glyphs[key].items())
        lines.append(f"static constexpr WidthEntry k{key}Glyphs[] = {{")
        lines += array_rows((f"{{0x{cp:X},{w}}}" for cp, w in rows), 8, ",")
        lines.append("};")
        lines.append("")
    for key in order:
        lines.append(f"std::span<const WidthEntry> {key[0].lower() + key[1:]}() noexcept {{ return k{key}; }}")
    for key in order:
        lines.append(f"std::span<const WidthEntry> {key[0].lower() + key[1:]}Glyphs() noexcept "
                     f"{{ return k{key}Glyphs; }}")
    lines.append("")
    lines.append("}  // namespace vantrel::font::standard_widths")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
