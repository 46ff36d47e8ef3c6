// The lexer of content streams. It reads a page's streams (or a form's one
// stream) as one token sequence without copying them together. Streams are
// split only between tokens, so a boundary ends a number, name or operator
// as white space would; strings, comments and inline-image data go on into
// the next stream. Its rules are its own, not the PostScript lexer's: no
// exponent in numbers, hexadecimal strings that end at any stray byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parser/ps_token.h"
#include "utils/char_class.h"

namespace vantrel::interp {

// The read position over the non-empty streams of one content. Positions are
// offsets into their logical concatenation.
class SegmentedCursor {
 public:
  SegmentedCursor() = default;
  // Takes the streams; empty ones are dropped, nothing is copied or joined.
  explicit SegmentedCursor(std::vector<std::string> streams);
  // Over bytes the caller keeps alive.
  explicit SegmentedCursor(std::span<const std::string_view> borrowed);

  std::size_t total_len() const noexcept { return total_len_; }

  // Position of the next byte (total_len at the end).
  std::size_t tell() const noexcept { return base_ + static_cast<std::size_t>(p_ - seg_start_); }
  // Moves to `pos` (past the end: the end), by a binary search over the
  // segment starts.
  void set_pos(std::size_t pos) noexcept;

  // The next byte, -1 at the end.
  int peek() noexcept {
    if (p_ != end_) return *p_;
    return normalize_slow() ? *p_ : -1;
  }
  // The byte `n` positions ahead (across boundaries), -1 beyond the end.
  int peek_at(std::size_t n) const noexcept;
  // The byte after the next one when both lie in one stream, else -1 (call
  // after peek()): what shape a token has is never decided across streams.
  int peek_second() const noexcept { return end_ - p_ > 1 ? p_[1] : -1; }
  // Whether the byte `n` positions ahead starts a later stream (or lies
  // past the end).
  bool boundary_after(std::size_t n) const noexcept;
  void advance_one() noexcept {
    if (p_ != end_ || normalize_slow()) ++p_;
  }
  void advance(std::size_t n) noexcept;
  // Whether the next bytes, across boundaries, equal `s`.
  bool match_bytes(std::string_view s) const noexcept;

  // The unread part of the current segment (empty only at the end).
  const std::uint8_t* slice_begin() noexcept {
    if (p_ == end_) normalize_slow();
    return p_;
  }
  const std::uint8_t* slice_end() const noexcept { return end_; }
  // Consumes up to `p`, which lies in the current slice.
  void consume_to(const std::uint8_t* p) noexcept { p_ = p; }
  // Whether the current slice is the last segment's.
  bool in_last_segment() const noexcept { return seg_index_ + 1 >= segs_.size(); }

 private:
  struct Segment {
    const std::uint8_t* data;
    std::size_t len;
    std::size_t offset;
  };
  // When the current segment is used up, moves to the next; false at the end.
  bool normalize_slow() const noexcept;
  void seat(std::size_t index, std::size_t within) const noexcept;
  void add_segment(const char* data, std::size_t size);

  std::vector<std::string> owned_;
  std::vector<Segment> segs_;
  std::size_t total_len_ = 0;
  // Cached view of the current segment; mutable so that reading the next
  // byte may step over a boundary from const accessors.
  mutable std::size_t seg_index_ = 0;
  mutable std::size_t base_ = 0;
  mutable const std::uint8_t* seg_start_ = nullptr;
  mutable const std::uint8_t* p_ = nullptr;
  mutable const std::uint8_t* end_ = nullptr;
};

// What next_token found.
enum class LexStatus : std::uint8_t { End, Token, Error };

// Bytes into tokens. Lexical errors ("invalid number", an unterminated
// string) are reported as a status; the parser restarts one byte further on.
//
// Recovery restarts from every byte of a bad stretch, so the lexer remembers
// what rescans would find again: where a run of white space and comments
// ends, which literal strings run to the end of the data (one forward and one
// backward pass over the content, two bits a byte, built on the first such
// string), and from where the data is all hexadecimal digits. A restart then
// costs constant time, and a content of ten megabytes of "(" ends in linear
// time with the tokens a plain rescan would give.
class SegmentedContentLexer {
 public:
  explicit SegmentedContentLexer(std::vector<std::string> streams) : cursor_(std::move(streams)) {}
  explicit SegmentedContentLexer(std::span<const std::string_view> borrowed) : cursor_(borrowed) {}

