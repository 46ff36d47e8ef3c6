// JBIG2 re-framing: the bare segments embedded in a PDF (optionally after
// those of a JBIG2Globals stream) rewritten as a standalone JBIG2 file in the
// sequential organisation (T.88 Annex D), with a file header, an end-of-page
// segment where one is missing and an end-of-file segment. Segment contents
// are copied byte for byte; nothing is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::image {

struct Jbig2SegmentFlags {
  bool deferred = false;         // header flag bit 7
  bool page_assoc_long = false;  // bit 6: the page association takes 4 bytes
  std::uint8_t seg_type = 0;     // bits 0..5
};

struct Jbig2RetentionFlags {
  std::uint32_t ref_count = 0;
  std::vector<bool> retain_segments;  // in the order read, lowest bit of each byte first
  std::vector<std::uint32_t> ref_segments;
};

struct Jbig2Segment {
  static constexpr std::uint32_t kUnknownLength = 0xFFFFFFFF;

  std::uint32_t number = 0;
  Jbig2SegmentFlags flags;
  Jbig2RetentionFlags retention_flags;
  std::uint32_t page_assoc = 0;  // 0: no page
  std::uint32_t data_length = 0;
  std::string raw_data;

  static Jbig2Segment new_eop(std::uint32_t seg_number, std::uint32_t page_number);
  static Jbig2Segment new_eof(std::uint32_t seg_number);
};

class Jbig2StreamReader {
 public:
  // Borrows `data`; the cursor starts at its first byte.
  explicit Jbig2StreamReader(std::string_view data) : data_(data) {}

  // Reads segments while a byte remains. A segment that cannot be read
  // completely (or an immediate generic region of unknown length) ends the
  // list quietly and is dropped. Counts and lengths from the data are checked
  // against the bytes that remain before anything is reserved. Never throws.
  std::vector<Jbig2Segment> get_segments();

  // Reads the next segment into `seg`. False when no byte remains or the
  // segment cannot be read completely; get_segments stops at the first false,
  // and so should every caller.
  bool read_next(Jbig2Segment& seg);

  std::size_t position() const { return pos_; }

 private:
  bool read_segment(Jbig2Segment& seg);
  bool read_be(std::size_t n, std::uint32_t& v);

  std::string_view data_;
  std::size_t pos_ = 0;
};

class Jbig2StreamWriter {
 public:
  // Appends to `out`, which it borrows.
  explicit Jbig2StreamWriter(std::string& out) : out_(out) {}

  // Writes the file header, the segments, an end-of-page segment when
  // `fix_last_page` and a page is left open, and an end-of-file segment.
  // Returns the number of bytes written.
  std::size_t write_file(const std::vector<Jbig2Segment>& segments, bool fix_last_page);

  static std::string encode_segment(const Jbig2Segment& seg);

  // write_file(Jbig2StreamReader(data).get_segments(), true), holding one
  // segment in memory at a time instead of all of them: a stream of tiny
  // segments would otherwise take many times its own size. Returns the number
  // of bytes written.
  std::size_t reframe(std::string_view data);

 private:
  std::string& out_;
};

}  // namespace vantrel::image
