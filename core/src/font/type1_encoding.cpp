/*
 * Finds the /Encoding entry in the clear text of a Type 1 program and turns it into an
 * EncodingMap. Tokens splits the text into PostScript tokens, stepping over comments and strings
 * whole. read_type1_builtin_encoding pulls tokens one at a time: first up to the /Encoding key,
 * then through the array body, where it matches `dup code /name put` by keeping the last three
 * tokens. Reading stops at eexec.
 */
#include "font/type1_encoding.h"

#include <array>
#include <cstdint>

#include "error/input_limits.h"
#include "utils/char_class.h"

namespace vantrel::font {
namespace {

using utils::chars::is;
using utils::chars::kDigit;
using utils::chars::kEnd;
using utils::chars::kWhite;

// PostScript tokens of the clear text, enough to follow the header: strings
// and comments are stepped over whole, so an "/Encoding" inside a notice or
// a comment is not taken for the entry.
class Tokens {
 public:
  explicit Tokens(std::string_view text) noexcept : s_(text) {}

  bool next(std::string_view& tok) noexcept {
    for (;;) {
      while (pos_ < s_.size() && is(s_[pos_], kWhite)) ++pos_;
      if (pos_ >= s_.size()) return false;
      const std::size_t start = pos_;
      const char c = s_[pos_];
      if (c == '%') {
        while (pos_ < s_.size() && s_[pos_] != '\r' && s_[pos_] != '\n') ++pos_;
        continue;
      }
      if (c == '(') {
        skip_string();
      } else if (c == '<' || c == '>') {
        // `<<` and `>>` are dictionary brackets, one token each. A lone `<` opens a hex string
        // that runs to the next `>`, or to the end of the text when there is none.
        if (pos_ + 1 < s_.size() && s_[pos_ + 1] == c) {
          pos_ += 2;
        } else if (c == '<') {
          std::size_t gt = s_.find('>', pos_);
          pos_ = gt == std::string_view::npos ? s_.size() : gt + 1;
        } else {
          ++pos_;
        }
      } else if (c == '[' || c == ']' || c == '{' || c == '}' || c == ')') {
        ++pos_;
      } else {
        ++pos_;  // a name's slash, or the first regular character
        while (pos_ < s_.size() && !is(s_[pos_], kEnd)) ++pos_;
      }
      tok = s_.substr(start, pos_ - start);
      return true;
    }
  }

 private:
  // Called with pos_ on the opening parenthesis, which raises depth to 1. Nested pairs balance,
  // and a backslash hides the next character. The string ends at the `)` that brings depth back to
  // 0.
  void skip_string() noexcept {
    std::size_t depth = 0;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '\\') {
        ++pos_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        break;
      }
    }
    // A backslash as the last byte steps pos_ one past the end.
    if (pos_ > s_.size()) pos_ = s_.size();
  }

  std::string_view s_;
  std::size_t pos_ = 0;
};

// At most nine digits, so the value stays below 10^9 and cannot overflow 32 bits. Signs, radix
// forms and real numbers give nothing.
std::optional<std::uint32_t> small_int(std::string_view tok) noexcept {
  if (tok.empty() || tok.size() > 9) return std::nullopt;
  std::uint32_t v = 0;
  for (char c : tok) {
    if (!is(c, kDigit)) return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return v;
}

}  // namespace

std::optional<EncodingMap> read_type1_builtin_encoding(std::string_view cleartext) {
  if (cleartext.size() > limits::kMaxType1ClearText) cleartext = cleartext.substr(0, limits::kMaxType1ClearText);
  Tokens toks(cleartext);
  std::string_view tok;
  bool found = false;
  while (toks.next(tok)) {
    if (tok == "eexec") return std::nullopt;
    if (tok == "/Encoding") {
      found = true;
      break;
    }
  }
  if (!found || !toks.next(tok)) return std::nullopt;
  if (tok == "StandardEncoding") return EncodingDB::get_encoding("StandardEncoding");
  if (!small_int(tok)) return std::nullopt;  // `256 array` starts the array form

  EncodingMap map;
  // The last three tokens before the current one, oldest first.
  std::array<std::string_view, 3> prev{};
  std::size_t entries = 0;
  std::size_t braces = 0;
  while (toks.next(tok) && entries < limits::kMaxType1EncodingEntries) {
    if (tok == "eexec") break;
    if (tok == "{") {
      ++braces;
    } else if (tok == "}") {
      if (braces > 0) --braces;
    } else if (tok == "def" && braces == 0) {
      break;
    } else if (tok == "put" && prev[0] == "dup" && prev[2].size() > 1 && prev[2].front() == '/') {
      if (auto code = small_int(prev[1])) {
        ++entries;
        if (*code <= 0xFF) assign_glyph(map, static_cast<std::uint8_t>(*code), prev[2].substr(1));
      }
    }
    prev = {prev[1], prev[2], tok};
  }
  return map;
}

}  // namespace vantrel::font
