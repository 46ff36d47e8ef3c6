// Arbitrary bytes through every reader: each must end, without a crash, and
// keep its positions inside the input.
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "error/error.h"
#include "parser/lexer.h"
#include "parser/pdf_parser.h"
#include "parser/stack_parser.h"

using namespace vantrel;
using namespace vantrel::parser;

namespace {

// Mostly syntax fragments, so that the inputs reach deep into the readers,
// mixed with arbitrary bytes.
std::string random_input(std::mt19937& rng) {
  // Fragments include an integer one past the int64 maximum, hex strings and name escapes that
  // stop early, and an unfinished octal escape.
  static const char* const pieces[] = {
      "[", "]", "<<", ">>", "{", "}", "(", ")", "<", ">", "/", "%", "\\", "#", "-", "+", ".", " ", "\n", "\r",
      "0", "12", "9223372036854775808", "1.5", "-.", "R", "obj", "true", "null", "<41", "4F", "/N#4", "(\\7",
      "1 0 R", "Tj"};
  // Up to 120 pieces per input; pick is nonzero three times in four, so about three pieces in four
  // are syntax fragments.
  std::uniform_int_distribution<int> len(0, 120);
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string s;
  for (int n = len(rng); n > 0; --n) {
    if (pick(rng))
      s += pieces[piece(rng)];
    else
      s.push_back(static_cast<char>(byte(rng)));
  }
  return s;
}

// Each token must start inside the input, strictly after the previous token's start, and leave the
// lexer past that start and within the input; a null token means the end.
void lex_everything(std::string_view input) {
  PSBaseParser lexer(input);
  std::size_t last_start = 0;
  bool first = true;
  // The step bound is twice the input size plus two, so a lexer that stops advancing hits the FAIL
  // below instead of looping forever.
  for (std::size_t step = 0; step <= 2 * input.size() + 2; ++step) {
    std::size_t before = lexer.tell();
    try {
      auto t = lexer.next_token();
      if (!t) return;
      ASSERT_LT(t->first, input.size());
      ASSERT_TRUE(first || t->first > last_start);
      ASSERT_GT(lexer.tell(), t->first);
      ASSERT_LE(lexer.tell(), input.size());
      last_start = t->first;
      first = false;
    } catch (const PdfError&) {
      ASSERT_LE(lexer.tell(), input.size());
      // If an error left the position where it was, the lexer is pushed one byte forward so the
      // next step cannot fail at the same place.
      if (lexer.tell() <= before) lexer.set_pos(lexer.tell() + 1);
    }
  }
  FAIL() << "lexer did not reach the end";
}

void stack_parse_everything(std::string_view input) {
  PSStackParser parser = PSStackParser::from_bytes(input);
  // Every value must come with an offset inside the input, and a copy of it must compare equal to
  // it.
  for (std::size_t step = 0; step <= input.size() + 2; ++step) {
    try {
      auto v = parser.next_object();
      if (!v) return;
      ASSERT_LT(v->first, input.size());
      PSToken copy = v->second;
      ASSERT_TRUE(copy == v->second);  // the lexer makes no NaN
    } catch (const PdfError&) {
      return;  // as the Python caller does: an error ends the reading
    }
  }
  FAIL() << "stack parser did not reach the end";
}

void pdf_parse_everything(std::string_view input) {
  PDFParser parser(input);
  std::size_t last_error_pos = std::string::npos;
  for (std::size_t step = 0; step <= 2 * input.size() + 2; ++step) {
    try {
      model::PDFObject o = parser.parse_object();
      model::PDFObject copy = o;
      ASSERT_TRUE(copy == o);
    } catch (const PdfError& e) {
      // Only an end-of-input error with nothing left to read counts as the normal end.
      if (e.kind() == ErrorKind::UnexpectedEof && parser.remaining().empty()) return;
      // The parser is pushed forward only when a second error lands where the previous one did,
      // which gives it one chance to recover by itself.
      if (parser.tell() == last_error_pos) parser.seek(parser.tell() + 1);
      last_error_pos = parser.tell();
    }
    ASSERT_LE(parser.remaining().size(), input.size());
  }
  FAIL() << "object parser did not reach the end";
}

}  // namespace

TEST(RandomInput, EveryReaderEnds) {
  // A fixed seed makes any failing input repeat on every run.
  std::mt19937 rng(20261214);
  for (int i = 0; i < 20000; ++i) {
    std::string input = random_input(rng);
    // The input is printed with every failure reported inside the helpers.
    SCOPED_TRACE(::testing::PrintToString(input));
    lex_everything(input);
    stack_parse_everything(input);
    pdf_parse_everything(input);
    // An ASSERT inside a helper returns only from that helper, so the loop checks for a fatal
    // failure here and stops at the first failing input.
    if (HasFatalFailure()) return;
  }
}