  // Skips white space and comments, then lexes one token into `out` (which
  // must hold a scalar) and its start position into `start`. A restart after
  // an error passes `restart` so the skip may use what earlier skips found.
  LexStatus next_token(parser::PSToken& out, std::size_t& start, bool restart = false) {
    // Inline for the usual token, a number or an operator after white space
    // in the same stream; the rest (and any restart) takes the full path.
    if (!restart) {
      const std::uint8_t* p = cursor_.slice_begin();
      const std::uint8_t* const e = cursor_.slice_end();
      while (p != e && (utils::chars::kClass[*p] & utils::chars::kWhite)) ++p;
      cursor_.consume_to(p);
      if (p != e) {
        const unsigned c = *p;
        if (c - '0' < 10u) {
          start = cursor_.tell();
          return parse_number(out) ? LexStatus::Token : LexStatus::Error;
        }
        if ((c | 0x20u) - 'a' < 26u) {
          start = cursor_.tell();
          parse_keyword(out);
          return LexStatus::Token;
        }
        // A negative number whose next byte is in the same stream.
        if (c == '-' && p + 1 != e && (p[1] - unsigned{'0'} < 10u || p[1] == '.')) {
          start = cursor_.tell();
          return parse_number(out) ? LexStatus::Token : LexStatus::Error;
        }
      }
    }
    return next_token_full(out, start, restart);
  }

  // Inline-image data after "ID": leading white space skipped, up to the
  // `marker` followed by white space or the end (marker and one white-space
  // byte consumed), trailing CR and LF removed.
  std::string read_inline_data(std::string_view marker);

  // Restarts then rescan as the plain rule says (tests compare the two).
  void disable_recovery_memos() noexcept { memos_enabled_ = false; }

  SegmentedCursor& cursor() noexcept { return cursor_; }
  std::size_t tell() const noexcept { return cursor_.tell(); }
  void set_pos(std::size_t pos) noexcept { cursor_.set_pos(pos); }
  std::size_t total_len() const noexcept { return cursor_.total_len(); }

 private:
  LexStatus next_token_full(parser::PSToken& out, std::size_t& start, bool restart);
  void skip_whitespace_and_comments();
  void skip_on_restart();
  bool parse_number(parser::PSToken& out);
  void parse_keyword(parser::PSToken& out);
  void parse_literal(parser::PSToken& out);
  bool parse_string(parser::PSToken& out, std::size_t start);
  bool parse_hex_string(parser::PSToken& out, std::size_t start);
  void build_string_table();
  bool string_fails(std::size_t start) const noexcept;

  SegmentedCursor cursor_;
  bool memos_enabled_ = true;

  // Restart memo: every position in [skip_lo_, skip_to_] that is not inside
  // one of skip_comments_ (from the byte after its "%" to its end) skips to
  // skip_to_.
  bool skip_valid_ = false;
  std::size_t skip_lo_ = 0;
  std::size_t skip_to_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>> skip_comments_;
  std::size_t skip_comment_idx_ = 0;

  // Bit i: a literal string starting at position i runs to the end of the data.
  bool string_table_built_ = false;
  std::vector<std::uint64_t> string_fails_;
  // From this position on the data is only hexadecimal digits and white space.
  std::size_t hex_tail_ = static_cast<std::size_t>(-1);
};

}  // namespace vantrel::interp
