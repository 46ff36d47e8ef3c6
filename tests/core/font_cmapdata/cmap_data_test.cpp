/*
 * Tests loading gzip-compressed JSON CMap data. A fixture builds a separate directory tree of
 * .json.gz files for each test and loads them by name through load_cmap_json and to_cmap. Those
 * tests check that names able to escape the search directories are refused, that directories are
 * tried in order, that only the first gzip member is read, and that broken containers report a
 * parse or open error. Two further tests parse JSON text directly with CMapJson::parse, checking
 * layout errors, the order in which keys are visited, and which of several spellings of one code
 * is kept.
 */
#include "font/cmap_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "error/error.h"
#include "error/input_limits.h"
#include "gzip_text.h"

namespace vantrel::font {
namespace {

namespace fs = std::filesystem;

using test_gzip::gzip;

class CMapDataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs and separate tests out of each other's
    // trees; remove_all clears anything left over from an earlier run under the same name.
    root_ = fs::temp_directory_path() / ("vantrel_cmapdata_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "maps" / "sub");
    // mapsx has maps as a string prefix, so the symlinked Sib-H case below expects a file there to
    // be refused even though its path text starts like the search directory.
    fs::create_directories(root_ / "mapsx");
    dirs_ = {root_ / "maps"};
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path write(const fs::path& rel, std::string_view bytes) {
    fs::path p = root_ / rel;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

  // Reduces a load to one comparable string: "loaded" on success, "not found: " plus the text for
  // a CMapNotFound error, or the bare text otherwise, so a single compare checks both kind and
  // message.
  std::string error_text(std::string_view name) {
    try {
      load_cmap_json(dirs_, name).to_cmap(name);
    } catch (const PdfError& e) {
      return e.kind() == ErrorKind::CMapNotFound ? "not found: " + e.text() : e.text();
    }
    return "loaded";
  }

  fs::path root_;
  std::vector<fs::path> dirs_;
};

TEST_F(CMapDataFiles, NamesThatCouldLeaveTheDirectoryAreNotLookedUp) {
  const std::string map = gzip(R"({"CODE2CID": {"65": 1}})");
  write("Out-H.json.gz", map);
  write("maps/sub/In-H.json.gz", map);
  write("mapsx/Sib-H.json.gz", map);
  // Both links sit inside maps but point outside it, one to the root and one to the sibling mapsx;
  // their names alone look local.
  fs::create_symlink(root_ / "Out-H.json.gz", root_ / "maps/Link-H.json.gz");
  fs::create_symlink(root_ / "mapsx/Sib-H.json.gz", root_ / "maps/Sib-H.json.gz");
  const std::string inside_absolute = (root_ / "maps/sub/In-H").string();
  // Each name reaches a real file through a parent step, an absolute path (even one inside maps),
  // a detour through .., a symlink, or an embedded NUL (the 10-byte string keeps "\0x" after
  // "sub/In-H"); each must fail as not found with the name echoed.
  for (std::string name : {std::string("../Out-H"), (root_ / "Out-H").string(), inside_absolute,
                           std::string("sub/../sub/In-H"), std::string("Link-H"), std::string("Sib-H"),
                           std::string("sub/In-H\0x", 10)}) {
    EXPECT_EQ(error_text(name), "not found: " + name) << name;
  }
  // A plain relative subpath, with or without a leading ./, is accepted.
  EXPECT_EQ(error_text("sub/In-H"), "loaded");
  EXPECT_EQ(error_text("./sub/In-H"), "loaded");
}

TEST_F(CMapDataFiles, DirectoriesAreSearchedInOrderAndBadOnesSkipped) {
  write("mapsx/A-H.json.gz", gzip(R"({"CODE2CID": {"65": 2}})"));
  write("maps/A-H.json.gz", gzip(R"({"CODE2CID": {"65": 1}})"));
  // The empty path and the missing directory are passed over without error; mapsx is listed before
  // maps, so its CID 2 for 'A' wins over the 1 in maps.
  dirs_ = {fs::path(""), root_ / "missing", root_ / "mapsx", root_ / "maps"};
  CMap m = load_cmap_json(dirs_, "A-H").to_cmap("A-H");
  EXPECT_EQ(m.code1_to_cid.at('A'), 2u);
}

TEST_F(CMapDataFiles, OnlyTheFirstGzipMemberIsRead) {
  // The second member is not JSON and junk follows it, yet the load succeeds, so nothing after the
  // first member is parsed.
  write("maps/Two-H.json.gz", gzip(R"({"CODE2CID": {"65": 7}})") + gzip("not json") + "trailing junk");
  CMap m = load_cmap_json(dirs_, "Two-H").to_cmap("Two-H");
  EXPECT_EQ(m.code1_to_cid.at('A'), 7u);
  EXPECT_EQ(*m.name(), "Two-H");
}

TEST_F(CMapDataFiles, UnreadableContainers) {
  // Error texts name the canonical path, so the expected prefix is built from the canonical maps
  // directory rather than from root_.
  const fs::path canon = fs::canonical(root_ / "maps");
  const std::string prefix = "failed to parse " + (canon / "Bad-H.json.gz").string() + ": ";
  const std::string good = gzip(R"({"CODE2CID": {}})");
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A cut member, missing gzip header, empty file, text after the value, nesting 40 levels deep,
  // and decompressed text one byte over kMaxCMapDataBytes must each give the parse-failure prefix.
  const Case cases[] = {
      {"truncated member", good.substr(0, good.size() - 10)},
      {"no gzip header", "{}"},
      {"empty file", ""},
      {"text after the value", gzip(R"({"CODE2CID": {}} x)")},
      {"too deep", gzip(R"({"CODE2CID": )" + std::string(40, '[') + std::string(40, ']') + "}")},
      {"over the size cap", gzip(std::string(limits::kMaxCMapDataBytes + 1, ' '))},
  };
  for (const Case& c : cases) {
    write("maps/Bad-H.json.gz", c.bytes);
    // rfind starting at 0 can only match at position 0, making this a starts-with test; the rest
    // of the message differs per case.
    EXPECT_EQ(error_text("Bad-H").rfind(prefix, 0), 0u) << c.what << ": " << error_text("Bad-H");
  }
  // A directory with a map file's name is found but refused at open as not a regular file.
  fs::create_directory(root_ / "maps/Dir-H.json.gz");
  EXPECT_EQ(error_text("Dir-H"), "failed to open " + (canon / "Dir-H.json.gz").string() + ": not a regular file");
}

TEST(CMapJson, LayoutRulesAndKeyOrder) {
  struct Case {
    const char* json;
    const char* want;  // error text, or "" when it loads
  };
  // Top-level keys are single-byte codes, so 256 is out of range and 65536 is not accepted as an
  // int key; a nested object under 129 holds the second byte of a two-byte code.
  const Case cases[] = {
      {R"({"CODE2CID": {"65": 1, "129": {"64": 633}}})", ""},
      {R"({"IS_VERTICAL": true})", "CODE2CID missing from CMap data"},
      {R"("CODE2CID")", "CODE2CID missing from CMap data"},
      {R"({"CODE2CID": 5})", "CODE2CID must be an object"},
      {R"({"CODE2CID": {"256": 1}})", "CODE2CID key out of range: 256"},
      {R"({"CODE2CID": {"65536": 1}})", "CODE2CID key is not int: 65536"},
      {R"({"CODE2CID": {"6 5": 1}})", "CODE2CID key is not int: 6 5"},
      {R"({"CODE2CID": {"65": 4294967296}})", "CODE2CID cid out of range"},
      {R"({"CODE2CID": {"65": 18446744073709551615}})", "CODE2CID cid out of range"},
      {R"({"CODE2CID": {"65": 1e2}})", "CODE2CID values must be objects or integers"},
      {R"({"CODE2CID": {"9": "x", "10": 1e2}})", "CODE2CID values must be objects or integers"},
      // "10" sorts before "9": its error comes first
      {R"({"CODE2CID": {"9": 1, "10": "x"}})", "CODE2CID values must be objects or integers"},
  };
  for (const Case& c : cases) {
    // The view passed to parse stops before the kJsonPadding zero bytes, which stay in the same
    // string right after it.
    std::string text = std::string(c.json) + std::string(kJsonPadding, '\0');
    std::string got;
    try {
      CMapJson::parse(std::string_view(text.data(), text.size() - kJsonPadding), "p").to_cmap("N-H");
    } catch (const PdfError& e) {
      got = e.text();
    }
    EXPECT_EQ(got, c.want) << c.json;
  }
}

TEST(CMapJson, LaterKeyInByteOrderWins) {
  // All three keys name code 7 and collapse into one entry; the value from "7", last in byte
  // order, is kept.
  std::string text = R"({"CID2UNICHR_H": {"7": "b", "07": "a", "+7": "c"}})" + std::string(kJsonPadding, '\0');
  UnicodeMapData d =
      CMapJson::parse(std::string_view(text.data(), text.size() - kJsonPadding), "p").to_unicode_map("Coll", false);
  // "+7" < "07" < "7" in byte order
  ASSERT_EQ(d.entries.size(), 1u);
  EXPECT_EQ(d.entries[0].second, "b");
  EXPECT_EQ(d.map.get_unichr(7), "b");
  // The collection name passed in becomes the CMapName attribute, and with false passed the map is
  // not vertical.
  EXPECT_EQ(d.map.attrs.at("CMapName"), "Coll");
  EXPECT_FALSE(d.map.vertical);
}

}  // namespace
}  // namespace vantrel::font
