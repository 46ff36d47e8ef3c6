// A push parser of ITU-T T.6 (Group 4) coded bi-level data: the caller feeds
// bytes in any pieces and every line that becomes complete is queued with its
// number. Pixel values are signed 8-bit: 1 white, 0 black.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codec/ccitt_tree.h"
#include "error/input_limits.h"

namespace vantrel::codec {

enum class ParseState : std::uint8_t { Mode, Horiz1, Horiz2, Uncompressed };
enum class ParseResult : std::uint8_t { Continue, Eofb, ByteSkip, InvalidData };

struct CompletedLine {
  std::uint64_t y = 0;
  std::vector<std::int8_t> bits;
};

class CCITTG4Parser {
 public:
  // A parser in the state that reset() gives. With `bytealign`, each coded
  // line starts on a byte boundary: after a completed line the rest of the
  // current byte is skipped (the filter's EncodedByteAlign).
  CCITTG4Parser(std::size_t width, bool bytealign);

  void reset();
  // Decodes the bits of `data`, most significant first. Stops at EOFB, and
  // also once the queued lines hold `max_queued` bytes (the later data of
  // this call is dropped), so one call never queues more than that.
  void feedbytes(std::string_view data);
  std::vector<std::pair<std::uint64_t, std::vector<std::int8_t>>> take_completed_lines();
  // The pixels of the current line before curpos, as '0'/'1' digits.
  std::string get_bits() const;

  void reset_line();
  bool flush_line();
  void do_vertical(std::int32_t dx);
  void do_pass();
  void do_horizontal(std::uint64_t n1, std::uint64_t n2);
  void do_uncompressed(std::string_view bits);
  // Replaces the current line; later writes stay inside whatever length it has.
  void set_curline(std::vector<std::int8_t> line) { curline_ = std::move(line); }

  std::int64_t curpos() const { return curpos_; }
  // Kept between -1 and 2^31 so that position arithmetic cannot overflow.
  void set_curpos(std::int64_t pos);
  void set_color(std::int8_t color) { color_ = color; }

  std::size_t width() const { return width_; }
  std::int8_t color() const { return color_; }
  ParseState state() const { return state_; }
  std::uint64_t y() const { return y_; }
  const std::vector<std::int8_t>& curline() const { return curline_; }
  const std::vector<std::int8_t>& refline() const { return refline_; }

 private:
  ParseResult apply(const HuffValue& value, const HuffNode*& next);
  std::int64_t find_b1() const;
  std::int64_t find_b2(std::int64_t b1) const;
  void fill(std::int64_t from, std::int64_t to, std::int8_t value);
  const HuffNode* run_tree() const;

  std::size_t width_;
  bool bytealign_;
  std::vector<std::int8_t> curline_;
  std::vector<std::int8_t> refline_;
  std::int64_t curpos_ = -1;
  std::int8_t color_ = 1;
  std::uint64_t y_ = 0;
  ParseState state_ = ParseState::Mode;
  const HuffNode* huff_state_ = nullptr;
  std::uint64_t n1_ = 0;
  std::uint64_t n2_ = 0;
  std::vector<CompletedLine> completed_lines_;
  std::size_t queued_bytes_ = 0;
  std::size_t max_queued_ = limits::kMaxDecodedStream;
  bool line_done_ = false;  // a line was completed by the value just applied
};

}  // namespace vantrel::codec
