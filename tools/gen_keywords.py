#!/usr/bin/env python3
"""Writes core/src/parser/keyword_lookup.cpp: the word-to-keyword lookup as a
switch on the word's length, then direct indexing by the bytes of one- and
two-byte words and a switch on each byte of longer ones, so a known word is
found without hashing or allocation.

The list below is the keyword set in declaration order (the order of
Keyword::Id in keyword.h, which the content interpreter dispatches on).
Run from the repository root: python3 tools/gen_keywords.py
"""

import os
import sys

KEYWORDS = [
    ("ArrayStart", "["), ("ArrayEnd", "]"), ("DictStart", "<<"), ("DictEnd", ">>"),
    ("BraceOpen", "{"), ("BraceClose", "}"), ("True", "true"), ("False", "false"),
    ("Null", "null"), ("Obj", "obj"), ("EndObj", "endobj"), ("R", "R"),
    ("Stream", "stream"), ("EndStream", "endstream"), ("Xref", "xref"),
    ("Trailer", "trailer"), ("StartXref", "startxref"),
    ("Q", "Q"), ("Qq", "q"), ("Cm", "cm"), ("Ww", "w"), ("J", "J"), ("Jj", "j"),
    ("M", "M"), ("D", "d"), ("Ri", "ri"), ("I", "i"), ("Gs", "gs"), ("Mm", "m"),
    ("L", "l"), ("C", "c"), ("V", "v"), ("Y", "y"), ("H", "h"), ("Re", "re"),
    ("S", "S"), ("Ss", "s"), ("F", "F"), ("Ff", "f"), ("FStar", "f*"), ("B", "B"),
    ("BStar", "B*"), ("Bb", "b"), ("BbStar", "b*"), ("N", "n"), ("WClip", "W"),
    ("WStar", "W*"), ("BT", "BT"), ("ET", "ET"), ("Tc", "Tc"), ("Tw", "Tw"),
    ("Tz", "Tz"), ("TL", "TL"), ("Tf", "Tf"), ("Tr", "Tr"), ("Ts", "Ts"),
    ("Td", "Td"), ("TD", "TD"), ("Tm", "Tm"), ("TStar", "T*"), ("Tj", "Tj"),
    ("TJ", "TJ"), ("Quote", "'"), ("DoubleQuote", '"'), ("CS", "CS"), ("Cs", "cs"),
    ("SC", "SC"), ("SCN", "SCN"), ("Sc", "sc"), ("Scn", "scn"), ("G", "G"),
    ("Gg", "g"), ("RG", "RG"), ("Rg", "rg"), ("K", "K"), ("Kk", "k"), ("Do", "Do"),
    ("BI", "BI"), ("ID", "ID"), ("EI", "EI"), ("MP", "MP"), ("DP", "DP"),
    ("BMC", "BMC"), ("BDC", "BDC"), ("EMC", "EMC"), ("Sh", "sh"), ("D0", "d0"),
    ("D1", "d1"), ("BX", "BX"), ("EX", "EX"),
    ("BeginCMap", "begincmap"), ("EndCMap", "endcmap"), ("UseCMap", "usecmap"),
    ("BeginCodeSpaceRange", "begincodespacerange"),
    ("EndCodeSpaceRange", "endcodespacerange"), ("BeginBfChar", "beginbfchar"),
    ("EndBfChar", "endbfchar"), ("BeginBfRange", "beginbfrange"),
    ("EndBfRange", "endbfrange"), ("BeginCidChar", "begincidchar"),
    ("EndCidChar", "endcidchar"), ("BeginCidRange", "begincidrange"),
    ("EndCidRange", "endcidrange"), ("BeginNotDefChar", "beginnotdefchar"),
    ("EndNotDefChar", "endnotdefchar"), ("BeginNotDefRange", "beginnotdefrange"),
    ("EndNotDefRange", "endnotdefrange"),
    ("Begin", "begin"), ("End", "end"), ("Def", "def"), ("Bind", "bind"),
    ("Dup", "dup"), ("Exch", "exch"), ("Pop", "pop"), ("Index", "index"),
    ("Roll", "roll"), ("Copy", "copy"), ("Clear", "clear"), ("Count", "count"),
    ("Dict", "dict"), ("Get", "get"), ("Put", "put"), ("Known", "known"),
    ("Where", "where"), ("CurrentDict", "currentdict"), ("If", "if"),
    ("IfElse", "ifelse"), ("For", "for"), ("Loop", "loop"), ("Repeat", "repeat"),
    ("Exit", "exit"), ("Exec", "exec"), ("Array", "array"), ("PsString", "string"),
    ("Length", "length"), ("GetInterval", "getinterval"),
    ("PutInterval", "putinterval"), ("Aload", "aload"), ("Astore", "astore"),
    ("DefineFont", "definefont"), ("FindFont", "findfont"), ("MakeFont", "makefont"),
    ("ScaleFont", "scalefont"), ("SetFont", "setfont"), ("CurrentFont", "currentfont"),
    ("FontDirectory", "FontDirectory"), ("Eexec", "eexec"),
    ("CurrentFile", "currentfile"), ("CloseFile", "closefile"),
    ("ReadOnly", "readonly"), ("ExecuteOnly", "executeonly"), ("NoAccess", "noaccess"),
    ("Mark", "mark"), ("CountToMark", "counttomark"), ("ClearToMark", "cleartomark"),
    ("Load", "load"), ("Store", "store"), ("Save", "save"), ("Restore", "restore"),
    ("SetGlobal", "setglobal"),
]


