// How a simple font gets its code map, and the built-in encodings it may
// take from its program or from the standard Symbol and ZapfDingbats fonts.
#include "font/simple_encoding.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "font/builtin_encodings_data.h"
#include "font/glyph_names.h"
#include "font/unicode_map.h"
#include "font/truetype_encoding.h"
#include "font_cmap/encoding_at.h"
#include "map_resolver.h"
#include "object_builders.h"

namespace vantrel::font {
namespace {

using model::Array;
using model::Dict;
using model::PDFObject;
using model::PDFObjRef;
using test::at;

using test_objects::dict;
using test_objects::name;

// Builds a stream whose bytes are "program", with /Subtype set only when one is given; the cases
// use it as an embedded font file and, once, as an /Encoding value that must be passed over.
PDFObject program(const char* subtype = nullptr) {
  Dict attrs;
  if (subtype) attrs.emplace("Subtype", name(subtype));
  return PDFObject(model::PDFStream(std::move(attrs), model::Bytes("program")));
}

// A shared one-entry map; each program reading puts its own name at code 1, so a case can tell
// from that code alone which reading produced the map.
SharedEncoding one(std::uint8_t code, const char* text) {
  return std::make_shared<const EncodingMap>(EncodingMap{{code, text}});
}

// Gives the label Readings records for a glyph set; any value outside the three named ones gets
// "?".
const char* glyph_set_name(GlyphSet glyphs) {
  switch (glyphs) {
    case GlyphSet::Latin:
      return "Latin";
    case GlyphSet::Symbol:
      return "Symbol";
    case GlyphSet::ZapfDingbats:
      return "ZapfDingbats";
  }
  return "?";
}

// Which reading the choice asked for, each program's giving a map of its
// own; an encoding part is read as the document would, through `parts`
// (none: the part is left to the font).
struct Readings final : SimpleFontData {
  // The resolver is kept only for encoding_part, which reads referenced encoding parts through it.
  explicit Readings(const model::ValueResolver* parts = nullptr) : parts_(parts) {}
  // Each reading asked for is appended in call order; it is mutable because the overrides are
  // const. The tests check the first entry and that no second reading happened.
  mutable std::vector<std::string> asked;
  // Records the part kind and glyph set, such as "differences ZapfDingbats", checks that a base
  // map was handed in, then resolves the reference and lets the caller's build turn the value into
  // a map; a reference that reads to nothing gives null.
  SharedEncoding encoding_part(const PDFObject& ref, EncodingPart part, GlyphSet glyphs, const SharedEncoding& base,
                               const EncodingPartBuild& build) const override {
    asked.push_back(std::string(part == EncodingPart::Dictionary ? "dictionary " : "differences ") +
                    glyph_set_name(glyphs));
    EXPECT_NE(base, nullptr);
    const model::ReadValue value = model::read_value(ref, parts_);
    return value ? std::make_shared<const EncodingMap>(build(*value)) : nullptr;
  }
  // The three program readings ignore the dictionary and return a map holding only code 1; other
  // codes being absent in the results shows that a program's map is used in place of the standard
  // table.
  SharedEncoding type1_encoding(const Dict&) const override {
    asked.push_back("type1");
    return one(1, "type1");
  }
  SharedEncoding compact_encoding(const Dict&) const override {
    asked.push_back("compact");
    return one(1, "compact");
  }
  SharedEncoding truetype_encoding(const Dict&) const override {
    asked.push_back("truetype");
    return one(1, "truetype");
  }

