/*
 * Tests the PostScript-level lexer, mostly through a table of inputs and the token dump each
 * should give. lex_all calls next_token until the end. It writes each token as "offset:dump" and
 * each error as a marked entry, and it stops when an error did not move the position. Separate
 * tests cover the rounding of long fractions, positions and seeking, borrowed and empty input,
 * long strings, and the power-of-ten table behind number scaling.
 */
#include "parser/lexer.h"

#include <charconv>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "error/error.h"
#include "parser/lexer_rules.h"
#include "token_dump.h"

using namespace vantrel;
using namespace vantrel::parser;
using vantrel::testing::dump;

namespace {

// All tokens as "offset:token", space-separated. An error shows as
// "!<message>@<position after>"; reading goes on only when the error moved
// the position, as any caller must do to avoid meeting it forever.
std::string lex_all(std::string_view input) {
  // Built from a string_view, the lexer reads the input in place (Borrowed form, as a later test
  // shows), so the input must outlive it.
  PSBaseParser lexer(input);
  std::string out;
  auto add = [&out](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
  // Running out of the 1000 iterations marks the dump "(no end)", so a lexer that never finishes
  // fails its case instead of hanging.
  for (int guard = 0; guard < 1000; ++guard) {
    std::size_t before = lexer.tell();
    try {
      auto t = lexer.next_token();
      if (!t) return out;
      add(std::to_string(t->first) + ":" + dump(t->second));
    } catch (const PdfError& e) {
      add("!" + std::string(e.what()) + "@" + std::to_string(lexer.tell()));
      // An error that left the position where it was would come back on every call, so the dump
      // stops there. One that moved on lets reading go on: "(abc" fails at 4, and the next call
      // finds the end.
      if (lexer.tell() <= before) return out;
    }
  }
  return out + " (no end)";
}

struct LexCase {
  const char* name;
  std::string input;
  const char* expected;
};

// Lets gtest name a failing case by its label instead of printing its bytes.
void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }

class LexTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexTable, Tokens) { EXPECT_EQ(lex_all(GetParam().input), GetParam().expected) << GetParam().name; }

using namespace std::string_literals;

