#include "utils/text.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "error/error.h"

namespace {

using namespace vantrel::utils;

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

TEST(DecodeText, Cases) {
  const struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"", ""},
      {bytes({0xFE, 0xFF}), ""},
      {bytes({0xFE, 0xFF, 0x00, 0x41, 0xD8, 0x3D, 0xDE, 0x00}), "A\xF0\x9F\x98\x80"},
      {bytes({0xFE, 0xFF, 0x00, 0x41, 0x00}), "A"},             // odd byte dropped
      {bytes({0xFE, 0xFF, 0xD8, 0x00}), "\xEF\xBF\xBD"},        // lone high surrogate
      {bytes({0xFE, 0xFF, 0xDC, 0x00, 0x00, 0x42}), "\xEF\xBF\xBD" "B"},  // lone low surrogate
      {bytes({0xFE, 0xFF, 0xD8, 0x3D, 0x00, 0x42}), "\xEF\xBF\xBD" "B"},  // high then non-low
      {bytes({0xFE}), "\xC3\xBE"},                              // a lone FE is PDFDocEncoding
      {bytes({0xFF, 0xFE, 0x41, 0x00}), bytes({0xC3, 0xBF, 0xC3, 0xBE, 'A', 0})},  // no LE mark
      {bytes({0xEF, 0xBB, 0xBF}), "\xC3\xAF\xC2\xBB\xC2\xBF"},  // nor a UTF-8 mark
      {bytes({0x16}), "\x17"},
      {bytes({0x15}), "\x15"},
      {bytes({0x00}), std::string(1, '\0')},
      {bytes({0xAD}), std::string(1, '\0')},
      {bytes({0x7F, 0x9F}), std::string(2, '\0')},
      {bytes({0x80}), "\xE2\x80\xA2"},  // bullet
      {bytes({0x9E}), "\xC5\xBE"},      // z caron
      {bytes({0xA0}), "\xE2\x82\xAC"},  // euro
      {bytes({0x18}), "\xCB\x98"},      // breve
      {bytes({0x1F}), "\xCB\x9C"},      // small tilde
      {bytes({0x93, 0x94}), "\xEF\xAC\x81\xEF\xAC\x82"},  // fi fl
      {bytes({0xE9, 'a'}), "\xC3\xA9" "a"},
  };
  for (const auto& tc : cases) EXPECT_EQ(decode_text(tc.in), tc.want) << testing::PrintToString(tc.in);
}

TEST(DecodeText, EveryByteGivesOneCharacter) {
  // The table maps all 256 bytes; the 0x20..0x7E run and 0xA1..0xFF but
  // 0xAD are the identity.
  const auto& t = pdf_doc_encoding();
  for (int b = 0x20; b <= 0x7E; ++b) EXPECT_EQ(t[b], static_cast<char32_t>(b));
  for (int b = 0xA1; b <= 0xFF; ++b) {
    if (b == 0xAD) continue;
    EXPECT_EQ(t[b], static_cast<char32_t>(b));
  }
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  all[0] = 'x';  // keep it from starting like a UTF-16 mark
  EXPECT_GT(decode_text(all).size(), 256u);
}