 private:
  const model::ValueResolver* parts_;
};

// In the resolver, 1 is a name, 2 a program stream, 3 resolves to the number 4, and 4 is a
// Differences array whose first element is itself a reference to 5, which resolves to 1. So
// Differences read through 4 put /Euro at code 1, showing that array elements are resolved too.
TEST(SimpleFontEncoding, OneChoice) {
  const test_refs::MapResolver resolver({{1, name("WinAnsiEncoding")},
                                         {2, program()},
                                         {3, 4},
                                         {4, Array{PDFObject(PDFObjRef{5, 0}), name("Euro")}},
                                         {5, 1}});
  auto fd = [](std::initializer_list<std::pair<const char*, PDFObject>> items) {
    return PDFObject(dict(items));
  };
  // kStandard173 is what code 173 reads when StandardEncoding is the fallback; a WinAnsiEncoding
  // base gives "-" there instead, so code 173 alone tells which of the two a case ended on.
  const std::string kStandard173 = "\xE2\x80\xBA";  // StandardEncoding's guilsinglright
  struct Case {
    const char* what;
    Dict font_dict;
    const char* asked;           // the reading asked for, "" for none
    // std::nullopt means the code must have no entry at all, not an empty text.
    std::optional<std::string> text_of_1;  // code 1's text
    std::optional<std::string> text_of_173;
  };
  // With BaseEncoding through 1 and Differences through 4, one "differences Latin" reading is
  // asked, code 1 gets Euro's text and 173 reads "-". A stream as /Encoding is skipped, so the
  // Type 1 program decides. Object 9 is absent, so StandardEncoding applies. /Flags through 3
  // reads as 4 and makes the TrueType case ask for its program, while 32 asks for nothing. An
  // OpenType FontFile3, a symbolic Type 1 without a program and Type 3 ask for nothing either.
  const Case cases[] = {
      {"a name", dict({{"Encoding", name("WinAnsiEncoding")}}), "", std::nullopt, "-"},
      {"a reference to a name", dict({{"Encoding", PDFObject(PDFObjRef{1, 0})}}), "", std::nullopt, "-"},
      {"a dictionary's values by reference",
       dict({{"Encoding", PDFObject(dict({{"BaseEncoding", PDFObject(PDFObjRef{1, 0})},
                                          {"Differences", PDFObject(PDFObjRef{4, 0})}}))}}),
       "differences Latin", "\xE2\x82\xAC", "-"},
      {"a stream is ignored", dict({{"Subtype", name("Type1")}, {"Encoding", program()},
                                    {"FontDescriptor", fd({{"FontFile", program()}})}}),
       "type1", "type1", std::nullopt},
      {"an unresolvable reference is absent", dict({{"Encoding", PDFObject(PDFObjRef{9, 0})}}), "", std::nullopt,
       kStandard173},
      {"Type 1 program", dict({{"Subtype", name("Type1")}, {"FontDescriptor", fd({{"FontFile", PDFObject(PDFObjRef{2, 0})}})}}),
       "type1", "type1", std::nullopt},
      {"compact program", dict({{"Subtype", name("Type1")}, {"FontDescriptor", fd({{"FontFile3", program("Type1C")}})}}),
       "compact", "compact", std::nullopt},
      {"other compact program", dict({{"Subtype", name("Type1")}, {"FontDescriptor", fd({{"FontFile3", program("OpenType")}})}}),
       "", std::nullopt, kStandard173},
      {"symbolic TrueType", dict({{"Subtype", name("TrueType")},
                                  {"FontDescriptor", fd({{"Flags", PDFObject(PDFObjRef{3, 0})}, {"FontFile2", program()}})}}),
       "truetype", "truetype", std::nullopt},
      {"non-symbolic TrueType", dict({{"Subtype", name("TrueType")},
                                      {"FontDescriptor", fd({{"Flags", 32}, {"FontFile2", program()}})}}),
       "", std::nullopt, kStandard173},
      {"symbolic Type 1 without a program", dict({{"Subtype", name("Type1")}, {"FontDescriptor", fd({{"Flags", 4}})}}),
       "", std::nullopt, kStandard173},
      {"Type 3", dict({{"Subtype", name("Type3")}, {"FontDescriptor", fd({{"FontFile", program()}})}}), "", std::nullopt,
       kStandard173},
  };
  for (const auto& c : cases) {
    const ValueReader r(&resolver);
    // A fresh Readings per case, so asked holds only this case's calls.
    const Readings data(&resolver);
    SharedEncoding m = simple_font_encoding(c.font_dict, r, &data);
    ASSERT_NE(m, nullptr) << c.what;
    // Only the first reading is compared; the next check makes sure there was no second one.
    EXPECT_EQ(data.asked.empty() ? "" : data.asked.front(), std::string(c.asked)) << c.what;
    EXPECT_LE(data.asked.size(), 1u) << c.what;
    EXPECT_EQ(at(*m, 1), c.text_of_1) << c.what;
    EXPECT_EQ(at(*m, 173), c.text_of_173) << c.what;
  }
}

// The encoding dictionaries are written directly in the font, so a default ValueReader and no
// SimpleFontData suffice and no reading can be asked for.
TEST(SimpleFontEncoding, EncodingDictionaries) {
  auto font = [](std::initializer_list<std::pair<const char*, PDFObject>> encoding) {
    return dict({{"Subtype", name("Type1")}, {"Encoding", PDFObject(dict(encoding))}});
  };
  struct Case {
    const char* what;
    Dict font_dict;
    std::vector<std::pair<std::uint8_t, std::string>> want;
  };
  // With no BaseEncoding the base is StandardEncoding: 65 becomes B while 39 keeps its
  // StandardEncoding text. 300 is no one-byte code, so the /A after it has no place and is dropped
  // until 65 sets a new start. A non-array Differences or a string BaseEncoding is ignored as if
  // absent. The real 65.0 is no code, so /C follows the integer 66. /zz, the surrogate uniD800,
  // u110000 and .notdef give no text, leaving 65 to 68 with their base text, yet each still
  // advances the code, so /C lands at 69.
  const Case cases[] = {
      {"Differences over StandardEncoding", font({{"Differences", Array{65, name("B")}}}),
       {{65, "B"}, {39, "\xE2\x80\x99"}}},
      {"out-of-range code and unplaced name skipped", font({{"Differences", Array{300, name("A"), 65, name("B")}}}),
       {{65, "B"}, {66, "B"}}},
      {"Differences not an array", font({{"BaseEncoding", name("WinAnsiEncoding")}, {"Differences", 5}}),
       {{65, "A"}, {39, "'"}}},
      {"BaseEncoding not a name", font({{"BaseEncoding", PDFObject::string("WinAnsiEncoding")}}),
       {{39, "\xE2\x80\x99"}}},
      {"reals, strings and arrays in Differences skipped",
       font({{"Differences", Array{65.0, 66, PDFObject::string("x"), Array{}, name("C")}}}), {{65, "A"}, {66, "C"}}},
      {"a name no rule knows keeps the code's text",
       font({{"Differences", Array{65, name("zz"), name("uniD800"), name("u110000"), name(".notdef"), name("C")}}}),
       {{65, "A"}, {66, "B"}, {67, "C"}, {68, "D"}, {69, "C"}}},
  };
  for (const auto& c : cases) {
    SharedEncoding m = simple_font_encoding(c.font_dict, ValueReader(), nullptr);
    ASSERT_NE(m, nullptr) << c.what;
    for (const auto& [code, text] : c.want) EXPECT_EQ(at(*m, code), text) << c.what << " code " << int(code);
  }
}

// A font named exactly Symbol or ZapfDingbats takes its built-in table when nothing is embedded
// and it has no /Encoding. An embedded program, the font's own /Encoding, or another base name
// such as "Symbol,Bold" leaves StandardEncoding, where 'a' reads "a". Code 0 has no entry in the
// Symbol table.
TEST(SimpleFontEncoding, StandardSymbolFonts) {
  struct Case {
    const char* what;
    Dict font_dict;
    std::map<int, std::optional<std::string>> want;
  };
  const Case cases[] = {
      {"Symbol", dict({{"BaseFont", name("Symbol")}}),
       {{'a', "\xCE\xB1"}, {'b', "\xCE\xB2"}, {'c', "\xCF\x87"}, {0xB7, "\xE2\x80\xA2"}, {' ', " "}, {0, std::nullopt}}},
      {"ZapfDingbats", dict({{"BaseFont", name("ZapfDingbats")}}),
       {{'!', "\xE2\x9C\x81"}, {'l', "\xE2\x97\x8F"}, {0xAC, "\xE2\x91\xA0"}, {' ', " "}}},
      {"embedded Symbol keeps StandardEncoding",
       dict({{"BaseFont", name("Symbol")}, {"FontDescriptor", PDFObject(dict({{"FontFile3", program("OpenType")}}))}}),
       {{'a', "a"}}},
      {"its own /Encoding wins", dict({{"BaseFont", name("Symbol")}, {"Encoding", name("WinAnsiEncoding")}}),
       {{'a', "a"}}},
      {"another name", dict({{"BaseFont", name("Symbol,Bold")}}), {{'a', "a"}}},
  };
  for (const auto& c : cases) {
    // no document: nothing embedded is read, the standard tables still are
    SharedEncoding m = simple_font_encoding(c.font_dict, ValueReader(), nullptr);
    ASSERT_NE(m, nullptr) << c.what;
    for (const auto& [code, text] : c.want) EXPECT_EQ(at(*m, code), text) << c.what << " code " << code;
  }
}

TEST(SimpleFontEncoding, StandardSymbolFontsEncodingDictionary) {
  // Differences name the font's own glyphs, over what the font reads
  // without /Encoding unless a BaseEncoding says otherwise
  const test_refs::MapResolver resolver(
      {{7, PDFObject(dict({{"Differences", Array{65, name("a1")}}}))}, {8, Array{65, name("a1"), name("a4")}}});
  // Builds a Type 1 font with the given base name and /Encoding; embedded adds a descriptor whose
  // FontFile makes the Type 1 program reading apply.
  auto font = [](const char* base, PDFObject encoding, bool embedded = false) {
    Dict d = dict({{"Subtype", name("Type1")}, {"BaseFont", name(base)}, {"Encoding", std::move(encoding)}});
    if (embedded) d.insert_or_assign("FontDescriptor", PDFObject(dict({{"FontFile", program()}})));
    return d;
  };
  // A direct encoding dictionary holding the given Differences, with BaseEncoding only when a base
  // name is passed.
  auto diffs = [](Array differences, const char* base = nullptr) {
    Dict d = dict({{"Differences", PDFObject(std::move(differences))}});
    if (base) d.insert_or_assign("BaseEncoding", name(base));
    return PDFObject(std::move(d));
  };
  // Expected texts for /a1, /a4 and /bullet, shared by several cases.
  const std::string dingbat1 = "\xE2\x9C\x81", dingbat4 = "\xE2\x98\x8E", bullet = "\xE2\x80\xA2";
  struct Case {
    const char* what;
    Dict font_dict;
    const char* asked;  // the reading asked for, "" for none
    std::map<int, std::optional<std::string>> want;
  };
  // Direct dictionaries need no reading. A referenced whole dictionary asks "dictionary" with the
  // font's glyph set, and a referenced Differences asks "differences". ZapfDingbats /a1 at 65
  // gives the same text as '!' in its built-in table, while the same /a1 on Symbol or Helvetica
  // leaves 65 its base text. A WinAnsiEncoding base replaces the built-in table for other codes
  // ('!' reads "!"), yet /a1 still names a ZapfDingbats glyph. With an embedded program its map is
  // the base, so 'B' has no text.
  const Case cases[] = {
      {"Symbol over its built-in encoding", font("Symbol", diffs(Array{65, name("bullet")})), "",
       {{'A', bullet}, {'B', "\xCE\x92"}, {'C', "\xCE\xA7"}, {'a', "\xCE\xB1"}}},
      {"ZapfDingbats names its own glyphs", font("ZapfDingbats", diffs(Array{65, name("a1"), name("a4")})), "",
       {{'A', dingbat1}, {'B', dingbat4}, {'!', dingbat1}, {'C', "\xE2\x9C\xA3"}}},
      {"Differences by reference",
       font("ZapfDingbats", PDFObject(dict({{"Differences", PDFObject(PDFObjRef{8, 0})}}))), "differences ZapfDingbats",
       {{'A', dingbat1}, {'B', dingbat4}}},
      {"a dictionary by reference is the font's own", font("ZapfDingbats", PDFObject(PDFObjRef{7, 0})),
       "dictionary ZapfDingbats", {{'A', dingbat1}, {'!', dingbat1}}},
      {"Symbol's dictionary by reference", font("Symbol", PDFObject(PDFObjRef{7, 0})), "dictionary Symbol",
       {{'A', "\xCE\x91"}, {'a', "\xCE\xB1"}}},
      {"a Latin font's dictionary by reference", font("Helvetica", PDFObject(PDFObjRef{7, 0})), "dictionary Latin",
       {{'A', "A"}, {'a', "a"}, {'\'', "\xE2\x80\x99"}}},
      {"a BaseEncoding", font("ZapfDingbats", diffs(Array{65, name("a1")}, "WinAnsiEncoding")), "",
       {{'A', dingbat1}, {'!', "!"}, {0x95, bullet}}},
      {"an embedded program's encoding", font("Symbol", diffs(Array{65, name("bullet")}), true), "type1",
       {{1, "type1"}, {'A', bullet}, {'B', std::nullopt}}},
      {"a Latin font: StandardEncoding and the glyph list",
       font("Helvetica", diffs(Array{65, name("a1"), name("bullet")})), "",
       {{'A', "A"}, {'B', bullet}, {'\'', "\xE2\x80\x99"}}},
  };
  for (const auto& c : cases) {
    const Readings data(&resolver);
    // The reader and Readings share one resolver, so direct and referenced values see the same
    // objects.
    SharedEncoding m = simple_font_encoding(c.font_dict, ValueReader(&resolver), &data);
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_EQ(data.asked.empty() ? "" : data.asked.front(), std::string(c.asked)) << c.what;
    for (const auto& [code, text] : c.want) EXPECT_EQ(at(*m, code), text) << c.what << " code " << code;
  }
}

TEST(SimpleFontEncoding, SymbolTableFollowsTheGlyphNames) {
  // the generated text of every Symbol glyph is what its name gives
  for (const auto& e : builtin_encodings::symbol()) {
    std::string text;
    // The table stores a code point, turned into UTF-8 here so it compares directly with
    // name2unicode's result.
    append_utf8(text, static_cast<std::uint32_t>(e.text));
    EXPECT_EQ(name2unicode(e.name), text) << e.name;
  }
  // These counts pin the tables' sizes; 258 is also the first custom index symbolic_truetype
  // writes into a version 2 post table, just past the standard Macintosh names.
  EXPECT_EQ(builtin_encodings::symbol().size(), 189u);
  EXPECT_EQ(builtin_encodings::zapf_dingbats().size(), 202u);
  EXPECT_EQ(builtin_encodings::mac_glyph_names().size(), 258u);
}

// A TrueType program of a table directory, a 'cmap' table with one subtable
// and a 'post' table of the given version naming the glyphs.
std::string symbolic_truetype(unsigned platform, const std::map<unsigned, unsigned>& codes,
                              const std::vector<std::string>& glyph_names, unsigned post_version = 0x00020000) {
  // Both append big-endian: u16(b, 0x1234) adds 0x12 then 0x34, and u32 is two u16 calls, high
  // half first.
  auto u16 = [](std::string& b, unsigned v) { b += char(v >> 8); b += char(v & 0xFF); };
  auto u32 = [&](std::string& b, unsigned v) { u16(b, v >> 16); u16(b, v & 0xFFFF); };
  std::string sub;
  // Platform 1 gets a format 0 subtable: format, length 262 = 6-byte header + 256 glyph bytes,
  // language, then one glyph byte per code, 0 for codes not given.
  if (platform == 1) {
    u16(sub, 0); u16(sub, 262); u16(sub, 0);
    for (unsigned c = 0; c < 256; ++c) sub += char(codes.count(c) ? codes.at(c) : 0);
  } else {
    // one segment per code, then the closing one
    const unsigned n = static_cast<unsigned>(codes.size()) + 1;
    // Format 4 length 16 + 8n counts the 14-byte header, the 2-byte pad after the end codes and
    // four arrays of n words; searchRange, entrySelector and rangeShift are left 0. With four
    // codes n is 5 and the length 56.
    u16(sub, 4); u16(sub, 16 + 8 * n); u16(sub, 0);
    u16(sub, 2 * n); u16(sub, 0); u16(sub, 0); u16(sub, 0);
    for (const auto& [c, g] : codes) u16(sub, c);
    // The closing segment ends at 0xFFFF; the 0 after it is the pad word between end codes and
    // start codes.
    u16(sub, 0xFFFF); u16(sub, 0);
    for (const auto& [c, g] : codes) u16(sub, c);
    u16(sub, 0xFFFF);
    // A segment maps code c to (c + delta) mod 65536, so delta is g − c modulo 65536: for 0xF0C0
    // to glyph 1 it is 0x0F41, and 0xF0C0 + 0x0F41 = 0x10001 wraps to 1.
    for (const auto& [c, g] : codes) u16(sub, (g - c) & 0xFFFF);
    // The closing segment's delta 1 sends 0xFFFF to glyph 0.
    u16(sub, 1);
    // Every idRangeOffset is 0, so glyphs come from delta alone.
    for (unsigned i = 0; i < n; ++i) u16(sub, 0);
  }
  std::string cmap;
  // Version 0 and one encoding record for the platform with encoding id 0; its subtable starts at
  // 12, right after the 4-byte header and the 8-byte record.
  u16(cmap, 0); u16(cmap, 1); u16(cmap, platform); u16(cmap, 0); u32(cmap, 12);
  cmap += sub;
  std::string post;
  u32(post, post_version);
  // The post header is 32 bytes: the version word, then 28 zero bytes.
  post += std::string(28, '\0');
  // Only version 2 carries names: glyph 0 gets standard index 0 and glyph i gets 258 + i − 1, the
  // i-th Pascal string, so glyph_names[0] is never written. With five names the indices are 0,
  // 258, 259, 260, 261.
  if (post_version == 0x00020000) {
    u16(post, static_cast<unsigned>(glyph_names.size()));
    for (std::size_t i = 0; i < glyph_names.size(); ++i) u16(post, i == 0 ? 0 : 258 + static_cast<unsigned>(i) - 1);
    // Each name is a Pascal string: one length byte, then its characters.
    for (std::size_t i = 1; i < glyph_names.size(); ++i) post += char(glyph_names[i].size()) + glyph_names[i];
  }
  std::string out;
  // Directory header: two tables, searchRange 32 = 16 × 2, entrySelector 1, rangeShift 0.
  u32(out, 0x00010000); u16(out, 2); u16(out, 32); u16(out, 1); u16(out, 0);
  // Each record is tag, checksum 0, offset, length; 12 header bytes + 2 × 16 record bytes = 44
  // place cmap at 44 and post right after it.
  u32(out, 0x636D6170); u32(out, 0); u32(out, 44); u32(out, static_cast<unsigned>(cmap.size()));
  u32(out, 0x706F7374); u32(out, 0); u32(out, 44 + static_cast<unsigned>(cmap.size()));
  u32(out, static_cast<unsigned>(post.size()));
  return out + cmap + post;
}

TEST(TrueTypeBuiltinEncoding, CodesThroughTheProgramsCmap) {
  // Glyph 1 is Agrave, 2 alpha, 3 g3 and 4 uni2713; index 0 holds .notdef, which the post table
  // never spells out.
  const std::vector<std::string> names{".notdef", "Agrave", "alpha", "g3", "uni2713"};
  struct Case {
    const char* what;
    std::string program;
    std::map<int, std::optional<std::string>> want;
  };
  // In the (3,0) case 0xC0, 'D' and 'E' are found at 0xF000 + code and 'a' at the code itself; g3
  // gives no text, so 'E' keeps WinAnsiEncoding's, as does 0xC3, which the cmap lacks. A version 3
  // post has no names, so 'a' keeps "a" and 173 reads "-"; version 1 names glyph 36 by the
  // standard Macintosh order, which must give "A".
  const Case cases[] = {
      {"(3,0) at 0xF000 + code and at the code",
       symbolic_truetype(3, {{0xF0C0, 1}, {0x61, 2}, {0xF044, 4}, {0xF045, 3}}, names),
       // a glyph without text for its name keeps the code's WinAnsiEncoding text
       {{0xC0, "\xC3\x80"}, {'a', "\xCE\xB1"}, {'D', "\xE2\x9C\x93"}, {'E', "E"}, {0xC3, "\xC3\x83"}}},
      {"(1,0)", symbolic_truetype(1, {{0xC0, 1}, {0x61, 2}}, names), {{0xC0, "\xC3\x80"}, {'a', "\xCE\xB1"}}},
      {"no glyph names", symbolic_truetype(3, {{0xF061, 2}}, names, 0x00030000), {{'a', "a"}, {0xAD, "-"}}},
      {"standard Macintosh names", symbolic_truetype(3, {{0xF061, 36}}, names, 0x00010000), {{'a', "A"}}},
  };
  for (const auto& c : cases) {
    auto m = read_truetype_builtin_encoding(c.program);
    ASSERT_TRUE(m.has_value()) << c.what;
    for (const auto& [code, text] : c.want) EXPECT_EQ(at(*m, code), text) << c.what << " code " << code;
  }
}

TEST(TrueTypeBuiltinEncoding, DamagedProgramsNeverThrow) {
  const std::string good = symbolic_truetype(3, {{0xF0C0, 1}, {0x61, 2}}, {".notdef", "Agrave", "alpha"});
  // no usable subtable, or a directory too short to read
  EXPECT_FALSE(read_truetype_builtin_encoding("").has_value());
  // 11 bytes is one short of the 12-byte directory header.
  EXPECT_FALSE(read_truetype_builtin_encoding(good.substr(0, 11)).has_value());
  // A platform 0 subtable is not one the reader uses, so no map results.
  EXPECT_FALSE(read_truetype_builtin_encoding(symbolic_truetype(0, {{0x61, 2}}, {".notdef"})).has_value());
  // every cut of the program reads without throwing, keeping what it can
  for (std::size_t n = 0; n <= good.size(); ++n) {
    // An uncaught exception fails the test, so each prefix must read without throwing; only the
    // whole program is required to yield a map.
    auto m = read_truetype_builtin_encoding(good.substr(0, n));
    if (n == good.size()) {
      ASSERT_TRUE(m.has_value());
      EXPECT_EQ(at(*m, 0xC0), "\xC3\x80");
    }
  }
}

}  // namespace
}  // namespace vantrel::font
