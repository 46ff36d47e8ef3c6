/*
 * Tests PSStackParser::next_object. A table of inputs is dumped as offset:value text and compared
 * with the expected result. The table shows how keywords, null, closers that match nothing,
 * containers left open, repeated keys and errors are handled. Two further tests check that a
 * container comes out only once it is closed, and that the nesting cap is enforced.
 */
#include "parser/stack_parser.h"

#include <string>

#include <gtest/gtest.h>

#include "error/error.h"
#include "error/input_limits.h"
#include "token_dump.h"

using namespace vantrel;
using namespace vantrel::parser;
using vantrel::testing::dump;

namespace {

// All values as "offset:value"; an error ends the dump with "!message".
std::string parse_all(std::string_view input) {
  // The guard of 1000 steps marks an input that never ends with " (no end)" instead of hanging.
  PSStackParser parser = PSStackParser::from_bytes(input);
  std::string out;
  auto add = [&out](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
  for (int guard = 0; guard < 1000; ++guard) {
    try {
      auto v = parser.next_object();
      if (!v) return out;
      add(std::to_string(v->first) + ":" + dump(v->second));
    } catch (const PdfError& e) {
      add("!" + std::string(e.what()));
      return out;
    }
  }
  return out + " (no end)";
}

struct StackCase {
  const char* name;
  const char* input;
  const char* expected;
};

// Makes gtest print only the case's name for a failing parameter.
void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

class StackTable : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackTable, Values) { EXPECT_EQ(parse_all(GetParam().input), GetParam().expected); }

// Offsets are byte positions of each value's first character: in "true (s) <41>" the values start
// at 0, 5 and 9. An error ends the dump after any values read before it.
const StackCase kCases[] = {
    {"top-level values", "1 2", "0:i1 2:i2"},
    {"nested array", "[1 [2 3] /a]", "0:[i1 [i2 i3] /a]"},
    {"procedure drops keywords", "{ 1 add }", "0:[i1]"},
    {"dictionary", "<< /A 1 /B [2] >>", "0:{A:i1 B:[i2]}"},
    {"non-name keys and trailing key dropped", "<< 1 /A 2 /B >>", "0:{A:i2}"},
    {"repeated key keeps the last", "<< /A 1 /A (x) >>", "0:{A:(x)}"},
    {"mismatched closer dropped", "[ 1 >> 2 ]", "0:[i1 i2]"},
    {"unmatched closer dropped", "] 5", "2:i5"},
    {"open container abandoned", "[ 1 2", ""},
    {"null and words are dropped", "null foo", ""},
    {"booleans and strings", "true (s) <41>", "0:true 5:(s) 9:(A)"},
    {"offset of a nested value", "  << /K { 1 } >> /n", "2:{K:[i1]} 17:/n"},
    {"unclosed string", "(abc", "!unexpected end of input"},
    {"lexer error", "1 -.", "0:i1 !invalid token at position 2: invalid number"},
};

// CaseName turns each description into a test name such as nested_array_1.
INSTANTIATE_TEST_SUITE_P(Cases, StackTable, ::testing::ValuesIn(kCases), vantrel::testing::CaseName());

}  // namespace

TEST(PSStackParser, ValueIsReturnedOnlyWhenComplete) {
  // An integer too large for 64 bits is a real inside its container, and
  // costs nothing else of it.
  PSStackParser parser = PSStackParser::from_bytes("[1 9223372036854775808 2] 3");
  auto v = parser.next_object();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->first, 0u);
  // The integer that overflows becomes a real, and its neighbours stay integers.
  EXPECT_EQ(dump(v->second), "[i1 r9223372036854775808 i2]");
  // The next top-level value follows, and after it the input is at an end.
  EXPECT_EQ(dump(parser.next_object()->second), "i3");
  EXPECT_FALSE(parser.next_object());
}

TEST(PSStackParser, NestingCap) {
  const std::size_t cap = limits::kMaxNesting;
  // kMaxNesting openers, the integer, then the same number of closers: exactly at the cap.
  std::string at_cap = std::string(cap, '[') + "1" + std::string(cap, ']');
  PSStackParser ok = PSStackParser::from_bytes(at_cap);
  auto v = ok.next_object();
  ASSERT_TRUE(v);
  std::size_t depth = 0;
  // Follows the first element down, counting one level per array.
  for (const PSToken* t = &v->second; t->is_array(); t = &t->if_array()->front()) ++depth;
  EXPECT_EQ(depth, cap);

  // One level more: the extra opener is reported at its offset and dropped.
  std::string past = std::string(cap + 1, '{') + "1" + std::string(cap + 1, '}');
  PSStackParser deep = PSStackParser::from_bytes(past);
  try {
    deep.next_object();
    FAIL() << "no error";
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::TokenError);
    // The openers sit at offsets 0 .. cap, so the one that breaks the cap is at offset cap.
    EXPECT_EQ(e.number(), cap);
  }
  // Reading goes on and ends: the input does not trap the parser.
  int values = 0;
  for (int guard = 0; guard < 10; ++guard) {
    auto r = deep.next_object();
    if (!r) break;
    ++values;
  }
  // After the error, exactly one more value comes out before the end.
  EXPECT_EQ(values, 1);
}
