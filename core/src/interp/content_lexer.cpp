#include "interp/content_lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "parser/lexer_rules.h"
#include "utils/char_class.h"
#include "utils/text.h"

namespace vantrel::interp {

using parser::Keyword;
using parser::PSToken;

namespace {

using utils::chars::hex_value;
using utils::chars::is_digit;
using utils::chars::kClass;
using utils::chars::kEnd;
using utils::chars::kHex;
using utils::chars::kStringSpecial;
using utils::chars::kWhite;
using parser::pow10_stepwise;

inline bool is_white(int c) noexcept { return utils::chars::is(c, kWhite); }
inline bool is_end(int c) noexcept { return utils::chars::is(c, kEnd); }
inline bool is_hex(int c) noexcept { return utils::chars::is(c, kHex); }

// Reads the content through a pointer into the current segment, reloading
// at boundaries; commit() hands the position back to the cursor.
class ByteReader {
 public:
  explicit ByteReader(SegmentedCursor& c) noexcept : c_(c), p_(c.slice_begin()), e_(c.slice_end()) {}
  [[gnu::always_inline]] int peek() noexcept {
    if (p_ != e_) [[likely]]
      return *p_;
    return reload();
  }
  [[gnu::always_inline]] void next() noexcept { ++p_; }
  void commit() noexcept { c_.consume_to(p_); }
  const std::uint8_t* ptr() const noexcept { return p_; }
  const std::uint8_t* end() const noexcept { return e_; }
  void set_ptr(const std::uint8_t* p) noexcept { p_ = p; }
  // True when peek() would cross into the next segment.
  bool at_boundary() const noexcept { return p_ == e_; }

