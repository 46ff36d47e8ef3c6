#include "document/saslprep/saslprep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/saslprep/saslprep_tables.h"
#include "error/error.h"

using namespace vantrel;
using namespace vantrel::document::saslprep;

namespace {

struct OracleEntry {
  std::uint32_t cp;
  std::uint32_t bits;
};
const OracleEntry kOracle[] = {
#include "stringprep_oracle.inc"
};

struct Case {
  std::string in;
  bool prohibit_unassigned;
  std::string out;  // expected result, or the error text
  bool fails;
};

}  // namespace

TEST(SaslPrepTables, AgreeWithPythonStringprep) {
  using namespace tables;
  // Bit order of the oracle.
  const std::span<const CodeRange> order[] = {a1, b1, c12, c21, c22, c3, c4, c6, c7, c8, c9, d1, d2};
  for (const OracleEntry& e : kOracle) {
    for (std::size_t t = 0; t < std::size(order); ++t) {
      EXPECT_EQ(contains(order[t], e.cp), ((e.bits >> t) & 1) != 0) << std::hex << "U+" << e.cp << " table " << t;
    }
  }
  EXPECT_EQ(in_table_d1(0x05D0), true);   // Hebrew alef
  EXPECT_EQ(in_table_d1(U'A'), false);
}

TEST(SaslPrep, ProfileExamplesAndEdges) {
  const std::string fail_bidi = "failed bidirectional check";
  const std::string fail_char = "failed prohibited character check";
  const std::vector<Case> cases = {
      // The examples of the profile's RFC.
      {"I\xC2\xADX", true, "IX", false},
      {"user", true, "user", false},
      {"USER", true, "USER", false},
      {"\xC2\xAA", true, "a", false},
      {"\xE2\x85\xA8", true, "IX", false},
      {"\x07", true, fail_char, true},
      {"\xD8\xA7" "1", true, fail_bidi, true},
      // Mapping to nothing, and spaces.
      {"", true, "", false},
      {"\xC2\xAD\xC2\xAD", true, "", false},
      {"a\xE2\x80\x8B" "b", true, "ab", false},           // U+200B dropped
      {"a\xC2\xA0" "b\xE3\x80\x80" "c d", true, "a b c d", false},
      // Prohibited output after mapping and normalisation.
      {"a\xE2\x80\xA8" "b", true, fail_char, true},      // U+2028
      {"\xEE\x80\x80", false, fail_char, true},          // U+E000 private use
      {"\xC8\xA1", true, fail_char, true},               // U+0221 unassigned in 3.2
      {"\xC8\xA1", false, "\xC8\xA1", false},
      // Right-to-left text: framed by R/AL, no L inside.
      {"\xD8\xA7" "a" "\xD8\xA8", true, fail_char, true},
      {"\xD8\xA7" "1" "\xD8\xA8", true, "\xD8\xA7" "1" "\xD8\xA8", false},
      {"a\xD8\xA7", true, fail_char, true},
      // Both a frame and a character failure: the frame is reported.
      {"\xD8\xA7\x07", true, fail_bidi, true},
  };
  for (const Case& c : cases) {
    try {
      const std::string got = saslprep(c.in, c.prohibit_unassigned);
      EXPECT_FALSE(c.fails) << "input " << c.in;
      EXPECT_EQ(got, c.out) << "input " << c.in;
    } catch (const PdfError& e) {
      EXPECT_TRUE(c.fails) << "input " << c.in << ": " << e.what();
      EXPECT_EQ(e.kind(), ErrorKind::SaslPrepError);
      EXPECT_EQ(e.text(), c.out) << "input " << c.in;
    }
  }
}
