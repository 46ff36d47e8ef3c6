#include "font/type1_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "error/input_limits.h"
#include "font_cmap/encoding_at.h"

namespace vantrel::font {
namespace {

using test::at;

// The header of a TeX font as its programs are usually written.
constexpr std::string_view kTexHeader =
    "%!PS-AdobeFont-1.0: CMR10 003.002\n"
    "%%Title: CMR10 (with /Encoding StandardEncoding def in a comment)\n"
    "12 dict begin\n"
    "/FontInfo 7 dict dup begin\n"
    " /Notice (Copyright (c) /Encoding StandardEncoding def \\) still inside) readonly def\n"
    "end readonly def\n"
    "/FontName /CMR10 def\n"
    "/PaintType 0 def\n"
    "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
    "/Encoding 256 array\n"
    "0 1 255 {1 index exch /.notdef put} for\n"
    "dup 12 /fi put\n"
    "dup 97 /a put\n"
    "dup 98 /b put dup 99 /c put\n"
    "dup 98 /beta put\n"
    "readonly def\n"
    "dup 100 /d put\n"
    "currentfile eexec\n";

TEST(Type1BuiltinEncoding, ArrayFormTakesTheEntriesInOrder) {
  auto m = read_type1_builtin_encoding(kTexHeader);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->size(), 4u);
  EXPECT_EQ(at(*m, 12), "\xEF\xAC\x81");  // fi ligature
  EXPECT_EQ(at(*m, 97), "a");
  EXPECT_EQ(at(*m, 98), "\xCE\xB2");      // the later entry wins
  EXPECT_EQ(at(*m, 99), "c");
  EXPECT_EQ(at(*m, 100), std::nullopt);   // after the def that ends the array
  EXPECT_EQ(at(*m, 65), std::nullopt);    // /.notdef from the loop is no entry
}

TEST(Type1BuiltinEncoding, NamesWithoutTextLeaveTheirCodeUnmapped) {
  auto m = read_type1_builtin_encoding(
      "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for "
      "dup 99 /bullet put dup 100 /H18533 put dup 101 /e put dup 101 /g231 put dup 103 /MSAM1 put "
      "dup 300 /a put dup 102 /uni2192 put readonly def");
  ASSERT_TRUE(m);
  EXPECT_EQ(at(*m, 99), "\xE2\x80\xA2");
  EXPECT_EQ(at(*m, 100), "\xE2\x97\x8F");  // a glyph-list name of the symbol fonts
  EXPECT_EQ(at(*m, 101), std::nullopt);      // replaced by a name without text
  EXPECT_EQ(at(*m, 102), "\xE2\x86\x92");
  EXPECT_EQ(at(*m, 103), std::nullopt);
  EXPECT_EQ(m->size(), 3u);
}

TEST(Type1BuiltinEncoding, DeclarationForms) {
  // StandardEncoding by name; another name or none: nothing, the caller's default.
  auto std_enc = read_type1_builtin_encoding("/FontName /X def /Encoding StandardEncoding def");
  ASSERT_TRUE(std_enc);
  EXPECT_EQ(*std_enc, EncodingDB::get_encoding("StandardEncoding"));
  EXPECT_FALSE(read_type1_builtin_encoding("/Encoding ISOLatin1Encoding def"));
  EXPECT_FALSE(read_type1_builtin_encoding("/FontName /X def currentfile eexec /Encoding 256 array"));
  EXPECT_FALSE(read_type1_builtin_encoding(""));
  EXPECT_FALSE(read_type1_builtin_encoding("/Encoding"));
  EXPECT_FALSE(read_type1_builtin_encoding("%/Encoding StandardEncoding def\n(/Encoding) pop"));
  // An array form cut off before its def keeps what it read.
  auto cut = read_type1_builtin_encoding("/Encoding 256 array dup 65 /A put dup 66 /B");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 1u);
  // A binary part straight after the entries ends the reading as well.
  auto bin = read_type1_builtin_encoding("/Encoding 256 array dup 65 /A put currentfile eexec dup 66 /B put");
  ASSERT_TRUE(bin);
  EXPECT_EQ(bin->size(), 1u);
}

TEST(Type1BuiltinEncoding, ReadsOnlyUpToTheCaps) {
  std::string many = "/Encoding 256 array ";
  for (std::size_t i = 0; i < limits::kMaxType1EncodingEntries; ++i) many += "dup 65 /A put ";
  many += "dup 66 /B put readonly def";
  auto m = read_type1_builtin_encoding(many);
  ASSERT_TRUE(m);
  EXPECT_EQ(at(*m, 65), "A");
  EXPECT_EQ(at(*m, 66), std::nullopt);

  std::string late(limits::kMaxType1ClearText, ' ');
  late += "/Encoding StandardEncoding def";
  EXPECT_FALSE(read_type1_builtin_encoding(late));
}

}  // namespace
}  // namespace vantrel::font