 private:
  int reload() noexcept {
    c_.consume_to(p_);
    const int r = c_.peek();
    p_ = c_.slice_begin();  // null at the end of the data
    e_ = c_.slice_end();
    return r;
  }
  SegmentedCursor& c_;
  const std::uint8_t* p_;
  const std::uint8_t* e_;
};

// Replaces a token in place (the out-of-line move assignment showed in profiles).
template <class... A>
inline void set_token(PSToken& out, A&&... a) {
  std::destroy_at(&out);
  std::construct_at(&out, std::forward<A>(a)...);
}

}  // namespace

// ---------------------------------------------------------------- cursor

SegmentedCursor::SegmentedCursor(std::vector<std::string> streams) {
  owned_.reserve(streams.size());
  for (auto& s : streams)
    if (!s.empty()) owned_.push_back(std::move(s));
  segs_.reserve(owned_.size());
  for (const auto& s : owned_) add_segment(s.data(), s.size());
  seat(0, 0);
}

SegmentedCursor::SegmentedCursor(std::span<const std::string_view> borrowed) {
  for (std::string_view s : borrowed)
    if (!s.empty()) add_segment(s.data(), s.size());
  seat(0, 0);
}

void SegmentedCursor::add_segment(const char* data, std::size_t size) {
  segs_.push_back(Segment{reinterpret_cast<const std::uint8_t*>(data), size, total_len_});
  // Saturating: the total stops at the largest machine word.
  total_len_ = size > std::numeric_limits<std::size_t>::max() - total_len_ ? std::numeric_limits<std::size_t>::max()
                                                                          : total_len_ + size;
}

void SegmentedCursor::seat(std::size_t index, std::size_t within) const noexcept {
  seg_index_ = index;
  if (index >= segs_.size()) {
    base_ = total_len_;
    seg_start_ = p_ = end_ = nullptr;
    return;
  }
  const Segment& s = segs_[index];
  base_ = s.offset;
  seg_start_ = s.data;
  p_ = s.data + within;
  end_ = s.data + s.len;
}

bool SegmentedCursor::normalize_slow() const noexcept {
  if (p_ != end_) return true;
  if (seg_index_ + 1 < segs_.size()) {
    seat(seg_index_ + 1, 0);
    return true;
  }
  if (seg_index_ < segs_.size()) seat(segs_.size(), 0);
  return false;
}

void SegmentedCursor::set_pos(std::size_t pos) noexcept {
  if (pos >= total_len_) {
    seat(segs_.size(), 0);
    return;
  }
  if (seg_index_ < segs_.size() && pos >= segs_[seg_index_].offset &&
      pos - segs_[seg_index_].offset < segs_[seg_index_].len) {
    p_ = seg_start_ + (pos - base_);
    return;
  }
  // The last segment whose start is not greater than pos.
  auto it = std::upper_bound(segs_.begin(), segs_.end(), pos,
                             [](std::size_t v, const Segment& s) { return v < s.offset; });
  const std::size_t idx = static_cast<std::size_t>(it - segs_.begin()) - 1;
  seat(idx, pos - segs_[idx].offset);
}

int SegmentedCursor::peek_at(std::size_t n) const noexcept {
  if (seg_index_ >= segs_.size()) return -1;
  std::size_t idx = seg_index_;
  std::size_t within = static_cast<std::size_t>(p_ - seg_start_);
  while (idx < segs_.size()) {
    const std::size_t left = segs_[idx].len - within;
    if (n < left) return segs_[idx].data[within + n];
    n -= left;
    ++idx;
    within = 0;
  }
  return -1;
}

bool SegmentedCursor::boundary_after(std::size_t n) const noexcept {
  std::size_t idx = seg_index_;
  std::size_t within = static_cast<std::size_t>(p_ - seg_start_);
  while (idx < segs_.size()) {
    const std::size_t left = segs_[idx].len - within;
    if (n < left) return false;
    if (n == left) return true;
    n -= left;
    ++idx;
    within = 0;
  }
  return true;
}

void SegmentedCursor::advance(std::size_t n) noexcept {
  while (n > 0 && normalize_slow()) {
    const std::size_t left = static_cast<std::size_t>(end_ - p_);
    const std::size_t step = std::min(left, n);
    p_ += step;
    n -= step;
  }
}

bool SegmentedCursor::match_bytes(std::string_view s) const noexcept {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (peek_at(i) != static_cast<unsigned char>(s[i])) return false;
  return true;
}

// ---------------------------------------------------------------- lexer

void SegmentedContentLexer::skip_whitespace_and_comments() {
  for (;;) {
    const std::uint8_t* p = cursor_.slice_begin();
    if (!p) return;  // end of data
    const std::uint8_t* e = cursor_.slice_end();
    while (p != e && (kClass[*p] & kWhite)) ++p;
    cursor_.consume_to(p);
    if (p == e) continue;
    if (*p != '%') return;
    // A comment runs up to and including the first CR or LF, across streams.
    ++p;
    for (;;) {
      while (p != e && *p != '\r' && *p != '\n') ++p;
      if (p != e) {
        cursor_.consume_to(p + 1);
        break;
      }
      cursor_.consume_to(p);
      p = cursor_.slice_begin();
      if (!p) return;
      e = cursor_.slice_end();
    }
  }
}

// The skip of a restart. Positions reached by white space or at a comment's
// "%" during the last recorded skip lead to the same token; a position inside
// a recorded comment is lexed as ordinary bytes, and only up to where it
// joins the recorded run again.
void SegmentedContentLexer::skip_on_restart() {
  const std::size_t r = cursor_.tell();
  if (skip_valid_ && r >= skip_lo_ && r <= skip_to_) {
    while (skip_comment_idx_ < skip_comments_.size() && skip_comments_[skip_comment_idx_].second < r)
      ++skip_comment_idx_;
    if (skip_comment_idx_ < skip_comments_.size() && skip_comments_[skip_comment_idx_].first < r) {
      auto& comment = skip_comments_[skip_comment_idx_];
      const std::size_t ce = comment.second;
      std::size_t t = r;
      bool inner = false;
      while (t <= ce) {
        const int c = cursor_.peek();
        if (is_white(c)) {
          cursor_.advance_one();
          ++t;
        } else if (c == '%') {
          // Ends at the enclosing comment's line end, which is known.
          comment.first = t;
          inner = true;
          t = ce + 1;
        } else {
          // A token inside the comment's text.
          skip_lo_ = r;
          skip_to_ = t;
          skip_comments_.clear();
          skip_comment_idx_ = 0;
          return;
        }
      }
      if (!inner) ++skip_comment_idx_;
      skip_lo_ = r;
    }
    cursor_.set_pos(skip_to_);
    return;
  }
  // A fresh skip, recorded.
  skip_valid_ = true;
  skip_lo_ = r;
  skip_comments_.clear();
  skip_comment_idx_ = 0;
  for (;;) {
    const int c = cursor_.peek();
    if (is_white(c)) {
      const std::uint8_t* p = cursor_.slice_begin();
      const std::uint8_t* e = cursor_.slice_end();
      while (p != e && (kClass[*p] & kWhite)) ++p;
      cursor_.consume_to(p);
      continue;
    }
    if (c != '%') break;
    const std::size_t start = cursor_.tell();
    cursor_.advance_one();
    int d;
    while ((d = cursor_.peek()) >= 0 && d != '\r' && d != '\n') {
      const std::uint8_t* p = cursor_.slice_begin();
      const std::uint8_t* e = cursor_.slice_end();
      while (p != e && *p != '\r' && *p != '\n') ++p;
      cursor_.consume_to(p);
    }
    if (d >= 0) cursor_.advance_one();
    const std::size_t end = cursor_.tell() - 1;
    skip_comments_.emplace_back(start, end);
  }
  skip_to_ = cursor_.tell();
}

LexStatus SegmentedContentLexer::next_token_full(PSToken& out, std::size_t& start, bool restart) {
  if (restart && memos_enabled_) {
    skip_on_restart();
  } else {
    // Usually a single space before a token within the same stream.
    const std::uint8_t* p = cursor_.slice_begin();
    const std::uint8_t* e = cursor_.slice_end();
    while (p != e && (kClass[*p] & kWhite)) ++p;
    cursor_.consume_to(p);
    if (p == e || *p == '%') skip_whitespace_and_comments();
  }
  const int c = cursor_.peek();
  if (c < 0) return LexStatus::End;
  start = cursor_.tell();
  switch (c) {
    case '(':
      return parse_string(out, start) ? LexStatus::Token : LexStatus::Error;
    case '<':
      if (cursor_.peek_second() == '<') {
        cursor_.advance(2);
        set_token(out, Keyword::DictStart);
        return LexStatus::Token;
      }
      return parse_hex_string(out, start) ? LexStatus::Token : LexStatus::Error;
    case '>':
      if (cursor_.peek_second() == '>') {
        cursor_.advance(2);
        set_token(out, Keyword::DictEnd);
      } else {
        cursor_.advance_one();
        set_token(out, Keyword::from_bytes(">"));
      }
      return LexStatus::Token;
    case '[':
      cursor_.advance_one();
      set_token(out, Keyword::ArrayStart);
      return LexStatus::Token;
    case ']':
      cursor_.advance_one();
      set_token(out, Keyword::ArrayEnd);
      return LexStatus::Token;
    case '{':
      cursor_.advance_one();
      set_token(out, Keyword::BraceOpen);
      return LexStatus::Token;
    case '}':
      cursor_.advance_one();
      set_token(out, Keyword::BraceClose);
      return LexStatus::Token;
    case '/':
      parse_literal(out);
      return LexStatus::Token;
    case '+':
    case '-': {
      const int n = cursor_.peek_second();
      if (is_digit(n) || n == '.') return parse_number(out) ? LexStatus::Token : LexStatus::Error;
      parse_keyword(out);
      return LexStatus::Token;
    }
    case '.':
      if (is_digit(cursor_.peek_second())) return parse_number(out) ? LexStatus::Token : LexStatus::Error;
      parse_keyword(out);
      return LexStatus::Token;
    default:
      if (is_digit(c)) return parse_number(out) ? LexStatus::Token : LexStatus::Error;
      parse_keyword(out);
      return LexStatus::Token;
  }
}

namespace {
// A number's value from its parts, the same whichever way they were read.
inline void number_token(PSToken& out, bool neg, std::uint64_t ival, bool has_dot, std::uint64_t fval,
                         std::size_t nfrac) {
  if (!has_dot) {
    set_token(out, static_cast<std::int64_t>(neg ? 0 - ival : ival));
    return;
  }
  const double i = static_cast<double>(static_cast<std::int64_t>(ival));
  double v = i;
  if (nfrac > 0) v = static_cast<double>(static_cast<std::int64_t>(fval)) / pow10_stepwise(nfrac) + i;
  set_token(out, neg ? -v : v);
}
}  // namespace

bool SegmentedContentLexer::parse_number(PSToken& out) {
  // A stream boundary ends a number as white space would: streams are split
  // only between tokens.
  const std::uint8_t* const begin = cursor_.slice_begin();
  const std::uint8_t* p = begin;
  const std::uint8_t* const e = cursor_.slice_end();
  bool neg = false;
  if (p != e && (*p == '+' || *p == '-')) {
    neg = *p == '-';
    ++p;
  }
  // Unsigned accumulation: an over-long number wraps, never overflows, and
  // is read again from its text below.
  std::uint64_t ival = 0;
  const std::uint8_t* const int_begin = p;
  while (p != e && is_digit(*p)) ival = ival * 10 + static_cast<std::uint64_t>(*p++ - '0');
  const std::uint8_t* const int_end = p;
  const bool int_digits = p != int_begin;
  bool has_dot = false;
  std::uint64_t fval = 0;
  std::size_t nfrac = 0;
  if (p != e && *p == '.') {
    has_dot = true;
    ++p;
    const std::uint8_t* const frac_begin = p;
    while (p != e && is_digit(*p)) fval = fval * 10 + static_cast<std::uint64_t>(*p++ - '0');
    nfrac = static_cast<std::size_t>(p - frac_begin);
  }
  cursor_.consume_to(p);
  if (!int_digits && nfrac == 0) return false;
  // Past 18 digits either part may have wrapped: the number's text then
  // reads as the object lexer reads it, an integer too large for 64 bits
  // as a real of the same value.
  if (static_cast<std::size_t>(int_end - int_begin) > 18 || nfrac > 18) {
    const std::string_view text(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(p - begin));
    if (const std::optional<std::int64_t> v = has_dot ? std::nullopt : parser::decimal_int(text))
      set_token(out, *v);
    else
      set_token(out, parser::decimal_real(text, 0));
    return true;
  }
  number_token(out, neg, ival, has_dot, fval, nfrac);
  return true;
}

namespace {
[[gnu::always_inline]] inline void word_token(PSToken& out, std::string_view w) {
  const Keyword::Id id = Keyword::lookup(w);
  if (id == Keyword::True) {
    set_token(out, true);
  } else if (id == Keyword::False) {
    set_token(out, false);
  } else if (id != Keyword::Unknown) {
    set_token(out, id);
  } else {
    set_token(out, Keyword::from_bytes(w));
  }
}
}  // namespace

void SegmentedContentLexer::parse_keyword(PSToken& out) {
  // An operator ends at its stream's end: "Tj" then "ET" in the next stream
  // are two operators, never "TjET".
  const std::uint8_t* b = cursor_.slice_begin();
  const std::uint8_t* e = cursor_.slice_end();
  const std::uint8_t* p = b;
  while (p != e && !(kClass[*p] & kEnd)) ++p;
  cursor_.consume_to(p);
  word_token(out, std::string_view(reinterpret_cast<const char*>(b), static_cast<std::size_t>(p - b)));
}

void SegmentedContentLexer::parse_literal(PSToken& out) {
  // A name ends at its stream's end too ("/" alone there is the empty name).
  const std::uint8_t* b = cursor_.slice_begin() + 1;  // past "/"
  const std::uint8_t* e = cursor_.slice_end();
  const std::uint8_t* p = b;
  while (p != e && !(kClass[*p] & kEnd) && *p != '#' && *p < 0x80) ++p;
  if (p == e || (kClass[*p] & kEnd)) {
    cursor_.consume_to(p);
    set_token(out, PSToken::literal(std::string(reinterpret_cast<const char*>(b), static_cast<std::size_t>(p - b))));
    return;
  }
  std::string name(reinterpret_cast<const char*>(b), static_cast<std::size_t>(p - b));
  while (p != e && !(kClass[*p] & kEnd)) {
    if (*p == '#') {
      if (e - p > 2 && is_hex(p[1]) && is_hex(p[2])) {
        name.push_back(static_cast<char>(hex_value(p[1]) * 16 + hex_value(p[2])));
        p += 3;
      } else {
        ++p;  // a stray "#" is dropped
      }
      continue;
    }
    name.push_back(static_cast<char>(*p++));
  }
  cursor_.consume_to(p);
  // Invalid UTF-8 sequences become U+FFFD, one per maximal invalid subpart.
  if (!utils::valid_utf8(name)) name = utils::utf8_lossy(name);
  set_token(out, PSToken::literal(std::move(name)));
}

bool SegmentedContentLexer::parse_string(PSToken& out, std::size_t start) {
  if (string_table_built_ && string_fails(start)) return false;
  ByteReader r(cursor_);
  r.next();  // "("
  std::string s;
  int depth = 1;
  for (;;) {
    // Plain bytes in bulk.
    const std::uint8_t* p = r.ptr();
    const std::uint8_t* e = r.end();
    const std::uint8_t* q = p;
    while (q != e && !(kClass[*q] & kStringSpecial)) ++q;
    s.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
    r.set_ptr(q);
    int c = r.peek();
    if (c < 0) break;
    if (!(kClass[c] & kStringSpecial)) continue;
    r.next();
    if (c == '(') {
      ++depth;
      s.push_back('(');
    } else if (c == ')') {
      if (--depth == 0) {
        r.commit();
        set_token(out, PSToken::string(std::move(s)));
        return true;
      }
      s.push_back(')');
    } else {  // backslash
      c = r.peek();
      if (c < 0) break;
      r.next();
      parser::append_escape(
          s, c, [&] { return r.peek(); }, [&] { r.next(); });
    }
  }
  // Unterminated: every later literal string gets its answer from the table.
  r.commit();
  if (!string_table_built_ && memos_enabled_) build_string_table();
  return false;
}

// Escapes parse the same from the byte after any "(" whatever string that
// "(" opens, so one pass over the whole content, started in the plain state,
// gives each byte's effect on the nesting depth G for every string at once.
// A string opened at q runs to the end exactly when G never falls below G(q)
// after q: the backward pass marks those.
void SegmentedContentLexer::build_string_table() {
  string_table_built_ = true;
  const std::size_t n = cursor_.total_len();
  const std::size_t words = n / 64 + 1;
  std::vector<std::uint64_t> opens(words, 0), closes(words, 0);
  enum class St : std::uint8_t { Plain, Escape, Octal1, Octal2, AfterCr };
  St st = St::Plain;
  const std::size_t saved = cursor_.tell();
  cursor_.set_pos(0);
  std::size_t pos = 0;
  for (const std::uint8_t* p = cursor_.slice_begin(); p; p = cursor_.slice_begin()) {
    const std::uint8_t* e = cursor_.slice_end();
    for (; p != e; ++p, ++pos) {
      const int c = *p;
      for (;;) {  // a byte that ends an escape is looked at again as plain
        switch (st) {
          case St::Plain:
            if (c == '(') {
              opens[pos >> 6] |= std::uint64_t{1} << (pos & 63);
            } else if (c == ')') {
              closes[pos >> 6] |= std::uint64_t{1} << (pos & 63);
            } else if (c == '\\') {
              st = St::Escape;
            }
            break;
          case St::Escape:
            st = (c >= '0' && c <= '7') ? St::Octal1 : c == '\r' ? St::AfterCr : St::Plain;
            break;
          case St::Octal1:
          case St::Octal2:
            if (c >= '0' && c <= '7') {
              st = st == St::Octal1 ? St::Octal2 : St::Plain;
              break;
            }
            st = St::Plain;
            continue;
          case St::AfterCr:
            st = St::Plain;
            if (c == '\n') break;
            continue;
        }
        break;
      }
    }
    cursor_.consume_to(e);
  }
  // Backward: G relative to its last value; m is the minimum of G after t.
  std::int64_t g = 0;
  std::int64_t m = std::numeric_limits<std::int64_t>::max();
  for (std::size_t t = n; t-- > 0;) {
    const std::uint64_t bit = std::uint64_t{1} << (t & 63);
    const bool open = opens[t >> 6] & bit;
    const bool close = closes[t >> 6] & bit;
    opens[t >> 6] &= ~bit;
    if (m >= g) opens[t >> 6] |= bit;  // read only where the byte is "("
    m = std::min(m, g);
    if (open) --g;
    if (close) ++g;
  }
  string_fails_ = std::move(opens);
  cursor_.set_pos(saved);
}

bool SegmentedContentLexer::string_fails(std::size_t start) const noexcept {
  return start / 64 < string_fails_.size() && (string_fails_[start >> 6] >> (start & 63)) & 1;
}

bool SegmentedContentLexer::parse_hex_string(PSToken& out, std::size_t start) {
  if (hex_tail_ <= start + 1) return false;
  cursor_.advance_one();  // "<"
  std::string s;
  utils::chars::HexPairs pairs;
  ByteReader r(cursor_);
  for (;;) {
    const int c = r.peek();
    if (c < 0) {
      r.commit();
      if (memos_enabled_) hex_tail_ = std::min(hex_tail_, start + 1);
      return false;
    }
    if (c == '>') {
      r.next();
      break;
    }
    if (kClass[c] & kHex) {
      if (const int byte = pairs.add(hex_value(c)); byte >= 0) s.push_back(static_cast<char>(byte));
    } else if (!(kClass[c] & kWhite)) {
      break;  // a stray byte ends the string and starts the next token
    }
    r.next();
    if (hex_tail_ != static_cast<std::size_t>(-1)) {
      r.commit();
      if (cursor_.tell() >= hex_tail_) {
        hex_tail_ = start + 1;
        return false;
      }
    }
  }
  r.commit();
  if (const int byte = pairs.finish(); byte >= 0) s.push_back(static_cast<char>(byte));
  set_token(out, PSToken::string(std::move(s)));
  return true;
}

std::string SegmentedContentLexer::read_inline_data(std::string_view marker) {
  std::string data;
  while (is_white(cursor_.peek())) cursor_.advance_one();
  const unsigned char first = static_cast<unsigned char>(marker[0]);
  for (;;) {
    const std::uint8_t* p = cursor_.slice_begin();
    if (!p) break;
    const std::uint8_t* e = cursor_.slice_end();
    const void* hit = std::memchr(p, first, static_cast<std::size_t>(e - p));
    const std::uint8_t* q = hit ? static_cast<const std::uint8_t*>(hit) : e;
    data.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p));
    cursor_.consume_to(q);
    if (q == e) continue;
    if (cursor_.match_bytes(marker)) {
      const int after = cursor_.peek_at(marker.size());
      if (after < 0 || is_white(after) || cursor_.boundary_after(marker.size())) {
        cursor_.advance(marker.size());
        if (is_white(after)) cursor_.advance_one();
        break;
      }
    }
    data.push_back(static_cast<char>(first));
    cursor_.advance_one();
  }
  while (!data.empty() && (data.back() == '\r' || data.back() == '\n')) data.pop_back();
  return data;
}

}  // namespace vantrel::interp