def c_char(ch):
    if ch in "'\\":
        return "'\\" + ch + "'"
    return "'" + ch + "'"


def c_str(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def emit(words, i, indent):
    pad = "  " * indent
    if len(words) == 1:
        name, w = words[0]
        rest = w[i:]
        if not rest:
            return [pad + f"return {name};"]
        if len(rest) == 1:
            cond = f"p[{i}] == {c_char(rest)}"
        else:
            cond = f"std::memcmp(p + {i}, {c_str(rest)}, {len(rest)}) == 0"
        return [pad + f"return {cond} ? {name} : Unknown;"]
    groups = {}
    for name, w in words:
        groups.setdefault(w[i], []).append((name, w))
    out = [pad + f"switch (p[{i}]) {{"]
    for ch in sorted(groups):
        out.append(pad + f"  case {c_char(ch)}:")
        out.extend(emit(groups[ch], i + 1, indent + 2))
    out.append(pad + "  default:")
    out.append(pad + "    return Unknown;")
    out.append(pad + "}")
    return out


def main():
    names = [n for n, _ in KEYWORDS]
    words = [w for _, w in KEYWORDS]
    assert len(KEYWORDS) == 160 and len(set(names)) == 160 and len(set(words)) == 160
    by_len = {}
    for kw in KEYWORDS:
        by_len.setdefault(len(kw[1]), []).append(kw)
    def listing(items):
        return ["    " + ", ".join(items[i:i + 8]) + "," for i in range(0, len(items), 8)]

    spelled = [c_str(w) for w in words]
    lines = [
        "// Generated by tools/gen_keywords.py; do not edit by hand.",
        '#include "parser/keyword.h"',
        "",
        "#include <array>",
        "#include <cstring>",
        "",
        "namespace vantrel::parser {",
        "",
        "const char* const Keyword::kSpellings[Keyword::kNamedCount] = {",
        *listing(spelled),
        "};",
        "",
        "const char* const Keyword::kNames[Keyword::kNamedCount] = {",
        *listing([c_str(n) for n in names]),
        "};",
        "",
        "namespace {",
        "",
        "// The same spellings, usable at compile time.",
        "constexpr std::string_view kWords[Keyword::kNamedCount] = {",
        *listing(spelled),
        "};",
        "",
        "// Words of one and two bytes (most content operators) are found by",
        "// indexing with their bytes; two-byte words are printable ASCII, indexed",
        "// by (first - 0x21) * 94 + (second - 0x21).",
        "constexpr auto kOneByte = [] {",
        "  std::array<Keyword::Id, 128> t{};",
        "  t.fill(Keyword::Unknown);",
        "  for (unsigned i = 0; i < Keyword::kNamedCount; ++i)",
        "    if (kWords[i].size() == 1) t[static_cast<unsigned char>(kWords[i][0])] = static_cast<Keyword::Id>(i);",
        "  return t;",
        "}();",
        "",
        "constexpr auto kTwoBytes = [] {",
        "  std::array<Keyword::Id, 94 * 94> t{};",
        "  t.fill(Keyword::Unknown);",
        "  for (unsigned i = 0; i < Keyword::kNamedCount; ++i)",
        "    if (kWords[i].size() == 2)",
        "      t[(static_cast<unsigned char>(kWords[i][0]) - 0x21u) * 94 + static_cast<unsigned char>(kWords[i][1]) -",
        "        0x21u] = static_cast<Keyword::Id>(i);",
        "  return t;",
        "}();",
        "",
        "}  // namespace",
        "",
        "Keyword::Id Keyword::lookup(std::string_view word) noexcept {",
        "  const char* p = word.data();",
        "  switch (word.size()) {",
        "    case 1: {",
        "      const auto c = static_cast<unsigned char>(p[0]);",
        "      return c < 128 ? kOneByte[c] : Unknown;",
        "    }",
        "    case 2: {",
        "      const unsigned a = static_cast<unsigned char>(p[0]) - 0x21u;",
        "      const unsigned b = static_cast<unsigned char>(p[1]) - 0x21u;",
        "      return a < 94 && b < 94 ? kTwoBytes[a * 94 + b] : Unknown;",
        "    }",
    ]
    for length in sorted(by_len):
        if length <= 2:
            continue
        lines.append(f"    case {length}:")
        lines.extend(emit(by_len[length], 0, 3))
    lines += ["    default:", "      return Unknown;", "  }", "}", "", "}  // namespace vantrel::parser", ""]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, "core", "src", "parser", "keyword_lookup.cpp")
    with open(out, "w") as f:
        f.write("\n".join(lines))
    print("wrote", out, file=sys.stderr)


if __name__ == "__main__":
    main()