TEST(EncodePdfDoc, ReadsBackAsTheTextOrHasNoBytes) {
  // Every byte that reads as a character of its own encodes back to itself;
  // 0x16 reads as U+0017, whose own byte wins.
  const auto& t = pdf_doc_encoding();
  for (int b = 1; b < 256; ++b) {
    if (t[b] == 0 || b == 0x16) continue;
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(encode_pdf_doc(decode_text(one)), one) << b;
  }
  struct Case {
    std::string in;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"", ""},
      {"h\xC3\xB4tel", "h\xF4tel"},
      {"\xE2\x82\xAC" "5", "\xA0" "5"},  // euro: 0xA0 here, not Latin-1's
      {"\xC5\x93", "\x9C"},                // oe ligature
      {"\x17", "\x17"},
      {"\xC2\xAD", std::nullopt},           // soft hyphen: undefined in the table
      {"\xC2\x80", std::nullopt},
      {"a\xE6\x97\xA5", std::nullopt},     // CJK
      {"a\xFF", std::nullopt},               // ill-formed UTF-8
      {"\xEF\xBF\xBD", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(encode_pdf_doc(c.in), c.want) << testing::PrintToString(c.in);
}

TEST(Enc, EscapesTheFiveCharacters) {
  EXPECT_EQ(enc("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#x27;f");
  EXPECT_EQ(enc("'"), "&#x27;");
  EXPECT_EQ(enc("plain \xC3\xA9 text"), "plain \xC3\xA9 text");
  EXPECT_EQ(enc(""), "");
  EXPECT_EQ(enc("&amp;"), "&amp;amp;");
}

TEST(MakeCompatStr, DropsOnlyNul) {
  EXPECT_EQ(make_compat_str(std::string("a\0b\0\0c", 6)), "abc");
  EXPECT_EQ(make_compat_str("\xE2\x80\xA2"), "\xE2\x80\xA2");
}

TEST(ShortenStr, Cases) {
  const std::string az = "abcdefghijklmnop";
  std::string wide;  // twelve two-byte characters
  for (int i = 0; i < 12; ++i) wide += "\xC3\xA9";
  const struct {
    std::string s;
    std::size_t size;
    std::string want;
  } cases[] = {
      {az, 10, "ab ... op"},
      {az, 16, az},
      {az, 99, az},
      {az, 3, "abc"},
      {az, 0, ""},
      {"ab", 5, "ab"},
      {az, 7, "a ... p"},
      {az, 15, "abcde ... lmnop"},
      {wide, 12, wide},
      {wide, 4, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
      {wide, 9, "\xC3\xA9\xC3\xA9 ... \xC3\xA9\xC3\xA9"},
  };
  for (const auto& tc : cases) EXPECT_EQ(shorten_str(tc.s, tc.size), tc.want) << tc.s << " " << tc.size;
}

TEST(Bbox2Str, ThreeDecimalsCommasOnly) {
  EXPECT_EQ(bbox2str(0, 0, 612, 792), "0.000,0.000,612.000,792.000");
  EXPECT_EQ(bbox2str(-0.5, 1.0005, 2.25, 1e6), "-0.500,1.000,2.250,1000000.000");
  // Rounding follows the stored binary value: 0.0135 lies just below the tie.
  EXPECT_EQ(bbox2str(0.0125, 0.0135, -0.0004, 3), "0.013,0.013,-0.000,3.000");
  // Non-finite coordinates (reachable from overflowing page numbers).
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(bbox2str(nan, -nan, inf, -inf), "NaN,NaN,inf,-inf");
}

TEST(FormatInt, Alpha) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1, "a"}, {26, "z"}, {27, "aa"}, {52, "az"}, {53, "ba"}, {702, "zz"}, {703, "aaa"},
  };
  for (auto [v, want] : cases) EXPECT_EQ(format_int_alpha(v), want) << v;
}

TEST(FormatInt, Roman) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1, "i"},   {4, "iv"},   {9, "ix"},   {14, "xiv"},         {40, "xl"},
      {90, "xc"}, {400, "cd"}, {900, "cm"}, {1994, "mcmxciv"}, {3999, "mmmcmxcix"},
  };
  for (auto [v, want] : cases) EXPECT_EQ(format_int_roman(v), want) << v;
}

TEST(FormatInt, OutOfRangeIsRefused) {
  auto message = [](auto f) {
    try {
      f();
    } catch (const vantrel::PdfError& e) {
      EXPECT_EQ(e.kind(), vantrel::ErrorKind::InvalidArgument);
      return e.text();
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([] { format_int_alpha(0); }), "value must be positive");
  EXPECT_EQ(message([] { format_int_roman(0); }), "value must be in range 1..4000");
  EXPECT_EQ(message([] { format_int_roman(4000); }), "value must be in range 1..4000");
}

// Ill-formed bytes give one U+FFFD each and never swallow the character
// after them; the byte-to-code-point maps of names agree with Latin-1.
TEST(CodePoints, DecodeAndLatin1) {
  const struct {
    std::string in;
    std::u32string want;
  } cases[] = {
      {"A\xE2\x82\xAC", U"A\u20AC"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xE2\x82" "A", U"\uFFFD\uFFFDA"},           // truncated: each byte on its own
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},     // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xFF", U"\uFFFD"},
  };
  for (const auto& c : cases) {
    std::u32string got;
    for (std::size_t i = 0; i < c.in.size();) got.push_back(next_code_point(c.in, i));
    EXPECT_EQ(got, c.want) << c.in;
  }
  for (int b = 0; b < 256; ++b) {
    std::string latin1;
    append_latin1(latin1, static_cast<unsigned char>(b));
    std::string utf8;
    append_utf8(utf8, static_cast<char32_t>(b));
    EXPECT_EQ(latin1, utf8) << b;
  }
}

}  // namespace
