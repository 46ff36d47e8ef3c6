/*
 * Splits a CMap program into tokens and decodes string and number tokens for the CMap readers.
 * CMapTokenizer::next moves through the data once and stores only the offset pos_. Each token is a
 * string_view into the caller's data, so that data must outlive every token taken from it. Callers
 * call next until it returns false, then turn tokens into bytes or numbers with
 * string_token_bytes, string_token_value and word_value.
 */
#include "font/cmap_tokens.h"

#include <cstring>

#include "utils/char_class.h"

namespace vantrel::font {

namespace {

using utils::chars::HexPairs;
using utils::chars::is;
using utils::chars::kEnd;
using utils::chars::kHexDigit;
using utils::chars::kWhite;

// A byte comes out of pairs only when a pair of digits is complete, and finish gives the byte for
// a lone last digit. On failure, `out` may already hold the bytes decoded before the bad
// character.
bool hex_bytes(std::string_view s, std::string& out) {
  HexPairs pairs;
  for (char c : s) {
    const int d = kHexDigit[static_cast<unsigned char>(c)];
    if (d < 0) {
      if (is(c, kWhite)) continue;
      return false;
    }
    if (const int byte = pairs.add(static_cast<unsigned>(d)); byte >= 0) out.push_back(static_cast<char>(byte));
  }
  if (const int byte = pairs.finish(); byte >= 0) out.push_back(static_cast<char>(byte));
  return true;
}

// Never fails. The peek and next callbacks let append_escape look at and consume characters after
// the escaped one.
bool literal_bytes(std::string_view s, std::string& out) {
  std::size_t i = 0;
  const auto peek = [&]() -> int { return i < s.size() ? static_cast<unsigned char>(s[i]) : -1; };
  const auto next = [&] { ++i; };
  while (i < s.size()) {
    const char c = s[i++];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // A backslash that is the last character is dropped.
    if (i == s.size()) break;
    utils::chars::append_escape(out, static_cast<unsigned char>(s[i++]), peek, next);
  }
  return true;
}

}  // namespace

bool CMapTokenizer::next(CMapToken& token) noexcept {
  const char* const p = data_.data();
  const std::size_t n = data_.size();
  std::size_t i = pos_;
  for (;;) {
    while (i < n && is(p[i], kWhite)) ++i;
    // Either only white space or comments were left, so pos_ moves to the end and later calls
    // return false at once.
    if (i >= n) {
      pos_ = n;
      return false;
    }
    // A comment runs to the next CR or LF; the loop then skips white space again, so several
    // comments in a row are all passed over.
    if (p[i] != '%') break;
    while (i < n && p[i] != '\r' && p[i] != '\n') ++i;
  }
  const char c = p[i];
  std::size_t end = i + 1;
  switch (c) {
    case '<': {
      // "<<" is a dictionary opener, not a hex string.
      if (end < n && p[end] == '<') {
        token = {CMapTokenKind::Other, data_.substr(i, 2)};
        end = i + 2;
        break;
      }
      const void* gt = std::memchr(p + end, '>', n - end);
      const std::size_t close = gt ? static_cast<std::size_t>(static_cast<const char*>(gt) - p) : n;
      token = {CMapTokenKind::HexString, data_.substr(end, close - end)};
      // The closing '>' is consumed; an unterminated string leaves pos_ at the end.
      end = close < n ? close + 1 : n;
      break;
    }
    // Nesting is counted and a backslash skips the next character, so "(a(b)c\))" yields the text
    // "a(b)c\)".
    case '(': {
      int depth = 1;
      std::size_t j = end;
      for (; j < n; ++j) {
        if (p[j] == '\\') {
          ++j;
        } else if (p[j] == '(') {
          ++depth;
        } else if (p[j] == ')' && --depth == 0) {
          break;
        }
      }
      // A backslash in the last position moves j to n+1, so j is clamped here to n.
      const std::size_t close = j < n ? j : n;
      token = {CMapTokenKind::LiteralString, data_.substr(end, close - end)};
      end = close < n ? close + 1 : n;
      break;
    }
    case '[': token = {CMapTokenKind::ArrayOpen, data_.substr(i, 1)}; break;
    case ']': token = {CMapTokenKind::ArrayClose, data_.substr(i, 1)}; break;
    // A ">>" or a stray '>' is returned as Other.
    case '>':
      if (end < n && p[end] == '>') ++end;
      token = {CMapTokenKind::Other, data_.substr(i, end - i)};
      break;
    case '/': {
      while (end < n && !is(p[end], kEnd)) ++end;
      // The text leaves out the slash; a bare "/" gives an empty name.
      token = {CMapTokenKind::Name, data_.substr(i + 1, end - i - 1)};
      break;
    }
    default:
      // Delimiters not handled above become one-character Other tokens.
      if (is(c, kEnd)) {  // ) { }
        token = {CMapTokenKind::Other, data_.substr(i, 1)};
        break;
      }
      while (end < n && !is(p[end], kEnd)) ++end;
      token = {CMapTokenKind::Word, data_.substr(i, end - i)};
  }
  pos_ = end;
  return true;
}

bool string_token_bytes(const CMapToken& token, std::string& out) {
  if (token.kind == CMapTokenKind::HexString) return hex_bytes(token.text, out);
  if (token.kind == CMapTokenKind::LiteralString) return literal_bytes(token.text, out);
  return false;
}

// The value depends only on the bytes, not on their count: <00 00 00 00 01> gives 1, while <01 00
// 00 00 00> is refused.
std::optional<std::uint32_t> string_token_value(const CMapToken& token) {
  std::uint64_t v = 0;
  bool any = false;
  if (token.kind == CMapTokenKind::HexString) {
    // The common case, read without a buffer: hex digits and blanks.
    HexPairs pairs;
    const auto take = [&](int byte) {
      v = (v << 8) | static_cast<std::uint64_t>(byte);
      any = true;
      // v is 64-bit and is checked after each byte, so it stays below 2^40 and never overflows.
      return v <= 0xFFFFFFFFu;
    };
    for (char c : token.text) {
      const int d = kHexDigit[static_cast<unsigned char>(c)];
      if (d < 0) {
        if (is(c, kWhite)) continue;
        return std::nullopt;
      }
      if (const int byte = pairs.add(static_cast<unsigned>(d)); byte >= 0 && !take(byte)) return std::nullopt;
    }
    if (const int byte = pairs.finish(); byte >= 0 && !take(byte)) return std::nullopt;
  } else {
    std::string bytes;
    if (!string_token_bytes(token, bytes)) return std::nullopt;
    for (unsigned char b : bytes) {
      v = (v << 8) | b;
      if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    // An empty string such as "()" or "<>" gives nothing.
    any = !bytes.empty();
  }
  if (!any) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

std::optional<std::uint32_t> word_value(std::string_view word) noexcept {
  // Same rules as in parse_decimal, with a limit of 2^32-1: "-1", "+" and "4294967296" are
  // refused.
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace vantrel::font
