/*
 * Builds fonts from hand-made font dictionaries and checks what the built font answers: decoded
 * codes, Unicode text, glyph widths, vertical displacement, descent and names. Most tests call
 * `PDFCIDFont::create` with a dictionary and an optional ToUnicode string. The others call
 * `new_with_ttf_and_cid2unicode`, which also takes a TrueType program, a composite flag, a
 * fallback name and a code-to-Unicode override. Table-driven cases go through the same constructor
 * and report their label on failure. The last test feeds every entry every kind of object and
 * requires that construction and each query finish without throwing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "font/pdf_font.h"
#include "object_builders.h"
#include "tiny_truetype.h"

namespace vantrel::font {
namespace {

using vantrel::testing::tiny_truetype;

using model::Array;
using model::Dict;
using model::PDFObject;
using model::PDFObjRef;
using model::PDFStream;
using Codes = std::vector<std::uint32_t>;

using test_objects::dict;
using test_objects::name;

// Wraps a byte string as a PDF string object, which the font code treats differently from a name
// built by `name`.
PDFObject str(std::string s) { return PDFObject::string(std::move(s)); }

std::string text(const PDFCIDFont& f, std::uint32_t cid) { return f.to_unichr(cid).value_or("<none>"); }

// Null when the font's cmap holds one of the identity variants instead of a table CMap, so tests
// can tell the kinds apart.
const CMap* table_cmap(const PDFCIDFont& f) { return std::get_if<CMap>(&f.cmap.value); }

TEST(FontConstruction, EmptyDictionaryDefaults) {
  // With no entries at all, the font falls back to a table CMap with no attributes, horizontal
  // writing, StandardEncoding text and a 1000-unit default width.
  auto f = PDFCIDFont::create(Dict{}, std::nullopt);
  const CMap* cm = table_cmap(f);
  ASSERT_NE(cm, nullptr);
  EXPECT_TRUE(cm->attrs.empty());
  EXPECT_FALSE(f.is_vertical());
  EXPECT_FALSE(f.unicode_map.has_value());
  ASSERT_NE(f.cid2unicode, nullptr);
  EXPECT_EQ(text(f, 39), "\xE2\x80\x99");  // StandardEncoding quoteright
  EXPECT_TRUE(f.widths().empty());
  EXPECT_EQ(f.default_width(), 1000.0);
  EXPECT_EQ(f.default_disp, (VerticalDisp{std::nullopt, 0.0}));
  // The default descent is -0.25 of the em when no descriptor gives one.
  EXPECT_EQ(f.get_descent(), -0.25);
  EXPECT_FALSE(f.basefont.has_value());
  EXPECT_FALSE(f.fontname().has_value());
  // Widths are kept in thousandths of an em, so `hscale` converts by 0.001; 1000 units become 1.0.
  EXPECT_EQ(f.hscale(), 0.001);

  // With no BaseFont and no descriptor FontName, `fontname` falls back to the name passed in, here
  // "F1".
  auto g = PDFCIDFont::new_with_ttf_and_cid2unicode(Dict{}, std::nullopt, std::nullopt, false, "F1", nullptr);
  EXPECT_EQ(g.fontname(), "F1");
}

TEST(FontConstruction, SimpleFontWithBaseEncodingAndDifferences) {
  // The Differences array restarts at each integer and gives each following name the next code;
  // 1.5 and the string are ignored. Widths start at FirstChar 64, so 100, 200, the string slot and
  // 400 cover codes 64 to 67.
  auto font_dict = dict({{"Subtype", name("TrueType")},
                    {"Encoding", PDFObject(dict({{"BaseEncoding", name("WinAnsiEncoding")},
                                                 {"Differences", Array{65, name("B"), name("C"), 300,
                                                                        name("D"), 1.5, str("x")}}}))},
                    {"FirstChar", 64},
                    {"Widths", Array{100, 200, str("x"), 400}}});
  auto f = PDFCIDFont::create(font_dict, std::nullopt);
  // A simple font reads one byte per code, so three bytes give three codes.
  EXPECT_EQ(f.decode("AB\x80"), (Codes{65, 66, 128}));
  EXPECT_EQ(text(f, 65), "B");
  EXPECT_EQ(text(f, 66), "C");
  EXPECT_EQ(text(f, 67), "D");  // 300 skipped, so D follows C
  EXPECT_EQ(text(f, 128), "\xE2\x82\xAC");
  EXPECT_EQ(text(f, 300), "<none>");
  // 100 units at FirstChar 64 times 0.001 gives 0.1.
  EXPECT_DOUBLE_EQ(f.char_width(64), 0.1);
  EXPECT_DOUBLE_EQ(f.char_width(65), 0.2);
  EXPECT_DOUBLE_EQ(f.char_width(66), 0.0);  // the non-number keeps its slot: no width, no MissingWidth
  EXPECT_DOUBLE_EQ(f.char_width(67), 0.4);
  // the name encoding gives the step-one map a CMap named after it, unused for decoding
  auto g = PDFCIDFont::create(dict({{"Encoding", name("WinAnsiEncoding")}}), std::nullopt);
  ASSERT_NE(table_cmap(g), nullptr);
  EXPECT_EQ(*table_cmap(g)->name(), "WinAnsiEncoding");
  EXPECT_EQ(g.decode(std::string("\x00\x41", 2)), (Codes{0, 65}));
  EXPECT_EQ(text(g, 39), "'");
}

TEST(FontConstruction, StandardFontWithoutWidths) {
  // A standard font name with no Widths takes its widths from the font's built-in metrics, looked
  // up through the glyph the encoding names for the code.
  auto f = PDFCIDFont::create(dict({{"BaseFont", name("Helvetica")}}), std::nullopt);
  EXPECT_EQ(f.fontname(), "Helvetica");
  EXPECT_DOUBLE_EQ(f.char_width(65), 0.667);
  EXPECT_DOUBLE_EQ(f.char_width(0xA4), 0.167);    // StandardEncoding's fraction
  // a simple font's codes are bytes: a larger number names no glyph
  EXPECT_DOUBLE_EQ(f.char_width(0x2044), 1.0);
  EXPECT_DOUBLE_EQ(f.char_width(0xD800), 1.0);
  EXPECT_DOUBLE_EQ(f.char_width(0x110000), 1.0);
  // A subset prefix before the name stops the standard-metrics lookup, so the default of 1000
  // units applies.
  auto p = PDFCIDFont::create(dict({{"BaseFont", name("ABCDEF+Helvetica")}}), std::nullopt);
  EXPECT_DOUBLE_EQ(p.char_width(65), 1.0);
  // explicit widths win, and an entry holding no width counts as absent
  auto w = PDFCIDFont::create(
      dict({{"BaseFont", str("Helvetica")}, {"Widths", Array{500, str("x")}}, {"FirstChar", 65}}), std::nullopt);
  // Code 65 takes its width from Widths: 500 becomes 0.5. The string at code 66 gives no width, so
  // the built-in Helvetica width 0.667 is used there.
  EXPECT_DOUBLE_EQ(w.char_width(65), 0.5);
  EXPECT_DOUBLE_EQ(w.char_width(66), 0.667);
  // a composite font named like one keeps its /W and /DW alone
  auto composite = [](Dict extra) {
    extra.insert_or_assign("BaseFont", name("Helvetica"));
    extra.insert_or_assign("Encoding", name("Identity-H"));
    return PDFCIDFont::new_with_ttf_and_cid2unicode(extra, std::nullopt, std::nullopt, true, std::nullopt, nullptr);
  };
  for (std::uint32_t cid : {0x41u, 0x43u, 0x2022u}) EXPECT_DOUBLE_EQ(composite(Dict{}).char_width(cid), 1.0) << cid;
  // W gives code 0x41 a width of 300, which becomes 0.3. Every other code takes DW 500, which
  // becomes 0.5.
  auto cw = composite(dict({{"DW", 500}, {"W", Array{0x41, Array{300}}}}));
  EXPECT_DOUBLE_EQ(cw.char_width(0x41), 0.3);
  EXPECT_DOUBLE_EQ(cw.char_width(0x42), 0.5);
  // a BaseFont string that is not UTF-8 is no name at all
  auto bad = PDFCIDFont::create(dict({{"BaseFont", str("Hel\xFFvetica")}}), std::nullopt);
  // The BaseFont string is not valid UTF-8, so `basefont` stays empty rather than holding a lossy
  // copy.
  EXPECT_FALSE(bad.basefont.has_value());
}

TEST(FontConstruction, Type0IdentityWithToUnicode) {
  // The second bfchar entry maps code 5 to an empty destination, which the test expects to read
  // back as empty text rather than no text.
  const std::string tounicode =
      "/CIDInit /ProcSet findresource begin\n1 begintocunicode\n"
      "2 beginbfchar\n<0041> <0061>\n<0005> <>\nendbfchar\nend\n";
  // In W, 65 followed by an array gives consecutive widths from 65. The object reference cannot be
  // resolved and is skipped. `70 72 250` gives codes 70 through 72 a width of 250 each.
  auto font_dict = dict({{"Encoding", name("Identity-H")},
                    {"W", Array{65, Array{500, 600}, PDFObjRef{3, 0}, 70, 72, 250}},
                    {"Widths", Array{1, 2, 3}},
                    {"DW", 0}});
  auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, tounicode, std::nullopt, true, "F2",
                                                    std::make_shared<const Cid2Unicode>());
  // The override pointer passed in is dropped for a composite font, and no code map is kept at
  // all.
  EXPECT_EQ(f.cid2unicode, nullptr);  // an override is not used for Type0 fonts
  EXPECT_TRUE(std::holds_alternative<IdentityCMap>(f.cmap.value));
  // Identity-H reads two bytes per code. The trailing lone byte 0x07 forms no code and is dropped.
  EXPECT_EQ(f.decode(std::string("\x00\x41\x00\x42\x07", 5)), (Codes{0x41, 0x42}));
  EXPECT_EQ(text(f, 0x41), "a");
  EXPECT_EQ(text(f, 5), "");  // an empty text is still an answer
  EXPECT_EQ(text(f, 0x42), "<none>");
  EXPECT_DOUBLE_EQ(f.char_width(65), 0.5);
  EXPECT_DOUBLE_EQ(f.char_width(66), 0.6);
  EXPECT_DOUBLE_EQ(f.char_width(71), 0.25);
  // DW is 0, so code 1 has width 0. The simple-font Widths array is not consulted when the font is
  // composite.
  EXPECT_DOUBLE_EQ(f.char_width(1), 0.0);  // DW 0, and Widths ignored beside W
  // A horizontal font's displacement carries the same 0.5 advance as `char_width` for code 65.
  EXPECT_EQ(f.char_disp(65), (CharDisp{CharDisp::Horizontal{0.5}}));
  EXPECT_EQ(f.fontname(), "F2");

  // ToUnicode data that parses to nothing falls through to the ToUnicode name
  auto g = PDFCIDFont::new_with_ttf_and_cid2unicode(
      dict({{"Encoding", name("Identity-H")}, {"ToUnicode", name("Identity-H")}}), "garbage", std::nullopt,
      true, std::nullopt, nullptr);
  // The ToUnicode bytes parse to no mappings, so the ToUnicode entry's own name, Identity-H,
  // supplies an identity text map: code 0x263A reads as U+263A.
  ASSERT_TRUE(g.unicode_map.has_value());
  EXPECT_EQ(text(g, 0x263A), "\xE2\x98\xBA");
}

TEST(FontConstruction, AdobeJapan1WithoutToUnicode) {
  // Without ToUnicode, text for this composite font comes from the Adobe-Japan1 collection named
  // by CIDSystemInfo. The UCS2 CMap decodes two bytes per code.
  auto font_dict = dict({{"Encoding", name("UniJIS-UCS2-H")},
                    {"CIDSystemInfo", PDFObject(dict({{"Registry", str("Adobe")},
                                                      {"Ordering", str("Japan1")},
                                                      {"Supplement", 4}}))}});
  auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, std::nullopt, std::nullopt, true, std::nullopt, nullptr);
  const CMap* cm = table_cmap(f);
  ASSERT_NE(cm, nullptr);
  EXPECT_EQ(*cm->name(), "UniJIS-UCS2-H");
  EXPECT_FALSE(f.is_vertical());
  EXPECT_EQ(f.decode("\x24\x22\x30\x21"), (Codes{0x2422, 0x3021}));
  EXPECT_EQ(text(f, 0x2422), "\xE3\x81\x82");  // hiragana a
  EXPECT_EQ(text(f, 0x3021), "\xE4\xBA\x9C");

  // Only the trailing -V of the CMap name changes, which makes the font vertical while decoding
  // stays the same.
  font_dict["Encoding"] = name("UniJIS-UCS2-V");
  auto v = PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, std::nullopt, std::nullopt, true, std::nullopt, nullptr);
  EXPECT_TRUE(v.is_vertical());
  EXPECT_EQ(v.decode("\x24\x22"), (Codes{0x2422}));

  // a custom CMap name: named, horizontal, no codes
  font_dict["Encoding"] = name("Custom-CMap");
  // An unknown CMap name still yields a named table CMap, but one that decodes no bytes at all.
  auto c = PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, std::nullopt, std::nullopt, true, std::nullopt, nullptr);
  ASSERT_NE(table_cmap(c), nullptr);
  EXPECT_EQ(*table_cmap(c)->name(), "Custom-CMap");
  EXPECT_FALSE(c.is_vertical());
  EXPECT_TRUE(c.decode("\x24\x22").empty());
}

TEST(FontConstruction, EmbeddedTrueTypeCmap) {
  // Each case decides whether the embedded TrueType program's own cmap may serve as the text
  // source. That happens only when the program is present and Registry and Ordering are strings
  // naming an accepted collection.
  const std::string ttf = tiny_truetype();
  struct Case {
    const char* what;
    PDFObject registry, ordering;
    bool has_ttf;
    bool want_text;
  };
  const Case cases[] = {
      {"Adobe-Identity", str("Adobe"), str("Identity"), true, true},
      {"Adobe-UCS, blanks trimmed", str(" Adobe\n"), str("UCS\xE3\x80\x80"), true, true},
      {"names are no collection", name("Adobe"), name("Identity"), true, false},
      {"no program", str("Adobe"), str("Identity"), false, false},
      {"other collection", str("Adobe"), str("GB1"), true, false},
  };
  // Every case uses Identity-H, so codes 36 and 61 are glyph ids looked up in the program's cmap.
  for (const auto& c : cases) {
    auto font_dict = dict({{"Encoding", name("Identity-H")},
                      {"CIDSystemInfo", PDFObject(dict({{"Registry", c.registry}, {"Ordering", c.ordering}}))}});
    auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(
        font_dict, std::nullopt, c.has_ttf ? std::optional<std::string_view>(ttf) : std::nullopt, true,
        std::nullopt, nullptr);
    EXPECT_EQ(text(f, 36), c.want_text ? "A" : "<none>") << c.what;
    EXPECT_EQ(text(f, 61), c.want_text ? "Z" : "<none>") << c.what;
  }
  // a damaged program is dropped; the font is still built
  auto font_dict = dict({{"CIDSystemInfo", PDFObject(dict({{"Registry", str("Adobe")}, {"Ordering", str("Identity")}}))}});
  // Only the first 40 bytes of the program are passed, so reading fails. The program is discarded
  // without a text map, and the font is still returned.
  auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, std::nullopt, std::string_view(ttf).substr(0, 40), true,
                                                    std::nullopt, nullptr);
  EXPECT_FALSE(f.unicode_map.has_value());

  // A program given by a loader is read only when its cmap is the font's
  // text source, and then gives the same text as the bytes would.
  struct Loads {
    std::string data;
    int calls = 0;
  };
  // The loader recovers the `Loads` record from the context pointer, counts the call and returns
  // the stored program bytes.
  auto load = [](const void* ctx) -> std::optional<std::string> {
    auto* l = static_cast<Loads*>(const_cast<void*>(ctx));
    ++l->calls;
    return l->data;
  };
  Loads loads{ttf};
  auto lazy = PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, std::nullopt, TrueTypeProgram(load, &loads), true,
                                                       std::nullopt, nullptr);
  // The loader runs once during construction, because the program's cmap is the only text source
  // here.
  EXPECT_EQ(loads.calls, 1);
  EXPECT_EQ(text(lazy, 36), "A");
  Loads unused{ttf};
  // A ToUnicode map supplies the text, so the program is never needed and its loader is never
  // called. The bfchar entry gives code 0x24 (36) the text "B".
  auto mapped = PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, std::string_view("1 beginbfchar\n<24> <0042>\nendbfchar\n"),
                                                         TrueTypeProgram(load, &unused), true, std::nullopt, nullptr);
  EXPECT_EQ(unused.calls, 0);
  EXPECT_EQ(text(mapped, 36), "B");
}

TEST(FontConstruction, VerticalFonts) {
  struct Case {
    const char* what;
    Dict font_dict;
    double default_width;
    double vy;
  };
  // Without a usable DW2 the vertical default is 880 for the y position and -1000 for the advance.
  // DW2 [900 -900] replaces both. A one-element DW2 or non-numbers fall back to the defaults, and
  // DW does not affect vertical fonts.
  const Case cases[] = {
      {"no DW2", dict({{"Encoding", name("Identity-V")}}), -1000.0, 880.0},
      {"DW2", dict({{"Encoding", name("Identity-V")}, {"DW2", Array{900, -900}}}), -900.0, 900.0},
      {"short DW2", dict({{"Encoding", name("Identity-V")}, {"DW2", Array{900}}}), -1000.0, 880.0},
      {"DW2 with non-numbers", dict({{"Encoding", name("Identity-V")}, {"DW2", Array{str("a"), name("b")}}}), -1000.0,
       880.0},
      {"DW is not read", dict({{"Encoding", name("Identity-V")}, {"DW", 500}}), -1000.0, 880.0},
  };
  for (const auto& c : cases) {
    auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(c.font_dict, std::nullopt, std::nullopt, true, std::nullopt, nullptr);
    EXPECT_TRUE(f.is_vertical()) << c.what;
    EXPECT_EQ(f.default_width(), c.default_width) << c.what;
    // The displacement's x position is left empty, so only the y position is compared against the
    // default.
    EXPECT_EQ(f.char_disp(7), (CharDisp{CharDisp::Vertical{std::nullopt, c.vy}})) << c.what;
    // The vertical advance is negative, so `char_width` is negative too: -1000 times 0.001 gives
    // -1.0.
    EXPECT_DOUBLE_EQ(f.char_width(7), c.default_width * 0.001) << c.what;
  }
  auto b = PDFCIDFont::new_with_ttf_and_cid2unicode(dict({{"Encoding", name("OneByteIdentityV")}}), std::nullopt,
                                                    std::nullopt, true, std::nullopt, nullptr);
  // This CMap name picks the one-byte identity variant, so each byte is its own code.
  EXPECT_TRUE(std::holds_alternative<IdentityCMapByte>(b.cmap.value));
  EXPECT_TRUE(b.is_vertical());
  EXPECT_EQ(b.decode("\x01\x02"), (Codes{1, 2}));
  // W is read for vertical fonts too
  auto w = PDFCIDFont::new_with_ttf_and_cid2unicode(dict({{"Encoding", name("Identity-V")}, {"W", Array{5, Array{700}}}}),
                                                    std::nullopt, std::nullopt, true, std::nullopt, nullptr);
  // W entries still apply in vertical writing: 700 becomes 0.7.
  EXPECT_DOUBLE_EQ(w.char_width(5), 0.7);
}

TEST(FontConstruction, StandardWidthIsTheEncodedGlyphs) {
  // The published width of the glyph the encoding names for each code;
  // -1: none, so the default width (no MissingWidth: 0).
  auto win = [](const char* base, const char* subtype = "Type1") {
    return dict({{"Subtype", name(subtype)}, {"BaseFont", name(base)}, {"Encoding", name("WinAnsiEncoding")}});
  };
  auto bare = [](const char* base) { return dict({{"Subtype", name("Type1")}, {"BaseFont", name(base)}}); };
  // Builds an encoding dictionary with Differences and an optional BaseEncoding; a null object
  // means the BaseEncoding entry is omitted. With `embedded`, a small FontFile stream is attached,
  // which changes which base encoding Symbol and ZapfDingbats use.
  auto diffs = [](const char* base, Array differences, PDFObject base_encoding = {}, bool embedded = false) {
    Dict enc = dict({{"Differences", PDFObject(std::move(differences))}});
    if (!base_encoding.is_null()) enc.insert_or_assign("BaseEncoding", std::move(base_encoding));
    Dict font = dict({{"Subtype", name("Type1")}, {"BaseFont", name(base)}, {"Encoding", PDFObject(std::move(enc))}});
    if (embedded)
      font.insert_or_assign("FontDescriptor",
                            PDFObject(dict({{"FontFile", PDFObject(PDFStream(Dict{}, model::Bytes("%!")))}})));
    return font;
  };
  struct Case {
    const char* what;
    Dict font;
    std::vector<std::pair<std::uint32_t, int>> widths;
  };
  // Each pair is a code and its expected width in glyph units, with -1 meaning the font has no
  // width for it.
  const Case cases[] = {
      {"Helvetica WinAnsi", win("Helvetica"),
       {{0x93, 333}, {0x94, 333}, {0x96, 556}, {0x97, 1000}, {0x95, 350}, {0x80, 556}, {0x41, 667},
        {0xAD, 333}, {0x81, 350}, {0xA0, 278}}},  // 0xA0 draws the glyph "space"
      {"Courier WinAnsi", win("Courier-Oblique"), {{0x9A, 600}, {0x20, 600}, {0x7F, 600}}},
      {"Times-Roman MacRoman",
       dict({{"Subtype", name("Type1")}, {"BaseFont", name("Times-Roman")}, {"Encoding", name("MacRomanEncoding")}}),
       {{0xD2, 444}, {0xD3, 444}, {0xD1, 1000}, {0xA5, 350}, {0xCA, 250}, {0xB9, -1}}},  // 0xB9: pi, no Latin glyph
      {"Times-Roman Standard", bare("Times-Roman"), {{0x27, 333}, {0x60, 333}, {0xA4, 167}, {0x80, -1}}},
      {"Helvetica Standard", bare("Helvetica"), {{0xB7, 350}, {0xC1, 333}}},
      {"Helvetica Differences",
       dict({{"Subtype", name("Type1")},
             {"BaseFont", name("Helvetica")},
             {"Encoding", PDFObject(dict({{"Differences", Array{65, name("bullet"), name("uni2014"),
                                                                  name("alpha"), name("f_i")}}}))}}),
       {{0x41, 350}, {0x42, 1000}, {0x43, -1}, {0x44, -1}, {0x45, 667}}},
      {"Arial TrueType WinAnsi", win("Arial,Bold", "TrueType"), {{0x93, 500}, {0x94, 500}, {0x41, 722}}},
      {"TimesNewRoman alias", win("TimesNewRoman,Italic"), {{0x93, 556}, {0x41, 611}}},
      {"Symbol built-in", bare("Symbol"),
       {{'a', 631}, {'b', 549}, {'g', 411}, {'d', 494}, {'p', 549}, {0xB7, 460}, {0x20, 250}, {0x80, -1}}},
      {"ZapfDingbats built-in", bare("ZapfDingbats"),
       {{0x21, 974}, {0x22, 961}, {0x20, 278}, {0x6C, 791}, {0xAC, 788}, {0x80, 390}, {0x7F, -1}}},
      {"subset prefix", win("ABCDEF+Helvetica"), {{0x41, -1}, {0x93, -1}}},
      // a symbolic standard font: Differences name its own glyphs, over its
      // built-in encoding unless a BaseEncoding is given or a program is
      // embedded (its encoding, which no document here reads: StandardEncoding)
      {"ZapfDingbats Differences", diffs("ZapfDingbats", Array{65, name("a1"), name("a2"), name("a3"), name("a4")}),
       {{0x41, 974}, {0x42, 961}, {0x43, 980}, {0x44, 719}, {0x45, 790}, {0x21, 974}, {0x20, 278}}},
      {"ZapfDingbats Differences over WinAnsi",
       diffs("ZapfDingbats", Array{65, name("a10"), name("bullet")}, name("WinAnsiEncoding")),
       {{0x41, 692}, {0x42, -1}, {0x21, -1}, {0x20, 278}}},
      {"Symbol Differences", diffs("Symbol", Array{65, name("bullet"), 200, name("a1")}),
       {{0x41, 460}, {0x42, 667}, {0x43, 722}, {0xC8, 768}, {0xB7, 460}}},  // a1 is no glyph of Symbol: 200 stays union
      {"Symbol Differences, a program embedded", diffs("Symbol", Array{65, name("bullet")}, {}, true),
       {{0x41, 460}, {0x42, -1}, {0x61, -1}}},
      {"Helvetica Differences keep StandardEncoding", diffs("Helvetica", Array{65, name("a1")}),
       {{0x41, 667}, {0x42, 667}, {0x27, 222}}},
  };
  for (const auto& c : cases) {
    // These fonts have Type1 or TrueType subtypes and no MissingWidth, so a code without a
    // standard width gets 0 rather than DW.
    auto f = PDFCIDFont::create(c.font, std::nullopt);
    // A width w is expected as w times 0.001, for example 333 gives 0.333. A negative w means 0.
    for (const auto& [code, w] : c.widths)
      EXPECT_DOUBLE_EQ(f.char_width(code), w < 0 ? 0.0 : w * 0.001) << c.what << " code " << code;
  }
  // the glyph gives the text too
  auto z = PDFCIDFont::create(diffs("ZapfDingbats", Array{65, name("a1"), name("a4"), name("a999")}), std::nullopt);
  EXPECT_EQ(text(z, 0x41), "\xE2\x9C\x81");
  EXPECT_EQ(text(z, 0x42), "\xE2\x98\x8E");
  EXPECT_EQ(text(z, 0x43), "\xE2\x9C\xA3");  // a name the font lacks keeps the built-in glyph (a30)
  EXPECT_EQ(text(z, 0x22), "\xE2\x9C\x82");
  auto s = PDFCIDFont::create(diffs("Symbol", Array{65, name("bullet")}), std::nullopt);
  EXPECT_EQ(text(s, 0x41) + text(s, 0x42) + text(s, 0x43), "\xE2\x80\xA2\xCE\x92\xCE\xA7");
  // ToUnicode says what the text means, not which glyph is drawn
  auto t = PDFCIDFont::create(win("Helvetica"), std::string("1 beginbfchar\n<95> <002A>\nendbfchar\n"));
  // The ToUnicode text replaces the code's text but not its glyph. The width stays the one the
  // WinAnsi glyph has in Helvetica, 350 units, as in the first case.
  EXPECT_EQ(text(t, 0x95), "*");
  EXPECT_DOUBLE_EQ(t.char_width(0x95), 0.35);
  // the code map the font is given (an embedded program's encoding) names the glyphs
  auto ov = std::make_shared<const Cid2Unicode>(Cid2Unicode{{0x41, "\xE2\x80\x94"}});
  // The override map is used as the code-to-glyph source for a simple font. Code 0x41 maps to a
  // glyph whose Helvetica width is 1000 units, so the result is 1.0.
  auto o = PDFCIDFont::new_with_ttf_and_cid2unicode(bare("Helvetica"), std::nullopt, std::nullopt, false,
                                                    std::nullopt, ov);
  EXPECT_DOUBLE_EQ(o.char_width(0x41), 1.0);
  // Code 0x42 is missing from the override, so it names no glyph. With subtype Type1 and no
  // MissingWidth, its width is 0.
  EXPECT_DOUBLE_EQ(o.char_width(0x42), 0.0);
}

TEST(FontConstruction, EncodingKindsAndOverride) {
  // an unresolved reference reads as absent: the default code map
  auto r = PDFCIDFont::create(dict({{"Encoding", PDFObject(PDFObjRef{9, 0})}}), std::nullopt);
  // The reference cannot be resolved, so the encoding counts as absent and the default
  // StandardEncoding map applies.
  EXPECT_NE(table_cmap(r), nullptr);
  ASSERT_NE(r.cid2unicode, nullptr);
  EXPECT_EQ(r.decode("AB"), (Codes{65, 66}));
  EXPECT_EQ(text(r, 39), "\xE2\x80\x99");  // StandardEncoding quoteright

  // an embedded CMap contributes only its name
  PDFStream st(dict({{"CMapName", name("Identity-H")}}), model::Bytes("ignored"));
  // Only the stream's CMapName is read, and the stream bytes are ignored. The name Identity-H then
  // selects the identity CMap.
  auto s = PDFCIDFont::new_with_ttf_and_cid2unicode(dict({{"Encoding", PDFObject(st)}}), std::nullopt,
                                                    std::nullopt, true, std::nullopt, nullptr);
  EXPECT_TRUE(std::holds_alternative<IdentityCMap>(s.cmap.value));
  // A CMapName that is not valid UTF-8 leaves the CMap without a name, so `name()` returns null.
  PDFStream st2(dict({{"CMapName", str("\xFF")}}), model::Bytes());
  auto s2 = PDFCIDFont::create(dict({{"Encoding", PDFObject(st2)}}), std::nullopt);
  ASSERT_NE(table_cmap(s2), nullptr);
  EXPECT_EQ(table_cmap(s2)->name(), nullptr);

  // a simple font with a two-byte identity map still reads single bytes
  auto i = PDFCIDFont::create(dict({{"Encoding", name("Identity-H")}}), std::nullopt);
  // A font not built as composite reads single bytes even under a two-byte CMap name.
  EXPECT_EQ(i.decode(std::string("\x00\x41", 2)), (Codes{0, 65}));

  // the override is used as it is
  auto ov = std::make_shared<const Cid2Unicode>(Cid2Unicode{{65, "Z"}});
  // For a simple font the override is kept as the very same shared pointer. Codes it does not list
  // have no text, even ones WinAnsi would map.
  auto o = PDFCIDFont::new_with_ttf_and_cid2unicode(dict({{"Encoding", name("WinAnsiEncoding")}}), std::nullopt,
                                                    std::nullopt, false, std::nullopt, ov);
  EXPECT_EQ(o.cid2unicode, ov);
  EXPECT_EQ(text(o, 65), "Z");
  EXPECT_EQ(text(o, 66), "<none>");
}

TEST(FontConstruction, UnicodeMapBeatsCodeMap) {
  // ToUnicode is consulted first for each code. Codes it does not list fall back to the
  // StandardEncoding code map.
  auto f = PDFCIDFont::create(Dict{}, std::string("1 beginbfchar\n<41> <0042>\nendbfchar\n"));
  EXPECT_EQ(f.decode("AC"), (Codes{65, 67}));
  EXPECT_EQ(text(f, 65), "B");
  EXPECT_EQ(text(f, 67), "C");  // falls back to the code map
}

TEST(FontConstruction, WidthsAndDefaults) {
  struct Case {
    const char* what;
    Dict font_dict;
    std::map<std::uint32_t, double> want;
    double dw;
  };
  // The expected map holds widths in raw glyph units as stored, before the 0.001 scaling.
  const Case cases[] = {
      {"W wins over Widths", dict({{"W", Array{1, Array{500, 600}}}, {"Widths", Array{9}}}), {{1, 500}, {2, 600}}, 1000},
      {"empty W leaves Widths", dict({{"W", Array{Array{1}}}, {"Widths", Array{9}}}), {{0, 9}}, 1000},
      {"FirstChar", dict({{"Widths", Array{250, 300}}, {"FirstChar", 32}}), {{32, 250}, {33, 300}}, 1000},
      {"no FirstChar", dict({{"Widths", Array{250, 300}}}), {{0, 250}, {1, 300}}, 1000},
      {"real FirstChar ignored", dict({{"Widths", Array{250}}, {"FirstChar", 32.0}}), {{0, 250}}, 1000},
      {"FirstChar below the codes", dict({{"Widths", Array{1, 2}}, {"FirstChar", -1}}), {{0, 2}}, 1000},
      {"FirstChar past the codes", dict({{"Widths", Array{1, 2}}, {"FirstChar", std::int64_t{4294967361}}}), {}, 1000},
      {"last codes", dict({{"Widths", Array{1, 2}}, {"FirstChar", std::int64_t{4294967294}}}),
       {{0xFFFFFFFEu, 1}, {0xFFFFFFFFu, 2}}, 1000},
      {"non-number keeps slot", dict({{"Widths", Array{250, str("x"), 300}}}), {{0, 250}, {2, 300}}, 1000},
      {"W as reference", dict({{"W", PDFObject(PDFObjRef{1, 0})}, {"Widths", Array{7}}}), {{0, 7}}, 1000},
      {"DW 0", dict({{"DW", 0}}), {}, 0},
      {"DW real", dict({{"DW", 250.5}}), {}, 250.5},
      {"DW string", dict({{"DW", str("500")}}), {}, 1000},
  };
  // A width entry without a value would be stored as NaN and never compare equal. So these cases
  // also require that every entry `for_each` reports holds a number.
  for (const auto& c : cases) {
    auto f = PDFCIDFont::create(c.font_dict, std::nullopt);
    std::map<std::uint32_t, double> got;
    // `got` records every code the widths table reports, keyed by code.
    f.widths().for_each([&](std::uint32_t k, const std::optional<double>& v) { got[k] = v.value_or(NAN); });
    EXPECT_EQ(got, c.want) << c.what;
    EXPECT_EQ(f.default_width(), c.dw) << c.what;
  }
  // a Widths array is one range: at most 65,536 codes
  Array big(70000, PDFObject(1));
  auto f = PDFCIDFont::create(dict({{"Widths", big}}), std::nullopt);
  EXPECT_EQ(f.widths().size(), 65536u);
}

// A Type 3 font's widths and descriptor descent are in its glyph space:
// its FontMatrix's a scales widths, its d the descent. Every other font, and
// a Type 3 font without a usable matrix, keeps thousandths.
TEST(FontConstruction, Type3ScaleByFontMatrix) {
  // `width_of_9` checks a code past Widths, so it shows the MissingWidth fallback in the font's
  // units.
  struct Case {
    const char* what;
    Dict font_dict;
    double width_of_0, width_of_9, descent;
  };
  auto fd = [](double descent) { return PDFObject(dict({{"Descent", descent}})); };
  const PDFObject fd_missing(dict({{"Descent", -32}, {"MissingWidth", 30}}));
  // With a = d = 0.01, a Type 3 width of 55 gives 0.55, MissingWidth 30 gives 0.3 and Descent -32
  // gives -0.32. The first case has no descriptor, so its descent is the plain default -0.25.
  const Array tenth{0.01, 0, 0, 0.01, 0, 0};
  // In the flipped matrix, d is negative: 2000 times 0.0005 gives 1.0, and Descent 400 times
  // -0.0005 gives -0.2. A short matrix or one holding a name is unusable, so thousandths apply: 55
  // gives 0.055.
  const Case cases[] = {
      {"Type3 with 0.01", dict({{"Subtype", name("Type3")}, {"FontMatrix", tenth}, {"Widths", Array{55}}}),
       0.55, 0.0, -0.25},
      {"Type3 descriptor descent", dict({{"Subtype", name("Type3")}, {"FontMatrix", tenth}, {"Widths", Array{55}},
                                         {"FontDescriptor", fd_missing}}),
       0.55, 0.3, -0.32},
      {"Type3 flipped matrix", dict({{"Subtype", name("Type3")},
                                     {"FontMatrix", Array{0.0005, 0, 0, -0.0005, 0, 0}},
                                     {"Widths", Array{2000}}, {"FontDescriptor", fd(400)}}),
       1.0, 0.0, -0.2},
      {"Type3 integer matrix", dict({{"Subtype", name("Type3")}, {"FontMatrix", Array{1, 0, 0, 1, 0, 0}},
                                     {"Widths", Array{2}}}),
       2.0, 0.0, -0.25},
      {"Type3 short matrix", dict({{"Subtype", name("Type3")}, {"FontMatrix", Array{0.01, 0, 0, 0.01}},
                                   {"Widths", Array{55}}, {"FontDescriptor", fd_missing}}),
       0.055, 0.03, -0.032},
      {"Type3 matrix with a name", dict({{"Subtype", name("Type3")},
                                         {"FontMatrix", Array{0.01, 0, 0, name("x"), 0, 0}}, {"Widths", Array{55}}}),
       0.055, 0.0, -0.25},
      {"Type1 matrix ignored", dict({{"Subtype", name("Type1")}, {"FontMatrix", tenth}, {"Widths", Array{55}},
                                     {"FontDescriptor", fd_missing}}),
       0.055, 0.03, -0.032},
  };
  for (const auto& c : cases) {
    auto f = PDFCIDFont::create(c.font_dict, std::nullopt);
    EXPECT_DOUBLE_EQ(f.char_width(0), c.width_of_0) << c.what;
    EXPECT_DOUBLE_EQ(f.char_width(9), c.width_of_9) << c.what;  // MissingWidth, else 0, in the same units
    EXPECT_DOUBLE_EQ(f.get_descent(), c.descent) << c.what;
  }
}

// A code a font gives no width: simple fonts advance by the descriptor's
// MissingWidth when it is a number, else not at all (DW is no key of
// theirs); composite fonts, and a dictionary naming no simple subtype, by DW,
// else a full em. A standard font's metrics still come before the default.
TEST(FontConstruction, DefaultWidthBySubtype) {
  struct Case {
    const char* what;
    Dict font_dict;
    bool is_type0;
    double width_of_9;
  };
  // MissingWidth is tried as an integer, a real and a name. Only numbers count: 250 gives 0.25 and
  // 120.5 gives 0.1205.
  const PDFObject missing(dict({{"MissingWidth", 250}}));
  const PDFObject missing_real(dict({{"MissingWidth", 120.5}}));
  const PDFObject missing_name(dict({{"MissingWidth", name("x")}}));
  // A descriptor given by an unresolved reference yields no MissingWidth. A dictionary without
  // Subtype reads DW, here 700 giving 0.7. The composite flag wins over a simple Subtype, so with
  // no DW the result is 1.0.
  const Case cases[] = {
      {"Type1", dict({{"Subtype", name("Type1")}, {"Widths", Array{500}}}), false, 0.0},
      {"Type1 ignores DW", dict({{"Subtype", name("Type1")}, {"DW", 700}}), false, 0.0},
      {"MMType1 MissingWidth", dict({{"Subtype", name("MMType1")}, {"FontDescriptor", missing}}), false, 0.25},
      {"TrueType MissingWidth real", dict({{"Subtype", name("TrueType")}, {"FontDescriptor", missing_real}}), false,
       0.1205},
      {"MissingWidth not a number", dict({{"Subtype", name("TrueType")}, {"FontDescriptor", missing_name}}), false,
       0.0},
      {"MissingWidth by reference", dict({{"Subtype", name("Type1")}, {"FontDescriptor", PDFObject(PDFObjRef{5, 0})}}),
       false, 0.0},
      {"no Subtype keeps DW", dict({{"DW", 700}, {"FontDescriptor", missing}}), false, 0.7},
      {"Type0 keeps DW", dict({{"Subtype", name("CIDFontType2")}, {"DW", 700}, {"FontDescriptor", missing}}), true,
       0.7},
      {"Type0 without DW", dict({{"Subtype", name("CIDFontType0")}, {"FontDescriptor", missing}}), true, 1.0},
      {"simple subtype built as composite", dict({{"Subtype", name("Type1")}}), true, 1.0},
  };
  for (const auto& c : cases) {
    auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(c.font_dict, std::nullopt, std::nullopt, c.is_type0,
                                                      std::nullopt, nullptr);
    EXPECT_DOUBLE_EQ(f.char_width(9), c.width_of_9) << c.what;
  }
  // a standard font lists its own widths; codes it does not list get 0
  auto helv = PDFCIDFont::create(dict({{"Subtype", name("Type1")}, {"BaseFont", name("Helvetica")}}), std::nullopt);
  // A built-in Helvetica width is used before any default. Code 9 is not listed in Helvetica's
  // metrics, so as a Type1 font with no MissingWidth it gets 0.
  EXPECT_DOUBLE_EQ(helv.char_width(65), 0.667);
  EXPECT_DOUBLE_EQ(helv.char_width(9), 0.0);
}

TEST(FontConstruction, DescentAndNames) {
  struct Case {
    const char* what;
    Dict font_dict;
    double descent;
    std::optional<std::string> basefont, fontname;
  };
  // Descent -200 gives -0.2, and -207.5 gives -0.2075. A Descent or descriptor that is an
  // unresolved reference leaves the -0.25 default. `fontname` prefers the descriptor's FontName
  // and accepts it as a string, while `basefont` comes only from BaseFont.
  const Case cases[] = {
      {"Descent", dict({{"FontDescriptor", PDFObject(dict({{"Descent", -200}}))}}), -0.2, std::nullopt, "F9"},
      {"Descent reference", dict({{"FontDescriptor", PDFObject(dict({{"Descent", PDFObject(PDFObjRef{2, 0})}}))}}),
       -0.25, std::nullopt, "F9"},
      {"descriptor reference", dict({{"FontDescriptor", PDFObject(PDFObjRef{2, 0})}}), -0.25, std::nullopt, "F9"},
      {"prefixed FontName",
       dict({{"BaseFont", name("Helvetica")},
             {"FontDescriptor", PDFObject(dict({{"FontName", name("ABCDEF+Helvetica")}, {"Descent", -207.5}}))}}),
       -0.2075, "Helvetica", "ABCDEF+Helvetica"},
      {"BaseFont only", dict({{"BaseFont", name("Helvetica")}}), -0.25, "Helvetica", "Helvetica"},
      {"FontName string", dict({{"FontDescriptor", PDFObject(dict({{"FontName", str("Foo")}}))}}), -0.25,
       std::nullopt, "Foo"},
  };
  for (const auto& c : cases) {
    // Every case passes "F9" as the fallback, which `fontname` returns when neither BaseFont nor
    // FontName names the font.
    auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(c.font_dict, std::nullopt, std::nullopt, false, "F9", nullptr);
    EXPECT_DOUBLE_EQ(f.get_descent(), c.descent) << c.what;
    EXPECT_EQ(f.basefont, c.basefont) << c.what;
    EXPECT_EQ(f.fontname(), c.fontname) << c.what;
  }
}

TEST(MockFont, Answers) {
  // Code 1 has an entry with no width, code 2 has 250 units, and the mock's default is 500.
  FontWidthMap w{{1, std::nullopt}, {2, 250.0}};
  MockPdfFont m(dict({{"FontName", name("Mock")}}), w, 500);
  // A width entry without a value falls back to the default, the same as an absent code (3): 500
  // gives 0.5.
  EXPECT_DOUBLE_EQ(m.char_width(1), 0.5);
  EXPECT_DOUBLE_EQ(m.char_width(2), 0.25);
  EXPECT_DOUBLE_EQ(m.char_width(3), 0.5);
  // The mock's text for a code is the code's decimal digits, up to the largest 32-bit value.
  EXPECT_EQ(m.to_unichr(65), "65");
  EXPECT_EQ(m.to_unichr(4294967295u), "4294967295");
  EXPECT_EQ(m.fontname(), "Mock");
  EXPECT_EQ(MockPdfFont(dict({{"FontName", str("Mock")}}), {}, 0).fontname(), std::nullopt);
  const PDFFont& iface = m;
  // Called through the base interface, the scale is still 0.001.
  EXPECT_EQ(iface.hscale(), 0.001);
}

}  // namespace
}  // namespace vantrel::font

namespace vantrel::font {
namespace {

// Every entry the constructor reads, given every kind of value, at the top
// level and inside the descriptor and the collection: construction never
// throws and the font answers.
TEST(FontConstruction, AnyKindInAnyEntryBuilds) {
  using model::PDFStream;
  // One value of each object kind, including extremes (1e300, NaN, negative, a non-UTF-8 string, a
  // nested mixed array, a dictionary, a stream and an unresolved reference), is tried in every
  // entry below.
  const std::vector<PDFObject> kinds = {
      PDFObject(),
      PDFObject(true),
      PDFObject(-3),
      PDFObject(1e300),
      PDFObject(std::numeric_limits<double>::quiet_NaN()),
      name("Identity-V"),
      str("\xFF\xFE"),
      PDFObject(Array{PDFObject(), -1, 2.5, name("x"), Array{1}}),
      PDFObject(dict({{"Registry", str("Adobe")}, {"Ordering", name("Japan1")}})),
      PDFObject(PDFStream(dict({{"CMapName", PDFObject(Array{})}}), model::Bytes("x"))),
      PDFObject(PDFObjRef{1, 0}),
  };
  const char* top[] = {"Encoding", "ToUnicode", "CIDSystemInfo", "W", "Widths", "FirstChar",
                       "DW", "DW2", "FontDescriptor", "BaseFont"};
  // Each pair puts the value one level down, inside the outer dictionary under the inner key.
  const char* nested[][2] = {{"FontDescriptor", "Descent"}, {"FontDescriptor", "FontName"},
                             {"CIDSystemInfo", "Registry"}, {"CIDSystemInfo", "Ordering"},
                             {"Encoding", "BaseEncoding"}, {"Encoding", "Differences"}};
  auto check = [](const Dict& font_dict) {
    for (bool type0 : {false, true}) {
      // Each dictionary is built both as simple and as composite, with a ToUnicode string and a
      // program string also given, so those parsing paths run too.
      auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, std::string("\x00\x01", 2), std::string("\x00"),
                                                        type0, "F", nullptr);
      // Every code decoded from these bytes is then asked for text, width and displacement. The
      // results are discarded, because only the absence of an exception is checked.
      for (auto c : f.decode(std::string("\x00\x41\xFF\xFE", 4))) {
        (void)f.to_unichr(c);
        (void)f.char_width(c);
        (void)f.char_disp(c);
      }
    }
  };
  // One entry at a time is set, so each failure report names the single key that caused it.
  for (const char* key : top)
    for (const auto& v : kinds) EXPECT_NO_THROW(check(dict({{key, v}}))) << key;
  for (const auto& [outer, inner] : nested)
    for (const auto& v : kinds)
      EXPECT_NO_THROW(check(dict({{outer, PDFObject(dict({{inner, v}}))}}))) << outer << "/" << inner;
}

}  // namespace
}  // namespace vantrel::font
