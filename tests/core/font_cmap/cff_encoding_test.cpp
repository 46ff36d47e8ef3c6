#include "font/cff_encoding.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "font_cmap/encoding_at.h"
#include "font_cmap/font_fixture.h"

namespace vantrel::font {
namespace {

using test::at;

// The programs made by tools/gen_cff_fixtures.py.
std::string program(const std::string& name) { return test::read_font_fixture("cff/" + name + ".cff"); }

const char* const kFixtures[] = {"enc0_charset0", "enc1_charset1", "enc0sup_charset2", "standard", "expert",
                                 "charset_isoadobe", "charset_expert", "cid_keyed", "damaged",
                                 "operands_48", "operands_49"};

TEST(CffBuiltinEncoding, EncodingAndCharsetFormats) {
  struct Case {
    const char* fixture;
    std::map<int, std::string> codes;  // every code the map holds
  };
  const Case cases[] = {
      // standard strings and String INDEX names; 0x0C is the TeX place of fi
      {"enc0_charset0", {{0x63, "\xE2\x80\xA2"}, {0x64, "\xE2\x86\x92"}, {0x0C, "\xEF\xAC\x81"}, {0x65, "\xCE\xB1"}}},
      {"operands_48", {{0x63, "\xE2\x80\xA2"}, {0x64, "\xE2\x86\x92"}, {0x0C, "\xEF\xAC\x81"}, {0x65, "\xCE\xB1"}}},
      {"enc1_charset1", {{0x30, "A"}, {0x31, "B"}, {0x32, "C"}, {0x7E, "\xCE\xB1"}}},
      // a supplement adds A for glyph a, and gives $ to sterling instead of dollar
      {"enc0sup_charset2", {{0x61, "a"}, {0x62, "b"}, {0x41, "a"}, {0x24, "\xC2\xA3"}}},
      {"charset_isoadobe", {{0x10, " "}, {0x11, "!"}, {0x12, "\""}, {0x13, "#"}, {0x14, "$"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const auto m = read_cff_builtin_encoding(program(c.fixture));
    ASSERT_TRUE(m);
    const std::map<int, std::string> got(m->begin(), m->end());
    EXPECT_EQ(got, c.codes);
  }

  // The predefined charset Expert: glyphs 12 to 15 are comma, hyphen, period, fraction.
  const auto expert_charset = read_cff_builtin_encoding(program("charset_expert"));
  ASSERT_TRUE(expert_charset);
  EXPECT_EQ(at(*expert_charset, 0x80), " ");
  EXPECT_EQ(at(*expert_charset, 0x8B), ",");
  EXPECT_EQ(at(*expert_charset, 0x8C), "-");
  EXPECT_EQ(at(*expert_charset, 0x8D), ".");
  EXPECT_EQ(at(*expert_charset, 0x8E), "\xE2\x81\x84");
  EXPECT_EQ(at(*expert_charset, 0x8F), std::nullopt);  // past the glyphs the encoding names
}

TEST(CffBuiltinEncoding, PredefinedEncodings) {
  const auto standard = read_cff_builtin_encoding(program("standard"));
  ASSERT_TRUE(standard);
  EXPECT_EQ(*standard, EncodingDB::get_encoding("StandardEncoding"));

  // The Expert encoding names its glyphs code by code, whatever the charset holds.
  const auto expert = read_cff_builtin_encoding(program("expert"));
  ASSERT_TRUE(expert);
  EXPECT_EQ(at(*expert, 0x20), " ");
  EXPECT_EQ(at(*expert, 0x2C), ",");
  EXPECT_EQ(at(*expert, 0x2F), "\xE2\x81\x84");  // fraction
  EXPECT_EQ(at(*expert, 0x57), "\xEF\xAC\x81");  // fi
  EXPECT_EQ(at(*expert, 0xBD), "\xC2\xBD");      // onehalf
  EXPECT_EQ(at(*expert, 0x41), "\xEF\x9B\xA9");  // asuperior, in the glyph list's private use area
  EXPECT_EQ(at(*expert, 0x23), std::nullopt);    // no glyph at this code
  EXPECT_EQ(at(*expert, 0x40), std::nullopt);
}

TEST(CffBuiltinEncoding, ProgramsLeftAlone) {
  // CID-keyed, cut inside the charset, a DICT of more operands than the
  // format allows; and programs that are no CFF of version 1.
  for (const char* name : {"cid_keyed", "damaged", "operands_49"})
    EXPECT_FALSE(read_cff_builtin_encoding(program(name))) << name;
  std::string cff2 = program("enc0_charset0");
  cff2[0] = 2;
  EXPECT_FALSE(read_cff_builtin_encoding(cff2));
  EXPECT_FALSE(read_cff_builtin_encoding(""));
  EXPECT_FALSE(read_cff_builtin_encoding("%!PS-AdobeFont-1.0: CMR10"));
  EXPECT_FALSE(read_cff_builtin_encoding(std::string("\x01\x00\x03\x01\x00\x00", 6)));  // header size 3
}

// Every cut of every program reads the whole encoding or nothing, and no
// damaged byte anywhere makes the reading throw or read out of bounds (the
// sanitizer build checks the latter).
TEST(CffBuiltinEncoding, CutAndDamagedPrograms) {
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    const std::string full = program(name);
    const std::optional<EncodingMap> whole = read_cff_builtin_encoding(full);
    for (std::size_t n = 0; n < full.size(); ++n) {
      const auto cut = read_cff_builtin_encoding(std::string_view(full).substr(0, n));
      if (cut) {
        EXPECT_EQ(cut, whole) << "cut at " << n;
      }
    }
    for (std::size_t i = 0; i < full.size(); ++i) {
      for (unsigned char v : {0x00, 0x01, 0x1C, 0x1E, 0x7F, 0x80, 0xFF}) {
        std::string bad = full;
        bad[i] = static_cast<char>(v);
        EXPECT_NO_THROW(read_cff_builtin_encoding(bad)) << "byte " << i << " set to " << int{v};
      }
    }
  }
}

}  // namespace
}  // namespace vantrel::font
