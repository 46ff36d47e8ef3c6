// Composite fonts without a ToUnicode CMap, read through predefined CMaps
// and collection Unicode tables. The data files are tiny ones written here,
// so the tests need no installed data; the directories are process-wide,
// which is why these tests have a binary of their own.
#include "font/predefined_cmaps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "font/pdf_font.h"
#include "gzip_text.h"

namespace vantrel::font {
namespace {

namespace fs = std::filesystem;
using model::Array;
using model::Dict;
using model::PDFObject;
using Codes = std::vector<std::uint32_t>;

using test_gzip::gzip;

// 90ms-RKSJ-H: one-byte "A" is CID 34, Shift-JIS 82 A0 ("あ") CID 843 and
// 88 EA ("一") CID 1200. The -V map sends 81 5B ("ー") to its vertical CID.
// The Japan1 table knows no CID 9250, the JIS X 0208 code of "ぃ" that the
// built-in table would answer for.
class PredefinedCMaps : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new fs::path(fs::temp_directory_path() / ("vantrel_predefined_" + std::to_string(::getpid())));
    fs::remove_all(*root_);
    fs::create_directories(*root_ / "first");
    fs::create_directories(*root_ / "second");
    write("first/90ms-RKSJ-H.json.gz", gzip(R"({"CODE2CID": {"65": 34, "130": {"160": 843}, "136": {"234": 1200}}})"));
    write("second/90ms-RKSJ-H.json.gz", gzip(R"({"CODE2CID": {"65": 1}})"));
    write("second/90ms-RKSJ-V.json.gz",
          gzip(R"({"IS_VERTICAL": true, "CODE2CID": {"130": {"160": 843}, "129": {"91": 7891}}})"));
    write("first/to-unicode-Adobe-Japan1.json.gz",
          gzip(R"({"CID2UNICHR_H": {"34": "A", "843": "\u3042", "1200": "\u4e00", "7891": "\u30fc"},)"
               R"( "CID2UNICHR_V": {"843": "\u3042", "7891": "\ufe31"}})"));
    write("first/to-unicode-Adobe-GB1.json.gz", gzip(R"({"CID2UNICHR_H": {"34": "A"}})"));
    write("first/Broken-H.json.gz", "not gzip");
    write("Outside-H.json.gz", gzip(R"({"CODE2CID": {"65": 34}})"));
    set_predefined_cmap_directories({*root_ / "first", *root_ / "second"});
  }
  static void TearDownTestSuite() { fs::remove_all(*root_); }

