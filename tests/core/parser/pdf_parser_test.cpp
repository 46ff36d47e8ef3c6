#include "parser/pdf_parser.h"

#include <string>

#include <gtest/gtest.h>

#include "error/error.h"
#include "error/input_limits.h"
#include "token_dump.h"

using namespace vantrel;
using namespace vantrel::parser;
using vantrel::testing::dump;

namespace {

// Results of successive parse_object calls, space-separated, until the end
// of the input ("!unexpected end of input" at the very end ends the dump),
// or an error that left the position unmoved ("!message@position").
std::string parse_all(std::string_view input) {
  PDFParser parser(input);
  std::string out;
  auto add = [&out](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
  for (int guard = 0; guard < 100; ++guard) {
    std::size_t before = parser.tell();
    try {
      add(dump(parser.parse_object()));
    } catch (const PdfError& e) {
      if (e.kind() == ErrorKind::UnexpectedEof && parser.remaining().find_first_not_of(" \n") == std::string::npos)
        return out.empty() ? "!eof" : out + " !eof";
      add("!" + std::string(e.what()) + "@" + std::to_string(parser.tell()));
      if (parser.tell() == before) return out;
    }
  }
  return out + " (no end)";
}

struct ParseCase {
  const char* name;
  const char* input;
  const char* expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, Objects) { EXPECT_EQ(parse_all(GetParam().input), GetParam().expected); }

const ParseCase kCases[] = {
    // references and the lookahead
    {"reference", "1 0 R", "1_0_R !eof"},
    {"references in arrays", "[1 2 R 3] [1 2 3]", "[1_2_R 3] [1 2 3] !eof"},
    {"object header is not an object", "1 0 obj",
     "1 0 !invalid token at position 7: unexpected keyword: Obj@7"},
    {"negative numbers wrap", "-1 0 R -2 -1 R", "4294967295_0_R 4294967294_4294967295_R !eof"},
    // A reference whose number does not fit 32 bits (or 64) names no
    // object: null, never the object its low bits name; the rest stays.
    {"numbers past 32 bits name nothing", "[3 0 R 4294967302 0 R -2147483649 0 R 4]", "[3_0_R null null 4] !eof"},
    {"numbers past 64 bits name nothing", "[4 0 R 18446744073709551621 0 R 5 99999999999999999999 R]",
     "[4_0_R null null] !eof"},
    {"a number past 64 bits alone is a real", "[18446744073709551621 0] 9223372036854775808.0 1",
     "[r18446744073709551616 0] r9223372036854775808 1 !eof"},
    {"reference needs two integers", "1 2.0 R", "1 r2 !invalid token at position 7: unexpected keyword: R@7 !eof"},
    {"integers at the end", "1 0", "1 0 !eof"},
    {"integer before an error", "1 -.", "1 !invalid token at position 2: invalid number@2"},
    {"integer pair before an error", "1 2 -.", "1 2 !invalid token at position 4: invalid number@4"},
    // scalars
    {"scalars", "true false null 2.5 /N (s) <41>", "true false null r2.5 /N (s) (A) !eof"},
    {"bare word is a name", "foo \xe9", "/foo /\\xc3\\xa9 !eof"},
    {"top-level array end", "]", "!invalid token at position 1: unexpected keyword: ArrayEnd@1 !eof"},
    {"operator word", "Tj", "!invalid token at position 2: unexpected keyword: Tj@2 !eof"},
    // dictionaries
    {"dictionary", "<< /A 1 /B [2 0 R] /C << /D null >> >>", "{A:1 B:[2_0_R] C:{D:null}} !eof"},
    {"repeated key", "<< /A 1 /A 2 >>", "{A:2} !eof"},
    {"missing value", "<< /A >>",
     "!invalid token at position 8: unexpected keyword: DictEnd@8 !eof"},
    {"integer key", "<< 1 2 >>", "!invalid token at position 4: expected name as dict key@4 2 "
                                 "!invalid token at position 9: unexpected keyword: DictEnd@9"},
    {"reference value", "<< /Length 5 0 R >>", "{Length:5_0_R} !eof"},
    {"integer value then key", "<< /A 5 /B 6 >>", "{A:5 B:6} !eof"},
    // truncation
    {"open array", "[1 2", "!eof"},
    {"open dictionary", "<< /A 1", "!eof"},
    {"error inside an array", "[1 (x", "!eof"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ParseTable, ::testing::ValuesIn(kCases), vantrel::testing::CaseName());

}  // namespace

TEST(PDFParser, RemainingStartsAfterTheLookahead) {
  PDFParser parser = PDFParser::from_bytes("5 6 /N rest");
  EXPECT_EQ(parser.parse_object().as_int(), 5);
  EXPECT_EQ(parser.remaining(), " rest");
  EXPECT_EQ(parser.tell(), 6u);
  EXPECT_EQ(parser.parse_object().as_int(), 6);
  EXPECT_EQ(parser.parse_object().as_name(), "N");
}

TEST(PDFParser, StreamDictionaryLeavesTheKeywordUnread) {
  // The document store reads "stream" itself from the remaining bytes.
  std::string_view src = "<< /Length 3 >>\nstream\nabc\nendstream";
  PDFParser parser(src);
  EXPECT_EQ(dump(parser.parse_object()), "{Length:3}");
  EXPECT_EQ(parser.remaining().substr(0, 7), "\nstream");
}

TEST(PDFParser, PushBackAndSeek) {
  PDFParser parser(std::string_view("7 8"));
  parser.push_back(PSToken(Keyword::R));
  parser.push_back(PSToken(std::int64_t{0}));
  parser.push_back(PSToken(std::int64_t{12}));
  EXPECT_EQ(dump(parser.parse_object()), "12_0_R");
  EXPECT_EQ(parser.parse_object().as_int(), 7);
  parser.seek(0);
  EXPECT_EQ(parser.parse_object().as_int(), 7);
  parser.push_back(PSToken(PSToken::Array{}));
  try {
    parser.parse_object();
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(e.text(), "unexpected compound token");
  }
}

TEST(PDFParser, NestingCap) {
  const std::size_t cap = limits::kMaxNesting;
  std::string at_cap;
  for (std::size_t i = 0; i < cap; ++i) at_cap += i % 2 ? "<</K " : "[";
  at_cap += "1";
  for (std::size_t i = cap; i-- > 0;) at_cap += i % 2 ? ">>" : "]";
  PDFParser ok(at_cap);
  model::PDFObject o = ok.parse_object();
  std::size_t depth = 0;
  for (const model::PDFObject* p = &o; p->is_array() || p->is_dict(); ++depth)
    p = p->is_array() ? &p->as_array()[0] : &p->as_dict().at("K");
  EXPECT_EQ(depth, cap);
  model::PDFObject copy = o;
  EXPECT_TRUE(copy == o);

  std::string past = std::string(cap + 1, '[') + std::string(cap + 1, ']');
  PDFParser deep(past);
  try {
    deep.parse_object();
    FAIL() << "no error";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::TokenError);
    EXPECT_EQ(e.number(), cap + 1);  // just past the opener that was refused
  }
}

// Inputs on which the lexer keeps its position after an error. A parse
// must still end, and a caller that reads on can tell it is stuck: the same
// error comes back at the same position, so it must step past it.
TEST(PDFParser, ErrorsThatKeepThePositionDoNotTrapTheParser) {
  const char* inputs[] = {"[1 -.", "<< /A 1 -. >>", "[1 2 <41", "<< /A [ 3 4 <", "1 0 -.", "[[[[-."};
  for (const char* input : inputs) {
    PDFParser parser{std::string_view(input)};
    std::size_t steps = 0;
    std::size_t last_error_pos = std::string::npos;
    while (steps++ < 100) {
      try {
        parser.parse_object();
      } catch (const PdfError& e) {
        if (e.kind() == ErrorKind::UnexpectedEof && parser.remaining().empty()) break;
        if (parser.tell() == last_error_pos) {
          // Stuck: the caller skips one byte, and reading goes on.
          parser.seek(parser.tell() + 1);
        }
        last_error_pos = parser.tell();
      }
    }
    EXPECT_LT(steps, 100u) << input;
  }
}