// In the expected dumps, "i" marks an integer, "r" a real and "kw:" a keyword; an unknown keyword
// is shown with its byte values. "/" starts a name, and strings appear in parentheses with \xNN
// for bytes that are escaped. For example, octal \777 is 511, which wraps to 0xff, and \400 is
// 256, which gives 0x00. The integer 9223372036854775808 is one past the 64-bit maximum, so it
// becomes a real.
const LexCase kCases[] = {
    // white space and comments
    {"comment then number", "%c\n12", "3:i12"},
    {"comment to the end", "% nothing else", ""},
    {"comment ended by CR", "%x\r5", "3:i5"},
    {"six white-space bytes", "1\x00\t\n\f\r 2"s, "0:i1 7:i2"},
    {"vertical tab is no white space", "\x0b", "0:kw:Unknown([11])"},
    // literal strings
    {"nested parentheses", "(a(b)c)", "0:(a(b)c)"},
    {"empty string", "()", "0:()"},
    {"unclosed string", "(abc", "!unexpected end of input@4"},
    {"backslash as last byte", "(ab\\", "!unexpected end of input@4"},
    {"octal then digit", "(\\0053)", "0:(\\x053)"},
    {"octal mod 256", "(\\777\\400\\1)", "0:(\\xff\\x00\\x01)"},
    {"line continuations", "(a\\\r\nb\\\nc\\\rd)", "0:(abcd)"},
    {"named escapes", "(\\n\\r\\t\\b\\f)", "0:(\\x0a\\x0d\\x09\\x08\\x0c)"},
    {"escaped delimiters keep depth", "(\\(\\)\\\\x)", "0:(()\\x5cx)"},
    {"unknown escape drops backslash", "(\\8\\q)", "0:(8q)"},
    {"raw line ends kept", "(a\r\nb)", "0:(a\\x0d\\x0ab)"},
    {"stray close parenthesis", ")x", "0:kw:Unknown([41]) 1:kw:Unknown([120])"},
    // names
    {"hex escape in name", "/A#42", "0:/AB"},
    {"short hex escape dropped", "/A#4 ", "0:/A4"},
    {"hash at the end dropped", "/A#", "0:/A"},
    {"hash before non-hex dropped", "/A#zz", "0:/Azz"},
    {"empty name", "/ 1", "0:/ 2:i1"},
    {"names end at delimiters", "/a/b(c)", "0:/a 2:/b 4:(c)"},
    {"high byte becomes U+00E9", "/\xe9", "0:/\\xc3\\xa9"},
    {"escaped high byte", "/#e9#00", "0:/\\xc3\\xa9\\x00"},
    // hexadecimal strings
    {"pairs with white space", "<41 42\n>", "0:(AB)"},
    // A lone last digit is followed by 0: <414> is "A@".
    {"odd final digit", "<414>", "0:(A@)"},
    {"lone digit", "<C>", "0:(\\xc0)"},
    {"odd final digit after white space", "<41 4\n>", "0:(A@)"},
    {"mixed case", "<6a6B>", "0:(jk)"},
    {"foreign byte ends it", "<41Z", "0:(A) 3:kw:Unknown([90])"},
    {"unclosed hex string", "<41", "!unexpected end of input@0"},
    {"lone less-than", "<", "!unexpected end of input@0"},
    {"empty hex string", "<>", "0:()"},
    // delimiters
    {"dictionary brackets", "<<>>", "0:kw:DictStart 2:kw:DictEnd"},
    {"lone greater-than", "> ", "0:kw:Unknown([62])"},
    {"brackets and braces", "[]{}", "0:kw:ArrayStart 1:kw:ArrayEnd 2:kw:BraceOpen 3:kw:BraceClose"},
    // numbers
    {"signs and fractions", "+5 -.5 5. .5", "0:i5 3:r-0.5 7:r5 10:r0.5"},
    {"negative zeros", "-0 -0.0", "0:i0 3:r-0"},
    {"leading zeros", "007 0.50", "0:i7 4:r0.5"},
    {"largest int", "9223372036854775807", "0:i9223372036854775807"},
    {"smallest int", "-9223372036854775808", "0:i-9223372036854775808"},
    // An integer too large for 64 bits is a real of the same value.
    {"int overflow", "9223372036854775808 1", "0:r9223372036854775808 20:i1"},
    {"signed overflow", "+9223372036854775808", "0:r9223372036854775808"},
    {"negative overflow", "-9999999999999999999", "0:r-1e+19"},
    {"int past any double", std::string(400, '9'), "0:rinf"},
    {"sign and dot only", "-. 1", "!invalid token at position 0: invalid number@0"},
    {"dot or plus alone", ". + -", "0:kw:Unknown([46]) 2:kw:Unknown([43]) 4:kw:Unknown([45])"},
    {"no exponent", "1e5", "0:i1 1:kw:Unknown([101, 53])"},
    {"second dot starts a number", "1.2.3", "0:r1.2 3:r0.3"},
    {"sign then sign is a word", "+-5", "0:kw:Unknown([43, 45, 53])"},
    {"number then word", "12abc", "0:i12 2:kw:Unknown([97, 98, 99])"},
    {"huge real", "123456789012345678901234567890.5", "0:r1.2345678901234568e+29"},
    // words
    {"booleans and null", "true false True null", "0:true 5:false 11:kw:Unknown([84, 114, 117, 101]) 16:kw:Null"},
    {"content operators", "BT/F1 12 Tf(x)Tj ET", "0:kw:BT 2:/F1 6:i12 9:kw:Tf 11:(x) 14:kw:Tj 17:kw:ET"},
    {"quote operators", "' \" T*", "0:kw:Quote 2:kw:DoubleQuote 4:kw:TStar"},
    {"NUL separates words", "a\x00" "z"s, "0:kw:Unknown([97]) 2:kw:Unknown([122])"},
};

// Each row becomes its own test, named through CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, LexTable, ::testing::ValuesIn(kCases), vantrel::testing::CaseName());

}  // namespace

// from_chars gives the correctly rounded double for the whole digit string; the lexer must reach
// exactly that value for 23 fraction digits.
TEST(PSBaseParser, LongFractionIsCorrectlyRounded) {
  const char* text = "0.12345678901234567890123";
  double expected = 0;
  std::from_chars(text, text + std::strlen(text), expected);
  PSBaseParser lexer{std::string_view(text)};
  auto t = lexer.next_token();
  ASSERT_TRUE(t && t->second.if_real());
  EXPECT_EQ(*t->second.if_real(), expected);
}