  static void write(const fs::path& rel, std::string_view bytes) {
    std::ofstream(*root_ / rel, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  static inline fs::path* root_ = nullptr;
};

Dict cid_font_dict(const char* encoding, const char* ordering) {
  Dict info;
  info.emplace("Registry", PDFObject::string("Adobe"));
  info.emplace("Ordering", PDFObject::string(ordering));
  Dict d;
  d.emplace("Subtype", PDFObject::name("CIDFontType0"));
  d.emplace("Encoding", PDFObject::name(encoding));
  d.emplace("CIDSystemInfo", PDFObject(std::move(info)));
  d.emplace("W", PDFObject(Array{34, Array{500}, 843, Array{900}}));
  return d;
}

PDFCIDFont type0(const Dict& d, std::optional<std::string_view> tounicode = std::nullopt) {
  return PDFCIDFont::new_with_ttf_and_cid2unicode(d, tounicode, std::nullopt, true, std::nullopt, nullptr);
}

std::string text(const PDFCIDFont& f, std::uint32_t cid) { return f.to_unichr(cid).value_or("<none>"); }

TEST_F(PredefinedCMaps, CodesDecodeThroughTheNamedCMapAndCidsReadTheCollection) {
  const PDFCIDFont f = type0(cid_font_dict("90ms-RKSJ-H", "Japan1"));
  EXPECT_FALSE(f.vertical);
  // the first directory holding the file wins; bytes no code covers are skipped
  EXPECT_EQ(f.decode("A\x82\xA0\x88\xEA\xFF"), (Codes{34, 843, 1200}));
  EXPECT_EQ(text(f, 34), "A");
  EXPECT_EQ(text(f, 843), "\xE3\x81\x82");
  EXPECT_EQ(text(f, 1200), "\xE4\xB8\x80");
  EXPECT_DOUBLE_EQ(f.char_width(843), 0.9);  // widths are keyed by the CID the CMap gives
  EXPECT_EQ(text(f, 9250), "<none>");
}

TEST_F(PredefinedCMaps, IdentityFontReadsTheCollectionByCid) {
  const PDFCIDFont f = type0(cid_font_dict("Identity-H", "Japan1"));
  EXPECT_TRUE(std::holds_alternative<IdentityCMap>(f.cmap.value));
  EXPECT_EQ(f.decode(std::string("\x03\x4B\x24\x22", 4)), (Codes{843, 9250}));
  EXPECT_EQ(text(f, 843), "\xE3\x81\x82");
  EXPECT_EQ(text(f, 9250), "<none>");
}

TEST_F(PredefinedCMaps, VerticalNamesUseTheVerticalTable) {
  const PDFCIDFont f = type0(cid_font_dict("90ms-RKSJ-V", "Japan1"));
  EXPECT_TRUE(f.vertical);
  EXPECT_EQ(f.decode("\x81\x5B\x82\xA0"), (Codes{7891, 843}));
  EXPECT_EQ(text(f, 7891), "\xEF\xB8\xB1");
  EXPECT_EQ(text(f, 843), "\xE3\x81\x82");
  EXPECT_EQ(text(f, 1200), "<none>");  // only in the horizontal table
  const PDFCIDFont g = type0(cid_font_dict("Identity-V", "Japan1"));
  EXPECT_EQ(text(g, 7891), "\xEF\xB8\xB1");
}

TEST_F(PredefinedCMaps, AToUnicodeCMapComesFirst) {
  const std::string tounicode = "1 beginbfchar\n<034B> <0078>\nendbfchar\n";
  const PDFCIDFont f = type0(cid_font_dict("Identity-H", "Japan1"), tounicode);
  EXPECT_EQ(text(f, 843), "x");
  EXPECT_EQ(text(f, 1200), "<none>");
}

// Where a file is missing the font reads as it did without data files.
TEST_F(PredefinedCMaps, MissingFilesKeepTheBuiltInReading) {
  const PDFCIDFont gbk = type0(cid_font_dict("GBK-EUC-H", "GB1"));
  EXPECT_EQ(gbk.decode("\xD6\xD0"), (Codes{0xD6D0}));
  EXPECT_EQ(text(gbk, 34), "A");  // the collection file is there
  const PDFCIDFont cns = type0(cid_font_dict("B5pc-H", "CNS1"));
  EXPECT_EQ(cns.decode("\xA4\xA4"), (Codes{0xA4A4}));
  EXPECT_FALSE(cns.unicode_map.has_value());
  // a file that cannot be read counts as missing
  const PDFCIDFont broken = type0(cid_font_dict("Broken-H", "Japan1"));
  EXPECT_TRUE(broken.decode("A").empty());
}

TEST_F(PredefinedCMaps, SimpleFontsLookNothingUp) {
  Dict d = cid_font_dict("90ms-RKSJ-H", "Japan1");
  const PDFCIDFont f = PDFCIDFont::create(d, std::nullopt);
  EXPECT_EQ(f.decode("A\x82"), (Codes{0x41, 0x82}));
  EXPECT_EQ(text(f, 34), "\"");  // StandardEncoding's quotedbl, not the collection's "A"
}

TEST_F(PredefinedCMaps, TablesAreReadOnceAndShared) {
  const CMap* first = predefined_cmap("90ms-RKSJ-H");
  ASSERT_NE(first, nullptr);
  std::vector<const CMap*> cmaps(8);
  std::vector<const UnicodeMap*> tables(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      cmaps[i] = predefined_cmap("90ms-RKSJ-H");
      tables[i] = collection_unicode_map("Adobe-Japan1", i % 2 == 1);
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(cmaps[i], first);
    EXPECT_EQ(tables[i], collection_unicode_map("Adobe-Japan1", i % 2 == 1));
  }
  EXPECT_NE(tables[0], tables[1]);
  const PDFCIDFont a = type0(cid_font_dict("90ms-RKSJ-H", "Japan1"));
  const auto* shared = std::get_if<PredefinedCMap>(&a.cmap.value);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->map, first);
}

TEST_F(PredefinedCMaps, NamesFindOnlyFilesInsideTheDirectories) {
  // a path, even one to a file that is there, is no name: each spelling would be another copy
  for (const char* name : {"../Outside-H", "/etc/passwd", "", "Nowhere-H", "./90ms-RKSJ-H", "../first/90ms-RKSJ-H"})
    EXPECT_EQ(predefined_cmap(name), nullptr) << name;
  EXPECT_EQ(predefined_cmap("Broken-H"), nullptr);
  // only the four collections are looked up
  EXPECT_EQ(collection_unicode_map("Adobe-Identity", false), nullptr);
  EXPECT_EQ(collection_unicode_map("../first/to-unicode-Adobe-Japan1", false), nullptr);
  EXPECT_EQ(collection_unicode_map("Adobe-Korea1", false), nullptr);
}

}  // namespace
}  // namespace vantrel::font
