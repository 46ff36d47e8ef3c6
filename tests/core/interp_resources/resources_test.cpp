#include "interp/resources.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "document/font_cache.h"
#include "document/font_data_cache.h"
#include "document/pdf_builder.h"
#include "error/input_limits.h"
#include "font/pdf_font.h"
#include "map_resolver.h"
#include "tiny_truetype.h"

namespace vantrel::interp {
namespace {

using document::PDFDocument;
using document::testing::build_pdf;
using document::testing::open_pdf;
using document::testing::stream_body;
using model::Dict;
using model::PDFObject;
using model::PDFStream;

std::string deflate(std::string_view data) {
  uLongf n = compressBound(data.size());
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(n);
  return out;
}

// A ToUnicode CMap mapping one-byte codes to the given UTF-16BE hex texts.
std::string tounicode(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  std::string s =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /T def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n" +
      std::to_string(pairs.size()) + " beginbfchar\n";
  for (const auto& [code, text] : pairs) s += std::string("<") + code + "> <" + text + ">\n";
  return s + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

struct Doc {
  std::shared_ptr<PDFDocument> doc;
  // Object `n` as a direct dictionary.
  Dict dict(std::uint32_t n) const { return doc->getobj(n).as_dict(); }
};

// Object 1 is a catalog; the others are the test's.
Doc make_doc(std::map<std::uint32_t, std::string> objects) {
  objects.emplace(1, "<< /Type /Catalog >>");
  return Doc{open_pdf(build_pdf(objects).bytes)};
}

std::optional<std::string> text_of(const FontHandle& f, std::uint32_t code) { return f->to_unichr(code); }

TEST(InitResources, EmptyDictionaryGivesEmptyMaps) {
  Doc d = make_doc({});
  for (const PDFDocument* doc : {static_cast<const PDFDocument*>(nullptr), static_cast<const PDFDocument*>(d.doc.get())}) {
    auto r = init_resources(Dict{}, doc);
    EXPECT_TRUE(r.resources.empty());
    EXPECT_TRUE(r.fontmap.empty());
    EXPECT_TRUE(r.xobjmap.empty());
  }
}

TEST(InitResources, ReferencesNeedADocumentWhileDirectEntriesLoadWithout) {
  auto d = make_doc({
      {2, "<< /Font 3 0 R /XObject << /Fm1 4 0 R /NotAStream << /Subtype /Form >> >> >>"},
      {3, "<< /F1 5 0 R >>"},
      {4, stream_body("0 0 m", "/Subtype /Form /BBox [0 0 1 1]")},
      {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
  });
  // The parser cannot put a stream inside a dictionary, so build that one.
  Dict res = d.dict(2);
  Dict xobj = res.at("XObject").as_dict();
  Dict im_attrs;
  im_attrs.emplace("Subtype", PDFObject::name("Image"));
  im_attrs.emplace("Width", PDFObject(1));
  im_attrs.emplace("Height", PDFObject(1));
  xobj.insert_or_assign("Im0", PDFObject(PDFStream(std::move(im_attrs), model::Bytes("xx"))));
  res.insert_or_assign("XObject", PDFObject(std::move(xobj)));

  auto without = init_resources(res, nullptr);
  EXPECT_TRUE(without.fontmap.empty());
  ASSERT_EQ(without.xobjmap.size(), 1u);
  EXPECT_EQ(without.find_xobject("Im0")->get_data(), "xx");
  EXPECT_EQ(without.resources.size(), res.size());

  auto with = init_resources(res, d.doc.get());
  ASSERT_NE(with.find_font("F1"), nullptr);
  EXPECT_EQ((*with.find_font("F1"))->fontname(), "Helvetica");
  EXPECT_EQ(with.xobjmap.size(), 2u);  // Im0 and Fm1; the dictionary is left out
  EXPECT_NE(with.find_xobject("Fm1"), nullptr);
  EXPECT_EQ(with.find_xobject("NotAStream"), nullptr);
}

TEST(InitResources, StreamsGivenByReferenceAreSharedNotCopied) {
  // Exporters give every form its own resources naming every form: a copy
  // per loading (with its own dictionary) grew with the square of the forms.
  auto d = make_doc({
      {2, "<< /XObject << /Fm1 3 0 R /Im1 4 0 R >> >>"},
      {3, stream_body("0 0 m", "/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Fm1 3 0 R >> >>")},
      {4, stream_body("img", "/Subtype /Image /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 5 0 R >>")},
      {5, stream_body("globals")},
  });
  const PageResources a = init_resources(d.dict(2), d.doc.get());
  const PageResources b = init_resources(d.dict(2), d.doc.get());
  ASSERT_NE(a.find_xobject("Fm1"), nullptr);
  EXPECT_EQ(a.find_xobject("Fm1"), b.find_xobject("Fm1"));
  EXPECT_EQ(a.find_xobject("Fm1")->get_data(), "0 0 m");
  EXPECT_EQ(a.xobject_objid("Fm1"), std::optional<std::uint32_t>(3));
  // A stream that loading changes is the loading's own copy; the document's
  // object keeps its reference.
  ASSERT_NE(a.find_xobject("Im1"), nullptr);
  EXPECT_NE(a.find_xobject("Im1"), b.find_xobject("Im1"));
  EXPECT_TRUE(a.find_xobject("Im1")->get("DecodeParms")->as_dict().at("JBIG2Globals").is_stream());
  EXPECT_TRUE(d.doc->getobj(4).as_stream().get("DecodeParms")->as_dict().at("JBIG2Globals").is_ref());
}

TEST(InitResources, UnusableFontEntriesAreLeftOutAndTheOthersLoad) {
  auto d = make_doc({
      {2, "<< /Font << /F1 99 0 R /F2 3 0 R /F3 /Helvetica /F4 4 0 R >> >>"},
      {3, "<< /Type /Font /BaseFont /Courier >>"},
      {4, "[1 2 3]"},
  });
  auto r = init_resources(d.dict(2), d.doc.get());
  ASSERT_EQ(r.fontmap.size(), 1u);
  EXPECT_EQ(r.fontmap.at("F2")->fontname(), "Courier");
  // No Subtype: a simple font, which has a one-byte code map.
  EXPECT_NE(r.fontmap.at("F2")->cid2unicode, nullptr);
}

TEST(InitResources, Type0MergesTheDescendantWithTheParentsToUnicodeAndEncoding) {
  const std::string tu_parent = tounicode({{"01", "0041"}});
  const std::string tu_child = tounicode({{"01", "0042"}, {"02", "0043"}});
  auto d = make_doc({
      {2, "<< /Font << /Both 3 0 R /ChildOnly 4 0 R /NoKids 5 0 R /RefKids 6 0 R >> >>"},
      {3, "<< /Subtype /Type0 /BaseFont /Parent /Encoding /Identity-H /ToUnicode 10 0 R "
          "/DescendantFonts [7 0 R] >>"},
      {4, "<< /Subtype /Type0 /BaseFont /Parent /Encoding /Identity-H /DescendantFonts [7 0 R] >>"},
      {5, "<< /Subtype /Type0 /BaseFont /Lonely /DescendantFonts [] >>"},
      {6, "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts 8 0 R >>"},
      {7, "<< /Subtype /CIDFontType2 /BaseFont /Child /ToUnicode 11 0 R /W 9 0 R /DW 500 >>"},
      {8, "[7 0 R 5 0 R]"},
      {9, "[1 [250 750]]"},
      {10, stream_body(tu_parent)},
      {11, stream_body(tu_child)},
  });
  auto r = init_resources(d.dict(2), d.doc.get());
  ASSERT_EQ(r.fontmap.size(), 4u);
  const FontHandle& both = r.fontmap.at("Both");
  EXPECT_EQ(both->fontname(), "Child");  // built from the descendant
  EXPECT_EQ(text_of(both, 1), "A");      // the Type0 font's ToUnicode wins
  EXPECT_EQ(both->cid2unicode, nullptr);
  EXPECT_DOUBLE_EQ(both->char_width(1), 0.25);  // W resolved from a reference
  EXPECT_DOUBLE_EQ(both->char_width(2), 0.75);
  EXPECT_DOUBLE_EQ(both->char_width(3), 0.5);
  EXPECT_EQ(both->decode(std::string("\x00\x01", 2)), std::vector<std::uint32_t>{1});

  EXPECT_EQ(text_of(r.fontmap.at("ChildOnly"), 2), "C");  // only the descendant has one
  EXPECT_EQ(r.fontmap.at("NoKids")->fontname(), "Lonely");
  EXPECT_EQ(r.fontmap.at("NoKids")->cid2unicode, nullptr);  // still Type0
  EXPECT_EQ(r.fontmap.at("RefKids")->fontname(), "Child");
}

TEST(InitResources, IndirectEncodingSharesTheDocumentsMapDirectOneDoesNot) {
  auto d = make_doc({
      {2, "<< /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R >> >>"},
      {3, "<< /Subtype /Type1 /BaseFont /A /Encoding 6 0 R >>"},
      {4, "<< /Subtype /TrueType /BaseFont /B /Encoding 6 0 R >>"},
      {5, "<< /Subtype /Type1 /BaseFont /C /Encoding << /Differences [65 /B] >> >>"},
      {6, "<< /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [65 /Z] >>"},
  });
  auto r = init_resources(d.dict(2), d.doc.get());
  auto shared = r.fontmap.at("F1")->cid2unicode;
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(r.fontmap.at("F2")->cid2unicode, shared);
  EXPECT_EQ(text_of(r.fontmap.at("F1"), 65), "Z");
  EXPECT_NE(r.fontmap.at("F3")->cid2unicode, shared);
  EXPECT_EQ(text_of(r.fontmap.at("F3"), 65), "B");
}

TEST(InitResources, FontsNamingOnePartReadItOncePerWayOfReadingIt) {
  // Groups of fonts, each group naming a part alike: the fonts of a group
  // share one reading, and the document reads each group's once.
  struct Group {
    const char* prefix;
    int fonts;
    std::string body;
    bool widths = false;  // the part read is the widths, not the code map
  };
  const std::string clear = "/Encoding 256 array\ndup 69 /Omega put\nreadonly def\n";
  const Group groups[] = {
      {"Latin", 4, "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding 10 0 R >>"},
      {"TrueType", 2, "<< /Subtype /TrueType /BaseFont /Arial /Encoding 10 0 R >>"},
      {"Symbol", 3, "<< /Subtype /Type1 /BaseFont /Symbol /Encoding 10 0 R >>"},
      {"Zapf", 2, "<< /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding 10 0 R >>"},
      {"ZapfProgram", 2, "<< /Subtype /Type1 /BaseFont /ZapfDingbats /Encoding 10 0 R /FontDescriptor 20 0 R >>"},
      {"Diffs", 3, "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences 11 0 R >> >>"},
      {"DiffsWin", 2,
       "<< /Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding /Differences 11 0 R >> >>"},
      {"Descendant", 3, "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [12 0 R] >>", true},
      {"OwnDescendant", 2, "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [<< /W 13 0 R >>] >>", true},
      {"Widths", 3, "<< /Subtype /TrueType /FirstChar 65 /LastChar 67 /Widths 14 0 R >>", true},
      {"WidthsFrom60", 2, "<< /Subtype /TrueType /FirstChar 60 /Widths 14 0 R >>", true},
  };
  std::map<std::uint32_t, std::string> objects{
      {10, "<< /Differences [65 /a1 /bullet 69 /E] >>"},
      {11, "[65 /a1 /bullet 128 /quoteright]"},
      {12, "<< /Subtype /CIDFontType2 /DW 300 /W [65 [610 620] 70 80 900] >>"},
      {13, "[65 [710 720]]"},
      {14, "[510 520 530 540 550 560 570]"},
      {20, "<< /FontName /ZapfDingbats /FontFile 21 0 R >>"},
      {21, stream_body(clear, "/Length1 " + std::to_string(clear.size()))},
  };
  std::string fonts;
  std::uint32_t next = 100;
  for (const Group& g : groups)
    for (int i = 0; i < g.fonts; ++i) {
      objects.emplace(next, g.body);
      fonts += "/" + std::string(g.prefix) + std::to_string(i) + " " + std::to_string(next++) + " 0 R ";
    }
  objects.emplace(2, "<< /Font << " + fonts + ">> >>");
  auto d = make_doc(std::move(objects));
  const PageResources r = init_resources(d.dict(2), d.doc.get());
  std::set<const void*> distinct;
  for (const Group& g : groups) {
    // What tells a group's reading: the code map, or the widths.
    auto reading = [&](int i) -> const void* {
      const FontHandle& f = r.fontmap.at(g.prefix + std::to_string(i));
      return g.widths ? static_cast<const void*>(&f->widths()) : f->cid2unicode.get();
    };
    for (int i = 1; i < g.fonts; ++i) EXPECT_EQ(reading(i), reading(0)) << g.prefix;
    distinct.insert(reading(0));
  }
  // Latin and TrueType fonts read the dictionary alike; every other group
  // in its own way.
  EXPECT_EQ(r.fontmap.at("TrueType0")->cid2unicode, r.fontmap.at("Latin0")->cid2unicode);
  EXPECT_EQ(distinct.size(), std::size(groups) - 1);
  // The dictionary's readings, the Differences array's two, the two /W and
  // the two of /Widths; apart from them, the program's encoding.
  EXPECT_EQ(d.doc->font_parts().readings(), 4u + 2u + 2u + 2u);
  EXPECT_EQ(d.doc->font_data().readings(), 1u);

  const std::vector<std::tuple<const char*, std::uint32_t, std::optional<std::string>>> texts{
      {"Latin0", 65, "A"},              {"Latin0", 66, "\xE2\x80\xA2"},   {"Latin0", 39, "\xE2\x80\x99"},
      {"Symbol0", 65, "\xCE\x91"},      {"Symbol0", 69, "E"},             {"Zapf0", 65, "\xE2\x9C\x81"},
      {"Zapf0", 70, "\xE2\x9C\xA6"},   {"ZapfProgram0", 65, "\xE2\x9C\x81"}, {"ZapfProgram0", 70, std::nullopt},
      {"Diffs0", 128, "\xE2\x80\x99"}, {"Diffs0", 39, "\xE2\x80\x99"}, {"DiffsWin0", 39, "'"},
  };
  for (const auto& [name, code, text] : texts) EXPECT_EQ(text_of(r.fontmap.at(name), code), text) << name;
  const std::vector<std::tuple<const char*, std::uint32_t, double>> widths{
      {"Descendant0", 65, 0.61}, {"Descendant2", 70, 0.9}, {"Descendant1", 90, 0.3},
      {"OwnDescendant1", 66, 0.72}, {"OwnDescendant0", 67, 1.0},
      {"Widths2", 66, 0.52},        {"Widths0", 68, 0.0},        {"WidthsFrom600", 66, 0.57},
      {"WidthsFrom601", 60, 0.51},  {"WidthsFrom600", 67, 0.0}};
  for (const auto& [name, code, width] : widths) EXPECT_DOUBLE_EQ(r.fontmap.at(name)->char_width(code), width) << name;
}

TEST(InitResources, FontWithoutANameGetsItsResourceName) {
  auto d = make_doc({
      {2, "<< /Font << /F1 3 0 R /F9 3 0 R /G 4 0 R >> >>"},
      {3, "<< /Subtype /Type1 >>"},
      {4, "<< /Subtype /Type1 /FontDescriptor 5 0 R >>"},
      {5, "<< /FontName /FromDescriptor >>"},
  });
  for (int pass = 0; pass < 2; ++pass) {  // the second pass is served by the document's cache
    auto r = init_resources(d.dict(2), d.doc.get());
    EXPECT_EQ(r.fontmap.at("F1")->fontname(), "F1");
    EXPECT_EQ(r.fontmap.at("F9")->fontname(), "F9");
    EXPECT_EQ(r.fontmap.at("G")->fontname(), "FromDescriptor");
  }
}

TEST(InitResources, FontsByReferenceAreBuiltOncePerDocument) {
  auto d = make_doc({
      {2, "<< /Font << /F1 3 0 R >> >>"},
      {3, "<< /Subtype /TrueType /BaseFont /Shared /ToUnicode 4 0 R >>"},
      {4, stream_body(tounicode({{"41", "0061"}}))},
  });
  auto a = init_resources(d.dict(2), d.doc.get());
  auto b = init_resources(d.dict(2), d.doc.get());
  EXPECT_EQ(a.fontmap.at("F1"), b.fontmap.at("F1"));
  EXPECT_EQ(text_of(b.fontmap.at("F1"), 0x41), "a");
  EXPECT_EQ(d.doc->built_fonts().size(), 1u);
  // A direct font dictionary is built afresh.
  Dict direct;
  Dict fonts;
  fonts.emplace("F1", d.doc->getobj(3));
  direct.emplace("Font", PDFObject(std::move(fonts)));
  EXPECT_NE(init_resources(direct, d.doc.get()).fontmap.at("F1"), a.fontmap.at("F1"));
}

// The map a font holds when it was read from a stream shared with others.
const font::UnicodeMap* shared_map(const FontHandle& f) {
  if (!f->unicode_map) return nullptr;
  const auto* m = std::get_if<font::SharedUnicodeMap>(&f->unicode_map->value);
  return m ? m->map.get() : nullptr;
}

TEST(InitResources, FontsNamingOneFontStreamShareOneReadingOfIt) {
  // The Type 1 clear text is read up to /Length1 only: the entry after it
  // is not part of the encoding.
  const std::string clear = "/Encoding 256 array\ndup 65 /B put\n";
  const std::string type1 = clear + "dup 66 /C put\nreadonly def\n" + std::string(4000, ' ');
  auto d = make_doc({
      {2, "<< /Font << /T1 3 0 R /T2 4 0 R /U1 5 0 R /U2 6 0 R /C1 7 0 R /C2 8 0 R >> >>"},
      {3, "<< /Subtype /Type1 /FontDescriptor 20 0 R >>"},
      {4, "<< /Subtype /Type1 /FontDescriptor 20 0 R >>"},
      {5, "<< /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 22 0 R >>"},
      {6, "<< /Subtype /TrueType /BaseFont /Arial /ToUnicode 22 0 R >>"},
      {7, "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [9 0 R] >>"},
      {8, "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [10 0 R] >>"},
      {9, "<< /Subtype /CIDFontType2 /CIDSystemInfo 11 0 R /FontDescriptor 23 0 R >>"},
      {10, "<< /Subtype /CIDFontType2 /CIDSystemInfo 11 0 R /FontDescriptor 24 0 R >>"},
      {11, "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"},
      {20, "<< /FontFile 21 0 R >>"},
      {21, stream_body(deflate(type1), "/Filter /FlateDecode /Length1 " + std::to_string(clear.size()))},
      {22, stream_body(deflate(tounicode({{"41", "0061"}})), "/Filter /FlateDecode")},
      {23, "<< /FontFile2 25 0 R >>"},
      {24, "<< /FontFile2 25 0 R >>"},
      {25, stream_body(deflate(vantrel::testing::tiny_truetype()), "/Filter /FlateDecode")},
  });
  const PageResources r = init_resources(d.dict(2), d.doc.get());
  const auto& f = r.fontmap;
  for (const char* t : {"T1", "T2"}) {
    EXPECT_EQ(text_of(f.at(t), 65), "B");
    EXPECT_EQ(text_of(f.at(t), 66), std::nullopt);  // the entry past /Length1 is not read
  }
  EXPECT_EQ(f.at("T1")->cid2unicode, f.at("T2")->cid2unicode);
  EXPECT_EQ(text_of(f.at("U1"), 0x41), "a");
  ASSERT_NE(shared_map(f.at("U1")), nullptr);
  EXPECT_EQ(shared_map(f.at("U1")), shared_map(f.at("U2")));
  EXPECT_EQ(text_of(f.at("C1"), 36), "A");
  ASSERT_NE(shared_map(f.at("C1")), nullptr);
  EXPECT_EQ(shared_map(f.at("C1")), shared_map(f.at("C2")));
  EXPECT_EQ(d.doc->font_data().size(), 3u);
  // Without a document, direct streams are read as they stand.
  Dict direct;
  direct.emplace("ToUnicode", PDFObject(PDFStream(Dict{}, model::Bytes(tounicode({{"41", "0062"}})))));
  direct.emplace("Subtype", PDFObject::name("Type1"));
  Dict fonts;
  fonts.emplace("D", PDFObject(std::move(direct)));
  Dict resources;
  resources.emplace("Font", PDFObject(std::move(fonts)));
  EXPECT_EQ(text_of(init_resources(resources, nullptr).fontmap.at("D"), 0x41), "b");
}

// The map a composite font holds when it was read from an embedded CMap.
const font::CodeRangeCMap* embedded_map(const FontHandle& f) {
  const auto* m = std::get_if<font::SharedCodeRangeCMap>(&f->cmap.value);
  return m ? m->map.get() : nullptr;
}

TEST(InitResources, FontsNamingOneEmbeddedCMapShareOneReadingOfIt) {
  // Ranges of 65,536 four-byte codes each, and a cidchar inside the first.
  const std::string program =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Big-H def\n"
      "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange\n"
      "4 begincidrange <00000000> <0000FFFF> 1 <00010000> <0001FFFF> 70001 <00020000> <0002FFFF> 140001\n"
      "<00030000> <0003FFFF> 210001 endcidrange 1 begincidchar <00001234> 7 endcidchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  const std::string cmap = stream_body(deflate(program), "/Filter /FlateDecode /Type /CMap");
  std::map<std::uint32_t, std::string> objects{{30, cmap}, {31, "30 0 R"}, {32, cmap}};
  std::string fonts;
  for (std::uint32_t i = 0; i < 6; ++i) {
    const std::uint32_t n = 100 + 2 * i;
    // The last font names its own copy of the stream; the others one stream
    // by its number or through an alias.
    const char* encoding = i == 5 ? "32 0 R" : i % 2 ? "31 0 R" : "30 0 R";
    objects.emplace(n, std::string("<< /Subtype /Type0 /Encoding ") + encoding + " /DescendantFonts [" +
                           std::to_string(n + 1) + " 0 R] >>");
    objects.emplace(n + 1, "<< /Subtype /CIDFontType0 /DW 500 >>");
    fonts += "/C" + std::to_string(i) + " " + std::to_string(n) + " 0 R ";
  }
  objects.emplace(2, "<< /Font << " + fonts + ">> >>");
  auto d = make_doc(std::move(objects));
  const PageResources r = init_resources(d.dict(2), d.doc.get());
  ASSERT_EQ(r.fontmap.size(), 6u);
  const std::string shown("\0\0\x12\x34\0\x03\xFF\xFF\0\x01\0\x02", 12);
  for (const auto& [name, f] : r.fontmap) {
    EXPECT_EQ(f->cmap.decode_all(shown), (std::vector<std::uint32_t>{7, 210001 + 0xFFFF, 70003})) << name;
    ASSERT_NE(embedded_map(f), nullptr) << name;
    EXPECT_EQ(embedded_map(f)->codes().size(), 6u) << name;  // the cidchar splits its range in three
  }
  for (const char* name : {"C1", "C2", "C3", "C4"}) EXPECT_EQ(embedded_map(r.fontmap.at(name)), embedded_map(r.fontmap.at("C0")));
  EXPECT_NE(embedded_map(r.fontmap.at("C5")), embedded_map(r.fontmap.at("C0")));
  EXPECT_EQ(d.doc->font_data().readings(), 2u);
}

// An embedded CMap program of two-byte codes: `block` is a whole
// begincidchar or begincidrange block.
std::string cmap_program(const std::string& block) {
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
         "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
         block + "\nendcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// The readings a font's embedded map holds beneath its own ranges, the
// nearest first.
std::vector<const font::CodeRangeCMap*> used_maps(const FontHandle& f) {
  std::vector<const font::CodeRangeCMap*> out;
  for (const font::CodeRangeCMap* m = embedded_map(f); m;) {
    const auto* used = std::get_if<font::SharedCodeRangeCMap>(&m->base().value);
    m = used ? used->map.get() : nullptr;
    if (m) out.push_back(m);
  }
  return out;
}

// Fonts whose embedded CMaps use, through /UseCMap, one stream of 2,000
// one-code ranges (code c is CID 2c + 1); each maps <0042> to CID 9 itself.
// `chains` gives each font's streams below its own: a font names its own
// stream 200 + 10 i, which uses the next of the list, and so on; the last
// uses stream 30 (by its number, or "31" through an alias of it).
std::map<std::uint32_t, std::string> fonts_using_one_cmap(const std::vector<std::vector<std::uint32_t>>& chains) {
  std::string ranges = "2000 begincidrange\n";
  for (int c = 0; c < 2000; ++c) {
    char line[40];
    std::snprintf(line, sizeof line, "<%04X> <%04X> %d\n", c, c, 2 * c + 1);
    ranges += line;
  }
  std::map<std::uint32_t, std::string> objects{
      {30, stream_body(deflate(cmap_program(ranges + "endcidrange")), "/Filter /FlateDecode /Type /CMap")},
      {31, "30 0 R"}};
  const std::string own = cmap_program("1 begincidchar <0042> 9 endcidchar");
  std::string fonts;
  for (std::uint32_t i = 0; i < chains.size(); ++i) {
    const std::uint32_t n = 100 + 2 * i, head = 200 + 10 * i;
    std::vector<std::uint32_t> streams{head};
    streams.insert(streams.end(), chains[i].begin(), chains[i].end());
    for (std::size_t k = 0; k + 1 < streams.size(); ++k)
      objects.emplace(streams[k], stream_body(own, "/UseCMap " + std::to_string(streams[k + 1]) + " 0 R"));
    if (streams.back() != 30 && streams.back() != 31)
      objects.emplace(streams.back(), stream_body(own, "/UseCMap 30 0 R"));
    objects.emplace(n, "<< /Subtype /Type0 /Encoding " + std::to_string(head) + " 0 R /DescendantFonts [" +
                           std::to_string(n + 1) + " 0 R] >>");
    objects.emplace(n + 1, "<< /Subtype /CIDFontType0 /DW 500 >>");
    fonts += "/C" + std::to_string(i) + " " + std::to_string(n) + " 0 R ";
  }
  objects.emplace(2, "<< /Font << " + fonts + ">> >>");
  return objects;
}

TEST(InitResources, AStreamManyFontsUseIsReadOnceAndSharedBeneathEach) {
  // Fonts 0-3 use 30 directly, 4 through the alias 31, 5 and 6 through a
  // shared middle stream 50, 7 through a middle stream of its own (57).
  const std::vector<std::vector<std::uint32_t>> chains{{30}, {30}, {30}, {30}, {31}, {50}, {50}, {57}};
  auto d = make_doc(fonts_using_one_cmap(chains));
  const PageResources r = init_resources(d.dict(2), d.doc.get());
  ASSERT_EQ(r.fontmap.size(), chains.size());
  const std::string shown("\x00\x41\x00\x42\x07\xCF", 6);
  const font::CodeRangeCMap* large = used_maps(r.fontmap.at("C0")).back();
  EXPECT_EQ(large->codes().size(), 2000u);
  for (const auto& [name, f] : r.fontmap) {
    SCOPED_TRACE(name);
    EXPECT_EQ(f->cmap.decode_all(shown), (std::vector<std::uint32_t>{131, 9, 3999}));
    ASSERT_NE(embedded_map(f), nullptr);
    EXPECT_EQ(embedded_map(f)->codes().size(), 1u);  // its own range only, nothing copied
    const std::vector<const font::CodeRangeCMap*> used = used_maps(f);
    ASSERT_EQ(used.size(), name == "C5" || name == "C6" || name == "C7" ? 2u : 1u);
    EXPECT_EQ(used.back(), large);
  }
  EXPECT_EQ(used_maps(r.fontmap.at("C5")).front(), used_maps(r.fontmap.at("C6")).front());
  EXPECT_NE(used_maps(r.fontmap.at("C5")).front(), used_maps(r.fontmap.at("C7")).front());
  // As a table, a font's map holds what the readings beneath it map.
  const font::CMap table = embedded_map(r.fontmap.at("C5"))->to_cmap();
  for (const auto& [code, cid] : {std::pair<std::string, std::uint32_t>{std::string("\x00\x41", 2), 131},
                                  {std::string("\x00\x42", 2), 9}, {std::string("\x07\xCF", 2), 3999}}) {
    std::uint32_t got = 0;
    EXPECT_TRUE(table.lookup(code, got));
    EXPECT_EQ(got, cid);
  }
  // Each stream read once: 8 fonts' own, 50, 57 and 30.
  EXPECT_EQ(d.doc->font_data().readings(), 11u);
  // What the document keeps of them: the large reading once, not per font.
  const std::size_t kept = d.doc->font_data().embedded_cmap_budget()->used();
  EXPECT_GE(kept, large->bytes());
  EXPECT_LT(kept, 2 * large->bytes());
}

TEST(InitResources, ChainsOfUsedCMapsThatComeBackEnd) {
  // Stream 60 uses 61 and 61 uses 60; 70 uses 71, which uses itself.
  const std::string own60 = cmap_program("1 begincidrange <0041> <005A> 65 endcidrange");
  const std::string own61 = cmap_program("1 begincidrange <0020> <007E> 32 endcidrange");
  auto d = make_doc({
      {60, stream_body(own60, "/UseCMap 61 0 R")},
      {61, stream_body(own61, "/UseCMap 60 0 R")},
      {70, stream_body(own60, "/UseCMap 71 0 R")},
      {71, stream_body(own61, "/UseCMap 71 0 R")},
      {100, "<< /Subtype /Type0 /Encoding 60 0 R /DescendantFonts [104 0 R] >>"},
      {101, "<< /Subtype /Type0 /Encoding 61 0 R /DescendantFonts [104 0 R] >>"},
      {102, "<< /Subtype /Type0 /Encoding 70 0 R /DescendantFonts [104 0 R] >>"},
      {104, "<< /Subtype /CIDFontType0 /DW 500 >>"},
      {2, "<< /Font << /A 100 0 R /B 101 0 R /C 102 0 R >> >>"},
  });
  const PageResources r = init_resources(d.dict(2), d.doc.get());
  const std::string shown("\x00\x41\x00\x21", 4);
  for (const char* name : {"A", "B", "C"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(r.fontmap.at(name)->cmap.decode_all(shown), (std::vector<std::uint32_t>{65, 33}));
  }
}

#ifdef VANTREL_TEST_HOOKS
TEST(InitResources, EmbeddedCMapsKeepNoMoreThanTheDocumentsBudget) {
  // Room for the large reading and a few fonts' own, not for all eight:
  // the fonts past it read no map of their own (nor the one beneath).
  const std::vector<std::vector<std::uint32_t>> chains(8, std::vector<std::uint32_t>{30});
  auto d = make_doc(fonts_using_one_cmap(chains));
  const PageResources probe = init_resources(d.dict(2), d.doc.get());
  const std::size_t large = used_maps(probe.fontmap.at("C0")).back()->bytes();
  const std::size_t own = embedded_map(probe.fontmap.at("C0"))->bytes();

  auto small = make_doc(fonts_using_one_cmap(chains));
  small.doc->font_data().limit_embedded_cmaps(large + 3 * own + own / 2);
  const PageResources r = init_resources(small.dict(2), small.doc.get());
  std::size_t mapped = 0;
  for (const auto& [name, f] : r.fontmap) mapped += embedded_map(f) != nullptr;
  EXPECT_EQ(mapped, 3u);
  EXPECT_LE(small.doc->font_data().embedded_cmap_budget()->used(), large + 3 * own + own / 2);
}
#endif

// A stream is one whatever name reaches it: `30 7 R` reads object 30 (the
// generation a reference gives does not choose the object), and so does an
// object whose whole body is `30 0 R`, or a chain of them. Every font naming
// a stream in any of these ways shares the one reading of it.
TEST(InitResources, EveryNameOfOneFontStreamFindsItsOneReading) {
  constexpr int kNames = 64;
  const std::string clear = "/Encoding 256 array\ndup 65 /B put\nreadonly def\n";
  std::map<std::uint32_t, std::string> objects{
      {30, stream_body(deflate(tounicode({{"41", "0061"}})), "/Filter /FlateDecode")},
      {31, stream_body(deflate(vantrel::testing::tiny_truetype()), "/Filter /FlateDecode")},
      {32, stream_body(deflate(clear + std::string(400, ' ')),
                       "/Filter /FlateDecode /Length1 " + std::to_string(clear.size()))},
      {33, "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"},
  };
  std::string fonts;
  std::uint32_t next = 100;
  // Names of stream `s`: `s i R` for i from 1, an alias object each, and
  // aliases of those aliases.
  auto names_of = [&](std::uint32_t s) {
    std::vector<std::string> names;
    for (int i = 1; i <= kNames; ++i) names.push_back(std::to_string(s) + " " + std::to_string(i) + " R");
    for (int i = 0; i < kNames; ++i) {
      objects.emplace(next, std::to_string(s) + " 0 R");
      names.push_back(std::to_string(next++) + " 0 R");
    }
    for (int i = 0; i < kNames; ++i) {
      objects.emplace(next, std::to_string(next - kNames) + " 0 R");
      names.push_back(std::to_string(next++) + " 0 R");
    }
    return names;
  };
  auto add_font = [&](const std::string& prefix, std::string body) {
    const std::uint32_t n = next++;
    objects.emplace(n, std::move(body));
    fonts += "/" + prefix + std::to_string(n) + " " + std::to_string(n) + " 0 R ";
  };
  for (const std::string& name : names_of(30)) add_font("U", "<< /Subtype /Type1 /ToUnicode " + name + " >>");
  for (const std::string& name : names_of(31)) {
    const std::uint32_t cid = next++, fd = next++;
    objects.emplace(fd, "<< /FontFile2 " + name + " >>");
    objects.emplace(cid, "<< /Subtype /CIDFontType2 /CIDSystemInfo 33 0 R /FontDescriptor " + std::to_string(fd) +
                             " 0 R >>");
    add_font("C", "<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [" + std::to_string(cid) + " 0 R] >>");
  }
  for (const std::string& name : names_of(32)) {
    const std::uint32_t fd = next++;
    objects.emplace(fd, "<< /FontFile " + name + " >>");
    add_font("T", "<< /Subtype /Type1 /FontDescriptor " + std::to_string(fd) + " 0 R >>");
  }
  objects.emplace(2, "<< /Font << " + fonts + ">> >>");
  auto d = make_doc(std::move(objects));
  const PageResources r = init_resources(d.dict(2), d.doc.get());
  ASSERT_EQ(r.fontmap.size(), 9u * kNames);
  // What each kind of font shows for one code.
  const std::map<char, std::pair<std::uint32_t, std::string>> shows{{'U', {0x41, "a"}}, {'C', {36, "A"}},
                                                                      {'T', {65, "B"}}};
  std::map<char, const void*> seen;
  for (const auto& [name, f] : r.fontmap) {
    const void* reading = name[0] == 'T' ? static_cast<const void*>(f->cid2unicode.get()) : shared_map(f);
    ASSERT_NE(reading, nullptr) << name;
    EXPECT_EQ(seen.emplace(name[0], reading).first->second, reading) << name;
    const auto& [code, text] = shows.at(name[0]);
    EXPECT_EQ(text_of(f, code), text) << name;
  }
  EXPECT_EQ(d.doc->font_data().readings(), 3u);
  EXPECT_EQ(d.doc->font_data().size(), 3u);
}

TEST(FontStreams, ReadByTheRulesWithAndWithoutDocument) {
  const std::string cmap = tounicode({{"01", "0041"}});
  const std::string packed = deflate(cmap);
  auto d = make_doc({
      {2, stream_body(packed, "/Filter /FlateDecode")},
      {3, "<< /FontFile3 2 0 R >>"},
      {4, "<< /FontFile2 2 0 R >>"},
  });
  Dict font_dict;
  Dict attrs;
  attrs.emplace("Filter", PDFObject::name("FlateDecode"));
  font_dict.emplace("ToUnicode", PDFObject(PDFStream(attrs, model::Bytes(packed))));
  EXPECT_EQ(extract_tounicode(font_dict, nullptr), packed);  // no document: raw bytes, still compressed
  EXPECT_EQ(extract_tounicode(font_dict, d.doc.get()), cmap);
  font_dict.insert_or_assign("ToUnicode", PDFObject(model::PDFObjRef{2, 0}));
  EXPECT_EQ(extract_tounicode(font_dict, nullptr), std::nullopt);
  EXPECT_EQ(extract_tounicode(font_dict, d.doc.get()), cmap);
  font_dict.insert_or_assign("ToUnicode", PDFObject::name("Identity-H"));
  EXPECT_EQ(extract_tounicode(font_dict, d.doc.get()), std::nullopt);

  font_dict.insert_or_assign("FontDescriptor", PDFObject(model::PDFObjRef{3, 0}));
  EXPECT_EQ(extract_fontfile2(font_dict, d.doc.get()), std::nullopt);  // only FontFile2 counts
  font_dict.insert_or_assign("FontDescriptor", PDFObject(model::PDFObjRef{4, 0}));
  EXPECT_EQ(extract_fontfile2(font_dict, d.doc.get()), cmap);
  EXPECT_EQ(extract_fontfile2(font_dict, nullptr), std::nullopt);
}

TEST(Jbig2, FilterTest) {
  // The filter and its elements read by the rule: given by reference, as
  // in place; a reference that names nothing (or met without a resolver)
  // names no filter.
  const test_refs::MapResolver objects({
      {5, PDFObject::name("JBIG2Decode")},
      {6, PDFObject(model::Array{PDFObject::name("FlateDecode"), test_refs::ref(5)})},
      {7, PDFObject::name("FlateDecode")},
  });
  struct Case {
    PDFObject filter;
    bool want;
    bool want_without_resolver;
  };
  const Case cases[] = {
      {PDFObject::name("JBIG2Decode"), true, true},
      {PDFObject::name("jbig2decode"), true, true},
      {PDFObject::name("JBIG2Decode "), false, false},
      {PDFObject::name("JBIG2"), false, false},
      {PDFObject(model::Array{PDFObject::name("FlateDecode"), PDFObject::name("JBig2Decode")}), true, true},
      {PDFObject(model::Array{PDFObject::name("FlateDecode")}), false, false},
      {PDFObject::string("JBIG2Decode"), false, false},
      {test_refs::ref(5), true, false},
      {test_refs::ref(6), true, false},
      {PDFObject(model::Array{test_refs::ref(7), test_refs::ref(5)}), true, false},
      {test_refs::ref(7), false, false},
      {test_refs::ref(99), false, false},
  };
  for (const Case& c : cases) {
    Dict attrs;
    attrs.emplace("Filter", c.filter);
    const PDFStream s(attrs, model::Bytes());
    EXPECT_EQ(stream_has_jbig2_filter(s, &objects), c.want);
    EXPECT_EQ(stream_has_jbig2_filter(s, nullptr), c.want_without_resolver);
  }
  EXPECT_FALSE(stream_has_jbig2_filter(PDFStream(Dict{}, model::Bytes()), &objects));
}

TEST(Jbig2, GlobalsResolvedInPlaceAndFailuresKept) {
  auto d = make_doc({
      {2, "<< /XObject << /Im1 3 0 R /Im2 4 0 R /Im3 5 0 R /Im4 6 0 R >> >>"},
      {3, stream_body("img", "/Subtype /Image /Filter [/FlateDecode /JBIG2Decode] "
                             "/DecodeParms [null << /JBIG2Globals 12 0 R >>]")},
      {4, stream_body("img", "/Subtype /Image /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 99 0 R >>")},
      {5, stream_body("img", "/Subtype /Image /Filter /FlateDecode /DecodeParms << /JBIG2Globals 12 0 R >>")},
      // The filter given by reference is a JBIG2 filter all the same.
      {6, stream_body("img", "/Subtype /Image /Filter 13 0 R /DecodeParms [null << /JBIG2Globals 12 0 R >>]")},
      {12, stream_body("globals")},
      {13, "[/FlateDecode 14 0 R]"},
      {14, "/JBIG2Decode"},
  });
  auto r = init_resources(d.dict(2), d.doc.get());
  for (const char* name : {"Im1", "Im4"}) {
    SCOPED_TRACE(name);
    const PDFObject* p1 = r.find_xobject(name)->get("DecodeParms");
    ASSERT_TRUE(p1 && p1->is_array());
    ASSERT_EQ(p1->as_array().size(), 2u);
    EXPECT_TRUE(p1->as_array()[0].is_null());
    const PDFObject& g = p1->as_array()[1].as_dict().at("JBIG2Globals");
    ASSERT_TRUE(g.is_stream());
    EXPECT_EQ(g.as_stream().get_data(), "globals");
  }
  EXPECT_TRUE(r.find_xobject("Im2")->get("DecodeParms")->as_dict().at("JBIG2Globals").is_ref());
  // Not JBIG2: left alone.
  EXPECT_TRUE(r.find_xobject("Im3")->get("DecodeParms")->as_dict().at("JBIG2Globals").is_ref());
}

// Arrays and dictionaries in a resolved value: each is an object the walk
// resolved, or one that came inside one.
std::size_t containers(const PDFObject& o) {
  std::size_t n = 0;
  if (const model::Array* a = o.if_array()) {
    n = 1;
    for (const PDFObject& e : *a) n += containers(e);
  } else if (o.is_dict()) {
    n = 1;
  }
  return n;
}

TEST(DecodeParms, CyclesAndFanOutEndQuickly) {
  std::map<std::uint32_t, std::string> objs = {
      {2, "[2 0 R << /JBIG2Globals 3 0 R >>]"},  // holds itself
      {3, stream_body("g")},
      {4, "5 0 R"},
      {5, "[4 0 R]"},  // a reference chain back into the array
  };
  // 40 levels, each an array holding the next level twice: 2^40 paths.
  for (std::uint32_t i = 0; i < 40; ++i)
    objs.emplace(100 + i, "[" + std::to_string(101 + i) + " 0 R " + std::to_string(101 + i) + " 0 R]");
  objs.emplace(140, "<< /JBIG2Globals 3 0 R >>");
  auto d = make_doc(objs);
  const PDFDocument& doc = *d.doc;

  PDFObject self = resolve_decode_parms(PDFObject(model::PDFObjRef{2, 0}), doc);
  ASSERT_TRUE(self.is_array());
  EXPECT_TRUE(self.as_array()[0].is_ref());  // cut where it repeats
  EXPECT_TRUE(self.as_array()[1].as_dict().at("JBIG2Globals").is_stream());

  PDFObject chain = resolve_decode_parms(PDFObject(model::PDFObjRef{4, 0}), doc);
  ASSERT_TRUE(chain.is_array());

  // The work is bounded by the resolutions allowed for one value, not by
  // the paths: the value holds no more resolved objects than that.
  PDFObject fan = resolve_decode_parms(PDFObject(model::PDFObjRef{100, 0}), doc);
  EXPECT_TRUE(fan.is_array());
  EXPECT_LE(containers(fan), limits::kMaxResolvedNodes);
  EXPECT_GT(containers(fan), 40u);

  // Direct values pass through; a failing reference stays.
  EXPECT_EQ(resolve_decode_parms(PDFObject(7), doc), PDFObject(7));
  EXPECT_TRUE(resolve_decode_parms(PDFObject(model::PDFObjRef{77, 0}), doc).is_ref());
}

}  // namespace
}  // namespace vantrel::interp