TEST(PSBaseParser, PositionsAndSeeking) {
  // from_bytes stores the input in Shared form, whereas the string_view constructor borrows it.
  PSBaseParser lexer = PSBaseParser::from_bytes("1 0 obj");
  EXPECT_EQ(lexer.data().form(), PSData::Form::Shared);
  ASSERT_TRUE(lexer.next_token());
  ASSERT_TRUE(lexer.next_token());
  auto t = lexer.next_token();
  ASSERT_TRUE(t);
  // In "1 0 obj" the tokens start at 0, 2 and 4, and after obj the position is 7, the end of the
  // input.
  EXPECT_EQ(t->first, 4u);
  EXPECT_TRUE(t->second.is_keyword(Keyword::Obj));
  EXPECT_EQ(lexer.tell(), 7u);
  EXPECT_EQ(lexer.token_pos(), 4u);
  EXPECT_FALSE(lexer.next_token());

  // set_pos moves both the read position and token_pos, and the next token is read afresh from
  // offset 2.
  lexer.set_pos(2);
  EXPECT_EQ(lexer.token_pos(), 2u);
  EXPECT_EQ(lexer.remaining(), "0 obj");
  t = lexer.next_token();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->first, 2u);
  EXPECT_EQ(*t->second.if_int(), 0);

  // A position past the end is accepted and behaves as the end: remaining() is empty and no token
  // comes.
  lexer.set_pos(100);  // past the end: no error, just the end
  EXPECT_EQ(lexer.remaining(), "");
  EXPECT_FALSE(lexer.next_token());
}

TEST(PSBaseParser, BorrowedInputIsNotCopied) {
  std::string bytes = "/Name";
  PSBaseParser lexer{std::string_view(bytes)};
  EXPECT_EQ(lexer.data().form(), PSData::Form::Borrowed);
  // The same data pointer shows that the view points into the caller's string, not into a copy.
  EXPECT_EQ(lexer.data().view().data(), bytes.data());
}

TEST(PSBaseParser, EmptyInput) {
  // A default string_view has a null data pointer and size zero; the lexer treats it as empty
  // input.
  PSBaseParser lexer{std::string_view()};
  EXPECT_FALSE(lexer.next_token());
  EXPECT_EQ(lexer.remaining(), "");
}

TEST(PSBaseParser, LongHexAndLiteralStrings) {
  std::string bytes;
  // Since 37 is odd, i * 37 + 11 runs through all 256 byte values for every 256 consecutive i. The
  // 1000 bytes therefore include every value, delimiters and NUL among them.
  for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  static const char* hex = "0123456789abcDEF";
  std::string hex_text = "<";
  std::string lit_text = "(";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    hex_text += hex[b >> 4];
    // Line breaks inside a digit pair, spaces between pairs and the mixed-case table check that
    // hex reading skips white space anywhere and ignores case.
    if (i % 7 == 0) hex_text += "\n";
    hex_text += hex[b & 15];
    if (i % 5 == 0) hex_text += " ";
    // Parentheses and backslash are escaped so the literal's depth count is unaffected; every
    // other byte goes in raw.
    if (b == '(' || b == ')' || b == '\\') lit_text += '\\';
    lit_text += static_cast<char>(b);
  }
  // The lone final digit "a" is padded with 0, adding the byte 0xa0 to the expected hex result.
  hex_text += "a>";  // odd final digit
  lit_text += ")";
  const std::string input = hex_text + lit_text;
  PSBaseParser lexer{std::string_view(input)};
  auto h = lexer.next_token();
  ASSERT_TRUE(h && h->second.if_string());
  EXPECT_EQ(*h->second.if_string(), bytes + "\xa0");
  auto l = lexer.next_token();
  ASSERT_TRUE(l && l->second.if_string());
  EXPECT_EQ(*l->second.if_string(), bytes);
  // The literal starts right after the hex string's closing >, so its offset equals the length of
  // hex_text.
  EXPECT_EQ(l->first, hex_text.size());
}

// The powers both lexers scale fractions by are computed by the compiler;
// they must be the ones the machine's own step-by-step multiplication gives.
TEST(LexerRules, PowersOfTenMatchRuntimeSteps) {
  // volatile forces each multiplication to happen at run time, so d follows the machine's rounding
  // at every step rather than a constant the compiler folded.
  volatile double ten = 10.0;  // keeps the loop at run time
  double d = 1.0;
  // From 10^23 on, powers of ten are inexact in a double, so the stepwise products carry
  // accumulated rounding. Past 10^308 they overflow to infinity, and pow10_stepwise must match
  // every one of them.
  for (std::size_t n = 0; n < 320; ++n) {
    EXPECT_EQ(pow10_stepwise(n), d) << n;
    d *= ten;
  }
}
