/*
 * Splits PDF's PostScript-style syntax into tokens from a byte buffer. next_token skips white
 * space and % comments, records where the token starts, and dispatches on its first byte to a
 * reader for literal strings, names, hex strings, numbers or keywords. Each reader starts at pos_,
 * fills the PSToken in place and leaves pos_ just past what it consumed, so the next call resumes
 * there. Malformed input is thrown as PdfError: an unterminated string or hex string, or a sign or
 * point with no digit after it.
 */
#include "parser/lexer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>

#include "error/error.h"
#include "parser/lexer_rules.h"
#include "utils/char_class.h"
#include "utils/text.h"

namespace vantrel::parser {

namespace {

using utils::chars::hex_value;
using utils::chars::is;
using utils::chars::kEnd;
using utils::chars::kHex;
using utils::chars::kNameSpecial;
using utils::chars::kStringSpecial;
using utils::chars::kWhite;

std::string_view as_view(const std::uint8_t* b, const std::uint8_t* e) noexcept {
  return {reinterpret_cast<const char*>(b), static_cast<std::size_t>(e - b)};
}

}  // namespace

// No owner is kept in this form, so the bytes must outlive the PSData.
PSData PSData::borrowed(std::string_view bytes) noexcept {
  PSData d;
  d.form_ = Form::Borrowed;
  d.data_ = reinterpret_cast<const std::uint8_t*>(bytes.data());
  d.size_ = bytes.size();
  return d;
}

PSData PSData::shared(model::SharedBytes bytes) noexcept {
  PSData d;
  d.form_ = Form::Shared;
  d.data_ = bytes.data();
  d.size_ = bytes.size();
  // data_ and size_ are read before bytes moves into owner_. Moving it keeps the same owner, so
  // they still point into the kept storage.
  d.owner_ = std::move(bytes);
  return d;
}

PSBaseParser PSBaseParser::from_bytes(std::string_view bytes) {
  // The input is copied into an owned buffer, so the parser does not depend on the caller's string
  // staying alive.
  return PSBaseParser(model::SharedBytes::copy_of(bytes));
}

std::string_view PSBaseParser::remaining() const noexcept {
  std::string_view v = data_.view();
  // pos_ may be past the end, where substr would throw, so that case gives an empty view.
  return pos_ < v.size() ? v.substr(pos_) : std::string_view();
}

std::optional<PositionedToken> PSBaseParser::next_token() {
  // One named result on every path, so the token is built where the caller
  // receives it and never moved.
  std::optional<PositionedToken> result;
  const std::uint8_t* const base = data_.data();
  const std::size_t size = data_.size();
  if (pos_ >= size) return result;
  const std::uint8_t* p = base + pos_;
  const std::uint8_t* const end = base + size;
  for (;;) {
    while (p < end && is(*p, kWhite)) ++p;
    // A comment runs up to the next CR or LF, and that one line-end byte is consumed. The loop
    // then skips further white space and comments, so "% a\r\n% b\n 5" reaches the 5.
    if (p < end && *p == '%') {
      ++p;
      while (p < end && *p != '\n' && *p != '\r') ++p;
      if (p < end) ++p;
      continue;
    }
    break;
  }
  pos_ = static_cast<std::size_t>(p - base);
  // pos_ has already moved past trailing white space and comments, so a later call returns at
  // once.
  if (p == end) return result;
  const std::size_t start = pos_;
  token_pos_ = start;
  // The pair's first member is the token's start offset; its second member is filled by the reader
  // chosen below.
  result.emplace(std::piecewise_construct, std::forward_as_tuple(start), std::forward_as_tuple());
  PSToken& out = result->second;
  // has_next guards each read of p[1] below.
  const bool has_next = p + 1 < end;
  const std::uint8_t c = *p;
  switch (c) {
    case '(':
      read_literal_string(out);
      break;
    case '/':
      read_name(out);
      break;
    case '<':
      // "<<" opens a dictionary, and any other "<" starts a hex string. Likewise ">>" closes a
      // dictionary, while a lone ">" becomes an unknown keyword with the text ">".
      if (has_next && p[1] == '<') {
        pos_ += 2;
        out.init_keyword(Keyword::DictStart);
      } else {
        read_hex_string(out);
      }
      break;
    case '>':
      if (has_next && p[1] == '>') {
        pos_ += 2;
        out.init_keyword(Keyword::DictEnd);
      } else {
        pos_ += 1;
        out.init_keyword(std::string_view(">"));
      }
      break;
    case '[':
      pos_ += 1;
      out.init_keyword(Keyword::ArrayStart);
      break;
    case ']':
      pos_ += 1;
      out.init_keyword(Keyword::ArrayEnd);
      break;
    case '{':
      pos_ += 1;
      out.init_keyword(Keyword::BraceOpen);
      break;
    case '}':
      pos_ += 1;
      out.init_keyword(Keyword::BraceClose);
      break;
    case ')':
      pos_ += 1;
      out.init_keyword(std::string_view(")"));
      break;
    case '+':
    case '-':
      // A sign starts a number only when a digit or point follows it: "-5" and "-.5" are numbers,
      // while "-" and "-x" read as keywords.
      if (has_next && (utils::chars::is_digit(p[1]) || p[1] == '.'))
        read_number(out);
      else
        read_keyword(out);
      break;
    case '.':
      if (has_next && utils::chars::is_digit(p[1]))
        read_number(out);
      else
        read_keyword(out);
      break;
    default:
      if (utils::chars::is_digit(c))
        read_number(out);
      else
        read_keyword(out);
  }
  return result;
}

void PSBaseParser::read_literal_string(PSToken& token) {
  const std::uint8_t* const base = data_.data();
  const std::uint8_t* const end = base + data_.size();
  const std::uint8_t* p = base + pos_ + 1;
  std::string& out = token.init_string();
  // Up to the first ")" is a close bound on most strings' length.
  if (const void* close = std::memchr(p, ')', static_cast<std::size_t>(end - p)))
    out.reserve(static_cast<std::size_t>(static_cast<const std::uint8_t*>(close) - p));
  // depth counts unescaped parentheses, so balanced pairs stay part of the string: "(a(b)c)" gives
  // a(b)c.
  int depth = 1;
  while (p < end) {
    const std::uint8_t* q = p;
    while (q < end && !is(*q, kStringSpecial)) ++q;
    out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
    p = q;
    if (p == end) break;
    const std::uint8_t c = *p++;
    if (c == '(') {
      ++depth;
      out.push_back('(');
    } else if (c == ')') {
      if (--depth == 0) {
        pos_ = static_cast<std::size_t>(p - base);
        return;
      }
      out.push_back(')');
    } else {  // backslash
      // A backslash as the buffer's last byte falls through to the end-of-input error.
      if (p == end) break;
      const std::uint8_t e = *p++;
      append_escape(
          out, e, [&] { return p < end ? int{*p} : -1; }, [&] { ++p; });
    }
  }
  // The rest of the buffer counts as consumed before the error is thrown, whereas read_hex_string
  // leaves pos_ at the "<".
  pos_ = data_.size();
  throw PdfError::unexpected_eof();
}

void PSBaseParser::read_name(PSToken& token) {
  const std::uint8_t* const base = data_.data();
  const std::uint8_t* const end = base + data_.size();
  const std::uint8_t* const s = base + pos_ + 1;
  const std::uint8_t* p = s;
  while (p < end && !is(*p, kEnd | kNameSpecial)) ++p;
  // When the name reaches a delimiter or the end before any special byte, it is passed on as a
  // view of the buffer with no decoding. Otherwise the scan continues to the next delimiter and
  // the name is decoded byte by byte.
  if (p == end || is(*p, kEnd)) {
    pos_ = static_cast<std::size_t>(p - base);
    token.init_literal(as_view(s, p));
    return;
  }
  while (p < end && !is(*p, kEnd)) ++p;
  pos_ = static_cast<std::size_t>(p - base);
  std::string out;
  out.reserve(static_cast<std::size_t>(p - s) * 2);
  for (const std::uint8_t* q = s; q < p;) {
    if (*q == '#') {
      // A "#" is decoded only when two hex digits follow it inside the name. "/A#20B" turns #20
      // into one byte, while "/A#2" drops the "#" and keeps the "2".
      if (p - q >= 3 && is(q[1], kHex) && is(q[2], kHex)) {
        utils::append_latin1(out, static_cast<std::uint8_t>(hex_value(q[1]) << 4 | hex_value(q[2])));
        q += 3;
      } else {
        ++q;  // a "#" without two hex digits is dropped
      }
      continue;
    }
    utils::append_latin1(out, *q++);
  }
  token.init_literal(std::move(out));
}

void PSBaseParser::read_hex_string(PSToken& token) {
  const std::uint8_t* const base = data_.data();
  const std::uint8_t* const end = base + data_.size();
  const std::uint8_t* p = base + pos_ + 1;
  // Decoded into a small buffer and appended in blocks; the common run of
  // digit pairs without white space takes the first branch.
  char buf[128];
  std::size_t n = 0;
  std::string bytes;
  utils::chars::HexPairs pairs;
  while (p < end) {
    // The buffer is flushed once n reaches 127, so it always has room for the one byte an
    // iteration may add.
    if (n + 1 >= sizeof buf) {
      bytes.append(buf, n);
      n = 0;
    }
    const std::uint8_t c = *p;
    // The two-digit fast path is taken only when no half pair is pending. A digit that cannot pair
    // with the byte after it, as after white space in "<4 1>", goes through pairs, whose add gives
    // a byte only when it returns one that is not negative.
    if (!pairs.pending() && p + 1 < end && is(c, kHex) && is(p[1], kHex)) {
      buf[n++] = static_cast<char>(hex_value(c) << 4 | hex_value(p[1]));
      p += 2;
    } else if (is(c, kHex)) {
      if (const int byte = pairs.add(hex_value(c)); byte >= 0) buf[n++] = static_cast<char>(byte);
      ++p;
    } else if (is(c, kWhite)) {
      ++p;
    } else {
      // ">" closes the string; any other byte ends it and starts the next token.
      if (c == '>') ++p;
      // finish may still give a byte for a trailing digit that has no partner.
      if (const int byte = pairs.finish(); byte >= 0) buf[n++] = static_cast<char>(byte);
      pos_ = static_cast<std::size_t>(p - base);
      bytes.append(buf, n);
      token.init_string() = std::move(bytes);
      return;
    }
  }
  throw PdfError::unexpected_eof();  // position stays at the "<"
}

namespace {

// Reads the digits at p into v and returns the first byte after them. The
// first 18 digits cannot overflow and are summed without checks; past
// them an overflow sets `overflow`, and the remaining digits are consumed
// without being summed.
inline const std::uint8_t* read_digits(const std::uint8_t* p, const std::uint8_t* end, std::int64_t& v,
                                       bool& overflow) noexcept {
  std::int64_t acc = 0;
  // 18 digits can never overflow: 999,999,999,999,999,999 is below the int64 maximum
  // 9,223,372,036,854,775,807, so that run is summed without checks.
  const std::uint8_t* fast_end = end - p > 18 ? p + 18 : end;
  while (p < fast_end && utils::chars::is_digit(*p)) acc = acc * 10 + (*p++ - '0');
  while (p < end && utils::chars::is_digit(*p)) {
    // After an overflow, acc holds a wrapped value. The callers never use it, because an overflow
    // sends them back to the text.
    if (!overflow && (__builtin_mul_overflow(acc, 10, &acc) || __builtin_add_overflow(acc, *p - '0', &acc)))
      overflow = true;
    ++p;
  }
  v = acc;
  return p;
}

}  // namespace

[[gnu::always_inline]] inline void PSBaseParser::read_number(PSToken& out) {
  const std::uint8_t* const base = data_.data();
  const std::uint8_t* const end = base + data_.size();
  const std::size_t start = pos_;
  const std::uint8_t* p = base + start;
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    ++p;
  }
  const std::uint8_t* const int_start = p;
  std::int64_t ip = 0;
  bool overflow = false;
  p = read_digits(p, end, ip, overflow);
  const bool has_int = p != int_start;
  if (p == end || *p != '.') {
    pos_ = static_cast<std::size_t>(p - base);
    if (!overflow) {
      // With no overflow, ip fits in int64 and is not negative, so negating it is safe.
      out.init_int(neg ? -ip : ip);
      return;
    }
    const std::string_view text = as_view(base + start, p);
    // The text, sign included, is read again. "-9223372036854775808" overflows the positive
    // accumulator, yet decimal_int can still return it as an integer.
    if (const std::optional<std::int64_t> v = decimal_int(text)) {
      out.init_int(*v);
      return;
    }
    // Too large for 64 bits: a real of the same value, so that one such
    // number costs only itself, never the object around it. Where an
    // integer is required, that place finds a real out of its range.
    out.init_real(decimal_real(text, start));
    return;
  }
  ++p;  // the "."
  const std::uint8_t* const frac_start = p;
  std::int64_t frac = 0;
  p = read_digits(p, end, frac, overflow);
  const std::size_t nfrac = static_cast<std::size_t>(p - frac_start);
  // A sign and point with no digits, as in "+.x", reaches here; pos_ goes back to the token's
  // start before the throw.
  if (!has_int && nfrac == 0) {
    pos_ = start;
    throw PdfError::token(start, "invalid number");
  }
  pos_ = static_cast<std::size_t>(p - base);
  // Both parts share one overflow flag, so a fraction of many digits also goes through
  // decimal_real.
  if (overflow) {
    out.init_real(decimal_real(as_view(base + start, p), start));
    return;
  }
  // The fraction digits are read as an integer and divided by pow10_stepwise of their count.
  // "3.25" gives ip 3, frac 25 and nfrac 2, and ".5" gives ip 0.
  double v = static_cast<double>(ip) + static_cast<double>(frac) / pow10_stepwise(nfrac);
  out.init_real(neg ? -v : v);
}

[[gnu::always_inline]] inline void PSBaseParser::read_keyword(PSToken& out) {
  const std::uint8_t* const base = data_.data();
  const std::uint8_t* const end = base + data_.size();
  const std::uint8_t* const s = base + pos_;
  const std::uint8_t* p = s + 1;  // the first byte never ends a word
  while (p < end && !is(*p, kEnd)) ++p;
  pos_ = static_cast<std::size_t>(p - base);
  std::string_view word = as_view(s, p);
  // true and false become booleans, other known words get their id, and unknown words keep their
  // text.
  switch (Keyword::Id id = Keyword::lookup(word)) {
    case Keyword::True:
      out.init_bool(true);
      break;
    case Keyword::False:
      out.init_bool(false);
      break;
    case Keyword::Unknown:
      out.init_keyword(word);
      break;
    default:
      out.init_keyword(id);
  }
}

}  // namespace vantrel::parser
