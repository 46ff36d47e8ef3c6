/*
 * Reads JBIG2 segment headers from embedded data and writes them back behind a file header,
 * closing an open page and the file with generated segments. Framing watches each segment as it is
 * written, so the end-of-page and end-of-file segments get the numbers after the last one and the
 * page still open. reframe streams one segment at a time from a reader, while write_file takes a
 * ready list.
 */
#include "image/jbig2.h"

#include <optional>

namespace vantrel::image {
namespace {

constexpr std::uint8_t kEndOfPage = 49;
constexpr std::uint8_t kEndOfFile = 51;
constexpr std::uint8_t kImmediateGenericRegion = 38;

void put_be(std::string& out, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Bytes per referred-to segment number, by the referring segment's number.
std::size_t ref_size(std::uint32_t number) {
  // The reader and the encoder both use this, so they agree: segment 256 refers with 1 byte, 257
  // with 2, 65537 with 4.
  if (number <= 256) return 1;
  if (number <= 65536) return 2;
  return 4;
}

// Appended before any segment by both write_file and reframe.
const char kFileHeader[] = {'\x97', 'J', 'B', '2', '\r', '\n', '\x1a', '\n', '\x01', '\0', '\0', '\0', '\x01'};

// What the end of the file depends on: the last segment number and, when the
// last page is fixed, the page still open.
struct Framing {
  bool fix_last_page;
  std::optional<std::uint32_t> open_page;
  std::uint32_t last = 0;

  // An end-of-page segment closes the page, and any other segment with a page association opens
  // that page; segments with page 0 leave it as it is. last follows the order written, not the
  // largest number.
  void wrote(const Jbig2Segment& s) {
    last = s.number;
    if (!fix_last_page) return;
    if (s.flags.seg_type == kEndOfPage) {
      open_page.reset();
    } else if (s.page_assoc != 0) {
      open_page = s.page_assoc;
    }
  }

  // With last = 7 and page 1 open, end-of-page is 8 and end-of-file 9; with fix_last_page the
  // end-of-file takes last + 2 even when no end-of-page was written.
  void finish(std::string& out) const {
    if (fix_last_page && open_page) {
      out += Jbig2StreamWriter::encode_segment(Jbig2Segment::new_eop(last + 1, *open_page));
    }
    out += Jbig2StreamWriter::encode_segment(Jbig2Segment::new_eof(fix_last_page ? last + 2 : last + 1));
  }
};

}  // namespace

Jbig2Segment Jbig2Segment::new_eop(std::uint32_t seg_number, std::uint32_t page_number) {
  Jbig2Segment s;
  s.number = seg_number;
  // The flag marks pages above 255 as taking 4 bytes; encode_segment widens from 256 on whatever
  // the flag says.
  s.flags = Jbig2SegmentFlags{false, page_number > 255, kEndOfPage};
  s.page_assoc = page_number;
  return s;
}

Jbig2Segment Jbig2Segment::new_eof(std::uint32_t seg_number) {
  Jbig2Segment s;
  s.number = seg_number;
  s.flags = Jbig2SegmentFlags{false, false, kEndOfFile};
  return s;
}

bool Jbig2StreamReader::read_be(std::size_t n, std::uint32_t& v) {
  // Comparing against the bytes left cannot overflow, since pos_ never passes data_.size(); on a
  // short read v and pos_ stay unchanged.
  if (data_.size() - pos_ < n) return false;
  v = 0;
  for (std::size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<std::uint8_t>(data_[pos_ + i]);
  pos_ += n;
  return true;
}

bool Jbig2StreamReader::read_segment(Jbig2Segment& seg) {
  std::uint32_t v = 0;
  if (!read_be(4, seg.number)) return false;
  if (!read_be(1, v)) return false;
  seg.flags.deferred = (v & 0x80) != 0;
  seg.flags.page_assoc_long = (v & 0x40) != 0;
  seg.flags.seg_type = static_cast<std::uint8_t>(v & 0x3F);

  // Referred-to segment count and retention bits.
  std::uint32_t b = 0;
  if (!read_be(1, b)) return false;
  auto& rf = seg.retention_flags;
  // A top-three-bits value below 7 is the short form: the count sits in bits 5..7 and five
  // retention bits in bits 0..4.
  if ((b >> 5) < 7) {
    rf.ref_count = b >> 5;
    for (int i = 0; i < 5; ++i) rf.retain_segments.push_back(((b >> i) & 1) != 0);
  } else {
    std::uint32_t rest = 0;
    if (!read_be(3, rest)) return false;
    // The long form is a 4-byte field whose low 29 bits are the count, followed by (count + 1 + 7)
    // / 8 retention bytes; a count of 20 gives 3 bytes.
    rf.ref_count = ((b << 24) | rest) & 0x1FFFFFFF;
    const std::uint64_t nbytes = (std::uint64_t{rf.ref_count} + 1 + 7) / 8;
    if (nbytes > data_.size() - pos_) return false;  // not backed by the input
    rf.retain_segments.reserve(nbytes * 8);
    for (std::uint64_t i = 0; i < nbytes; ++i) {
      const auto byte = static_cast<std::uint8_t>(data_[pos_++]);
      for (int k = 0; k < 8; ++k) rf.retain_segments.push_back(((byte >> k) & 1) != 0);
    }
  }

  // Referred-to segment numbers.
  const std::size_t rsize = ref_size(seg.number);
  // Checked in 64 bits before reserving, so a large count cannot allocate beyond what the input
  // holds, and the reads in the loop cannot come up short.
  if (std::uint64_t{rf.ref_count} * rsize > data_.size() - pos_) return false;
  rf.ref_segments.reserve(rf.ref_count);
  for (std::uint32_t i = 0; i < rf.ref_count; ++i) {
    std::uint32_t r = 0;
    read_be(rsize, r);
    rf.ref_segments.push_back(r);
  }

  if (!read_be(seg.flags.page_assoc_long ? 4 : 1, seg.page_assoc)) return false;
  if (!read_be(4, seg.data_length)) return false;
  // Any other type with this length is returned with no data copied and the cursor left at the
  // start of its data.
  if (seg.data_length == Jbig2Segment::kUnknownLength) {
    // Finding the end of an immediate generic region of unknown length
    // would need its data decoded.
    return seg.flags.seg_type != kImmediateGenericRegion;
  }
  if (seg.data_length > data_.size() - pos_) return false;
  seg.raw_data.assign(data_.substr(pos_, seg.data_length));
  pos_ += seg.data_length;
  return true;
}

bool Jbig2StreamReader::read_next(Jbig2Segment& seg) {
  // Cleared first so vectors from the previous segment never carry over.
  seg = Jbig2Segment{};
  return pos_ < data_.size() && read_segment(seg);
}

std::vector<Jbig2Segment> Jbig2StreamReader::get_segments() {
  std::vector<Jbig2Segment> out;
  Jbig2Segment seg;
  while (read_next(seg)) out.push_back(std::move(seg));
  return out;
}

std::string Jbig2StreamWriter::encode_segment(const Jbig2Segment& seg) {
  std::string out;
  put_be(out, seg.number, 4);
  const bool long_page = seg.page_assoc >= 256 || seg.flags.page_assoc_long;
  std::uint8_t flags = seg.flags.seg_type & 0x3F;
  if (seg.flags.deferred) flags |= 0x80;
  if (long_page) flags |= 0x40;
  out.push_back(static_cast<char>(flags));

  const auto& rf = seg.retention_flags;
  auto bit = [&](std::size_t i) { return i < rf.retain_segments.size() && rf.retain_segments[i]; };
  // Counts 5 and 6, which read_segment takes in the short form, are written in the long form, and
  // a re-read gives the same count.
  if (rf.ref_count <= 4) {
    std::uint8_t b = static_cast<std::uint8_t>(rf.ref_count << 5);
    for (std::size_t i = 0; i < 5; ++i) {
      if (bit(i)) b |= static_cast<std::uint8_t>(1u << i);
    }
    out.push_back(static_cast<char>(b));
  } else {
    // The long form's top three bits are all set; read_segment masks them off again.
    put_be(out, rf.ref_count | 0xE0000000u, 4);
    if (rf.ref_count != 0xFFFFFFFF) {
      const std::uint64_t nbytes = (std::uint64_t{rf.ref_count} + 1 + 7) / 8;
      for (std::uint64_t k = 0; k < nbytes; ++k) {
        std::uint8_t b = 0;
        for (std::size_t i = 0; i < 8; ++i) {
          if (bit(k * 8 + i)) b |= static_cast<std::uint8_t>(1u << i);
        }
        out.push_back(static_cast<char>(b));
      }
    }
  }

  const int rsize = static_cast<int>(ref_size(seg.number));
  for (std::uint32_t r : rf.ref_segments) put_be(out, r, rsize);
  put_be(out, seg.page_assoc, long_page ? 4 : 1);
  // data_length is copied as stored, not recomputed from raw_data.
  put_be(out, seg.data_length, 4);
  out += seg.raw_data;
  return out;
}

std::size_t Jbig2StreamWriter::write_file(const std::vector<Jbig2Segment>& segments, bool fix_last_page) {
  // Returns only the bytes this call appends, as out_ may already hold data.
  const std::size_t start = out_.size();
  out_.append(kFileHeader, sizeof kFileHeader);
  Framing framing{fix_last_page, std::nullopt, 0};
  for (const Jbig2Segment& s : segments) {
    out_ += encode_segment(s);
    framing.wrote(s);
  }
  framing.finish(out_);
  return out_.size() - start;
}

std::size_t Jbig2StreamWriter::reframe(std::string_view data) {
  const std::size_t start = out_.size();
  out_.append(kFileHeader, sizeof kFileHeader);
  Framing framing{true, std::nullopt, 0};
  Jbig2StreamReader reader(data);
  Jbig2Segment s;
  // Stops at the first segment read_next rejects; the segments already written stay, and finish
  // still closes the page and file.
  while (reader.read_next(s)) {
    out_ += encode_segment(s);
    framing.wrote(s);
  }
  framing.finish(out_);
  return out_.size() - start;
}

}  // namespace vantrel::image
