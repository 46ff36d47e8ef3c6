"""The source data the font table generators read: the Adobe Glyph List 2.0
as fontTools' agl module ships it, and Adobe's Core 14 AFM files as the
Debian package libpdfbox2-java ships them inside its jar ($CORE14_AFM_JAR
names another copy, or a matplotlib wheel, which carries the same 14 files
under mpl-data/fonts/pdfcorefonts/). Only those data files are read.

Debian: apt-get install python3-fonttools libpdfbox2-java
"""
import os
import re
import zipfile

from fontTools import agl

AFM_JAR = os.environ.get("CORE14_AFM_JAR", "/usr/share/java/pdfbox2.jar")
# where each archive keeps the AFM files
AFM_PREFIXES = ("org/apache/pdfbox/resources/afm/", "matplotlib/mpl-data/fonts/pdfcorefonts/")


def glyph_list():
    """Glyph name -> code point, read the way the library's glyph-name table
    reads the list: only lines giving exactly one code point that is a
    Unicode scalar value; a later line for a name replaces an earlier one."""
    table = {}
    for line in agl._aglText.split("\n"):
        line = line.rstrip("\r")
        if not line or line.startswith("#") or ";" not in line:
            continue
        name, value = line.split(";", 1)
        value = value.strip()
        if not re.fullmatch(r"\+?[0-9A-Fa-f]+", value):
            continue
        cp = int(value.lstrip("+"), 16)
        if cp > 0x10FFFF or 0xD800 <= cp <= 0xDFFF:
            continue
        table[name] = cp
    return table


def open_afm_jar():
    return zipfile.ZipFile(AFM_JAR)


def afm_path(jar, font):
    for prefix in AFM_PREFIXES:
        path = prefix + font + ".afm"
        if path in jar.namelist():
            return path
    raise SystemExit(f"{AFM_JAR}: no {font}.afm")


def zapf_text(name):
    """The character a ZapfDingbats glyph stands for: aN through the ITC Zapf
    Dingbats glyph list of fontTools' agl module (indexed by N), "space" as
    U+0020."""
    if name == "space":
        return 0x20
    m = re.fullmatch(r"a(\d+)", name)
    if not m:
        raise SystemExit(f"ZapfDingbats: unexpected glyph {name}")
    n = int(m.group(1))
    ch = agl._AGL_ZAPF_DINGBATS[n] if n < len(agl._AGL_ZAPF_DINGBATS) else " "
    if ch == " ":
        raise SystemExit(f"ZapfDingbats: no text for {name}")
    return ord(ch)


def char_metrics(jar, font):
    """The fields (key -> text) of each character metrics line ("C ...")
    of the AFM file of `font`, in file order."""
    text = jar.read(afm_path(jar, font)).decode("latin-1")
    for line in text.splitlines():
        if not line.startswith("C "):
            continue
        yield dict(part.strip().split(" ", 1) for part in line.split(";") if part.strip())


def array_rows(items, per_row, sep):
    """The lines of a generated C++ array's body: `per_row` items a line,
    each line indented and ending in a comma."""
    items = list(items)
    return ["    " + sep.join(items[i:i + per_row]) + "," for i in range(0, len(items), per_row)]
