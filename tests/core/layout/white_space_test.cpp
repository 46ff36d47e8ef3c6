/*
 * Tests is_white_space against the Unicode White_Space property, code point by code point,
 * including control and format characters that fall outside it. It also tests the UTF-8 helpers
 * all_white_space and trim_white_space, which count ill-formed bytes as non-white text.
 */
#include "layout/white_space.h"

#include <gtest/gtest.h>

namespace {

using namespace vantrel::layout;

TEST(WhiteSpace, TheUnicodeProperty) {
  const char32_t yes[] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A,
                          0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  const char32_t no[] = {0x00, 0x08, 0x0E, 0x1C, 0x1F, 0x41, 0x200B, 0x180E, 0xFEFF, 0x10FFFF};
  for (char32_t c : yes) EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  for (char32_t c : no) EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(WhiteSpace, TextsAndTrimming) {
  EXPECT_TRUE(all_white_space(""));
  EXPECT_TRUE(all_white_space(" \t\u3000\u00A0\n"));
  EXPECT_FALSE(all_white_space(" x "));
  EXPECT_FALSE(all_white_space("\xFF"));  // ill-formed bytes are no white space
  // Only the ends are trimmed: the em space, the ideographic space and the line feed go, while the
  // inner space stays.
  EXPECT_EQ(trim_white_space("\u2003 ab c\u3000\n"), "ab c");
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space("x"), "x");
  EXPECT_EQ(trim_white_space(" \xFF "), "\xFF");
}

}  // namespace
