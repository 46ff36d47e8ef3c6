/*
 * Decodes T.6 coded bits into lines of pixels. feedbytes walks the shared code trees one bit at a
 * time and hands each leaf value to apply, a small state machine over modes, the two runs of
 * horizontal mode and uncompressed text. The mode handlers paint curline_ using the changing
 * elements b1 and b2 found on refline_, moving a0 (curpos_) and the current colour. flush_line
 * queues a finished line, makes it the next reference and starts a fresh white line.
 * take_completed_lines hands the queue to the caller and zeroes its byte count, which feedbytes
 * checks so it can stop early.
 */
#include "codec/ccitt_g4.h"

#include <algorithm>
#include <cstring>

namespace vantrel::codec {
namespace {

// Upper bound for a0; positions are clamped to it so sums such as b1 + dx or x + w1 + w2 stay far
// inside 64 bits.
constexpr std::int64_t kMaxPos = std::int64_t{1} << 31;

std::int8_t flip(std::int8_t c) { return static_cast<std::int8_t>(1 - static_cast<int>(c)); }

std::int64_t size_of(const std::vector<std::int8_t>& v) { return static_cast<std::int64_t>(v.size()); }

// The first x >= from (x >= 1) at which r[x - 1] != r[x], or `len`. Both
// searches below look for such a change, so runs of equal pixels are passed
// over eight at a time.
std::int64_t next_change(const std::int8_t* r, std::int64_t from, std::int64_t len) {
  std::int64_t x = from;
  // The 8-byte window at x - 1 equals the one at x only when pixels x - 1..x + 7 are all the same,
  // so a mismatch means a change within x..x + 7, found by the loop below; from must be at least 1
  // because r + x - 1 is read.
  for (; x + 8 <= len; x += 8) {
    std::uint64_t a, b;
    std::memcpy(&a, r + x - 1, 8);
    std::memcpy(&b, r + x, 8);
    if (a != b) break;
  }
  for (; x < len; ++x) {
    if (r[x - 1] != r[x]) return x;
  }
  return len;
}

}  // namespace

CCITTG4Parser::CCITTG4Parser(std::size_t width, bool bytealign) : width_(width), bytealign_(bytealign) {
  reset();
}

void CCITTG4Parser::reset() {
  y_ = 0;
  // The all-white line must be set before reset_line copies it into refline_, so the first coded
  // line is read against an all-white reference.
  curline_.assign(width_, 1);
  reset_line();
  state_ = ParseState::Mode;
  huff_state_ = &MODE_TREE();
  completed_lines_.clear();
  queued_bytes_ = 0;
}

void CCITTG4Parser::reset_line() {
  refline_ = curline_;
  curline_.assign(width_, 1);
  // -1 puts a0 before the first pixel at the start of each line, and every line starts white.
  curpos_ = -1;
  color_ = 1;
}

void CCITTG4Parser::set_curpos(std::int64_t pos) { curpos_ = std::clamp<std::int64_t>(pos, -1, kMaxPos); }

bool CCITTG4Parser::flush_line() {
  // A line is complete only once a0 reaches the width (or kMaxPos for wider lines); otherwise
  // nothing changes and false is returned.
  if (curpos_ < static_cast<std::int64_t>(std::min<std::size_t>(width_, kMaxPos))) return false;
  const std::size_t cost = curline_.size() + sizeof(CompletedLine);
  // Past the budget the line is not stored, yet y_ still advances and the line still becomes the
  // reference. The check comes before the add, so one line may take queued_bytes_ past
  // max_queued_.
  if (queued_bytes_ < max_queued_) {
    completed_lines_.push_back(CompletedLine{y_, curline_});
    queued_bytes_ += cost;
  }
  ++y_;
  reset_line();
  line_done_ = true;
  return true;
}

std::vector<std::pair<std::uint64_t, std::vector<std::int8_t>>> CCITTG4Parser::take_completed_lines() {
  std::vector<std::pair<std::uint64_t, std::vector<std::int8_t>>> out;
  out.reserve(completed_lines_.size());
  // queued_bytes_ returns to zero so that feedbytes can queue lines again.
  for (auto& l : completed_lines_) out.emplace_back(l.y, std::move(l.bits));
  completed_lines_.clear();
  queued_bytes_ = 0;
  return out;
}

std::string CCITTG4Parser::get_bits() const {
  // Example: curpos_ -1 gives an empty string; curpos_ 3 on a line of 8 gives its first three
  // pixels.
  const std::int64_t n = std::min(std::max<std::int64_t>(0, curpos_), size_of(curline_));
  std::string s(static_cast<std::size_t>(n), '0');
  for (std::int64_t i = 0; i < n; ++i) {
    if (curline_[static_cast<std::size_t>(i)] != 0) s[static_cast<std::size_t>(i)] = '1';
  }
  return s;
}

// The first changing element of the reference line right of a0 whose colour
// is opposite to the current one (or the line's end).
std::int64_t CCITTG4Parser::find_b1() const {
  const std::int64_t len = size_of(refline_);
  const std::int8_t c = color_;
  std::int64_t x = curpos_ + 1;
  // Only white can have a change at 0, against the imaginary white pixel before the line, so for
  // black the search starts at 1.
  if (c != 1) x = std::max<std::int64_t>(x, 1);
  const std::int8_t* r = refline_.data();
  if (x >= len) return x;
  if (x == 0) {
    if (r[0] != 1) return 0;
    x = 1;
  }
  for (;; ++x) {
    x = next_change(r, x, len);
    if (x >= len) return x;
    // Example: reference 1,1,0,0, white, curpos_ -1: r[0] is white so x becomes 1, next_change
    // gives 2, and r[1] 1 then r[2] 0 makes b1 = 2.
    if (r[x - 1] == c && r[x] != c) return x;
  }
}

// The next changing element after b1 (or the line's end).
std::int64_t CCITTG4Parser::find_b2(std::int64_t b1) const {
  const std::int64_t len = size_of(refline_);
  const std::int8_t c = color_;
  const std::int8_t* r = refline_.data();
  std::int64_t x = b1;
  if (x >= len) return x;
  if (x == 0) {
    if (c == 0 && r[0] == 0) return 0;
    x = 1;
  }
  for (;; ++x) {
    x = next_change(r, x, len);
    if (x >= len) return x;
    // b2 is a change back to the current colour; b1 itself fails this test because r[b1 - 1] has
    // the current colour.
    if (r[x - 1] != c && r[x] == c) return x;
  }
}

void CCITTG4Parser::fill(std::int64_t from, std::int64_t to, std::int8_t value) {
  // Clamped to the line, so a0 of -1 or runs past the end are harmless; an empty or reversed range
  // writes nothing.
  from = std::max<std::int64_t>(from, 0);
  to = std::min(to, size_of(curline_));
  if (from < to) std::fill(curline_.begin() + from, curline_.begin() + to, value);
}

void CCITTG4Parser::do_vertical(std::int32_t dx) {
  const std::int64_t b1 = find_b1();
  // Example: curpos_ 5, b1 8, dx -1 gives x1 7 and paints pixels 5 and 6; min and max order the
  // range when a1 lies left of a0.
  const std::int64_t x1 = std::clamp<std::int64_t>(b1 + dx, 0, std::min<std::int64_t>(width_, kMaxPos));
  const std::int64_t x0 = std::max<std::int64_t>(0, curpos_);
  fill(std::min(x0, x1), std::max(x0, x1), color_);
  curpos_ = x1;
  color_ = flip(color_);
}

void CCITTG4Parser::do_pass() {
  // Pass mode paints a0..b2 in the current colour and keeps that colour.
  const std::int64_t b2 = find_b2(find_b1());
  fill(std::max<std::int64_t>(0, curpos_), b2, color_);
  curpos_ = std::min(b2, kMaxPos);
}

void CCITTG4Parser::do_horizontal(std::uint64_t n1, std::uint64_t n2) {
  const std::int64_t x = std::max<std::int64_t>(0, curpos_);
  // Both runs are capped by the room left. Example: line of 10, a0 6, n1 3, n2 5: w1 3, w2 1,
  // pixels 6..8 take the colour, 9 the other, curpos_ 10.
  const std::uint64_t room = static_cast<std::uint64_t>(std::max<std::int64_t>(0, size_of(curline_) - x));
  const std::uint64_t w1 = std::min(n1, room);
  const std::uint64_t w2 = std::min(n2, room - w1);
  fill(x, x + static_cast<std::int64_t>(w1), color_);
  fill(x + static_cast<std::int64_t>(w1), x + static_cast<std::int64_t>(w1 + w2), flip(color_));
  curpos_ = std::min(x + static_cast<std::int64_t>(w1 + w2), kMaxPos);
}

void CCITTG4Parser::do_uncompressed(std::string_view bits) {
  for (char ch : bits) {
    // At the start of a line a0 stands before the first pixel: the pixels of
    // uncompressed mode begin at position 0 (also when a value runs on past
    // the end of a line into the next one).
    if (curpos_ < 0) curpos_ = 0;
    if (curpos_ >= size_of(curline_)) continue;  // outside the line: dropped
    curline_[static_cast<std::size_t>(curpos_)] = static_cast<std::int8_t>(ch == '1' ? 1 : 0);
    ++curpos_;
    // Called after every pixel so a filled line completes at once and the remaining text starts
    // the next line.
    flush_line();
  }
}

const HuffNode* CCITTG4Parser::run_tree() const { return color_ == 1 ? &WHITE_TREE() : &BLACK_TREE(); }

ParseResult CCITTG4Parser::apply(const HuffValue& value, const HuffNode*& next) {
  switch (state_) {
    case ParseState::Mode: {
      const Mode* m = std::get_if<Mode>(&value);
      if (!m) return ParseResult::InvalidData;
      switch (m->kind) {
        case Mode::Kind::Vertical:
          do_vertical(m->value);
          flush_line();
          next = &MODE_TREE();
          return ParseResult::Continue;
        case Mode::Kind::Pass:
          do_pass();
          flush_line();
          next = &MODE_TREE();
          return ParseResult::Continue;
        case Mode::Kind::Horizontal:
          state_ = ParseState::Horiz1;
          n1_ = 0;
          next = run_tree();
          return ParseResult::Continue;
        case Mode::Kind::Uncompressed:
          state_ = ParseState::Uncompressed;
          next = &UNCOMPRESSED_TREE();
          return ParseResult::Continue;
        case Mode::Kind::Extension:
          return ParseResult::InvalidData;
        case Mode::Kind::Eofb:
          return ParseResult::Eofb;
      }
      return ParseResult::InvalidData;
    }
    case ParseState::Horiz1: {
      const std::int32_t* n = std::get_if<std::int32_t>(&value);
      if (!n) return ParseResult::InvalidData;
      n1_ += static_cast<std::uint64_t>(*n);
      // Values of 64 or more are make-up codes added to the total; the first value below 64 ends
      // the run.
      if (*n < 64) {
        n2_ = 0;
        color_ = flip(color_);
        state_ = ParseState::Horiz2;
      }
      next = run_tree();
      return ParseResult::Continue;
    }
    case ParseState::Horiz2: {
      const std::int32_t* n = std::get_if<std::int32_t>(&value);
      if (!n) return ParseResult::InvalidData;
      n2_ += static_cast<std::uint64_t>(*n);
      if (*n < 64) {
        // Flipped back before do_horizontal, which paints n1 in color_ and n2 in the other, so
        // horizontal mode ends in the colour it began with.
        color_ = flip(color_);
        state_ = ParseState::Mode;
        do_horizontal(n1_, n2_);
        flush_line();
        next = &MODE_TREE();
      } else {
        next = run_tree();
      }
      return ParseResult::Continue;
    }
    case ParseState::Uncompressed: {
      const std::string* t = std::get_if<std::string>(&value);
      if (!t) return ParseResult::InvalidData;
      // A 'T' text leaves uncompressed mode: its second character sets the colour ('1' white, else
      // black) and any later characters are pixels.
      if (!t->empty() && (*t)[0] == 'T') {
        state_ = ParseState::Mode;
        color_ = static_cast<std::int8_t>(t->size() > 1 && (*t)[1] == '1' ? 1 : 0);
        do_uncompressed(std::string_view(*t).substr(std::min<std::size_t>(2, t->size())));
        next = &MODE_TREE();
      } else {
        do_uncompressed(*t);
        next = &UNCOMPRESSED_TREE();
      }
      return ParseResult::Continue;
    }
  }
  return ParseResult::InvalidData;
}

void CCITTG4Parser::feedbytes(std::string_view data) {
  for (unsigned char byte : data) {
    for (int shift = 7; shift >= 0; --shift) {
      const HuffNode& child = huff_state_->child((byte >> shift) & 1);
      if (child.branch()) {
        huff_state_ = &child;
        continue;
      }
      const HuffNode::Leaf* leaf = child.leaf();
      if (!leaf) continue;  // no code continues this way: the bit is dropped
      // When apply rejects a value without setting next, the walk resumes from this node.
      const HuffNode* next = huff_state_;
      // Cleared so line_done_ reports only whether this value completed a line.
      line_done_ = false;
      ParseResult r = apply(leaf->value, next);
      huff_state_ = next;
      // Byte-aligned lines: the next line's code starts at the next byte.
      if (r == ParseResult::Continue && bytealign_ && line_done_ && state_ == ParseState::Mode) {
        r = ParseResult::ByteSkip;
      }
      // Returning drops the rest of this call's data; the break abandons the remaining bits of the
      // current byte.
      if (r == ParseResult::Eofb || queued_bytes_ >= max_queued_) return;
      if (r == ParseResult::ByteSkip) break;
    }
  }
}

}  // namespace vantrel::codec
