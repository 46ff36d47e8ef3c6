#include "image/jbig2.h"

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corpus_files.h"
namespace vantrel::image {
namespace {

std::string bytes_of(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

const std::string kHeader = bytes_of({0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01, 0, 0, 0, 1});

// A segment in the short forms: number, type, page, data.
std::string segment(std::uint32_t number, int type, int page, const std::string& data) {
  std::string s = bytes_of({int(number >> 24), int(number >> 16 & 255), int(number >> 8 & 255), int(number & 255),
                            type, 0, page});
  const auto n = static_cast<std::uint32_t>(data.size());
  s += bytes_of({int(n >> 24), int(n >> 16 & 255), int(n >> 8 & 255), int(n & 255)});
  return s + data;
}

std::string reframe(const std::string& in, bool fix = true) {
  Jbig2StreamReader r(in);
  std::string out;
  const std::size_t n = Jbig2StreamWriter(out).write_file(r.get_segments(), fix);
  EXPECT_EQ(n, out.size());
  if (fix) {
    // Segment by segment, as the image writer does it: the same file.
    std::string streamed = "prefix";
    EXPECT_EQ(Jbig2StreamWriter(streamed).reframe(in), out.size());
    EXPECT_EQ(streamed, "prefix" + out);
  }
  return out;
}

TEST(Jbig2, FileFraming) {
  // No segments: the header and an end-of-file segment numbered 2.
  EXPECT_EQ(reframe(""), kHeader + bytes_of({0, 0, 0, 2, 0x33, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(reframe("", false), kHeader + bytes_of({0, 0, 0, 1, 0x33, 0, 0, 0, 0, 0, 0}));

  // Page 1 left open, last segment 5: end of page 6 for page 1, end of file 7.
  const std::string body = segment(4, 48, 1, "info") + segment(5, 38, 1, "region");
  EXPECT_EQ(reframe(body), kHeader + body + segment(6, 49, 1, "") + segment(7, 51, 0, ""));
  // Already closed by segment 5: no end of page added, end of file still 7.
  const std::string closed = segment(4, 48, 1, "info") + segment(5, 49, 1, "");
  EXPECT_EQ(reframe(closed), kHeader + closed + segment(7, 51, 0, ""));
  // Segments of page 0 open nothing.
  EXPECT_EQ(reframe(segment(3, 0, 0, "dict")), kHeader + segment(3, 0, 0, "dict") + segment(5, 51, 0, ""));
}

TEST(Jbig2, EncodingForms) {
  Jbig2Segment s;
  s.number = 2;
  s.flags.seg_type = 6;
  s.page_assoc = 300;  // needs 4 bytes although page_assoc_long is not set
  EXPECT_EQ(Jbig2StreamWriter::encode_segment(s), bytes_of({0, 0, 0, 2, 0x46, 0, 0, 0, 1, 0x2C, 0, 0, 0, 0}));

  s = Jbig2Segment{};
  s.number = 300;
  s.retention_flags.ref_count = 2;
  s.retention_flags.retain_segments = {true, false, true};
  s.retention_flags.ref_segments = {7, 299};
  s.flags.deferred = true;
  EXPECT_EQ(Jbig2StreamWriter::encode_segment(s),
            bytes_of({0, 0, 1, 0x2C, 0x80, 0x45, 0, 7, 1, 0x2B, 0, 0, 0, 0, 0}));
  s.number = 70000;
  EXPECT_EQ(Jbig2StreamWriter::encode_segment(s).substr(6, 8), bytes_of({0, 0, 0, 7, 0, 0, 1, 0x2B}));

  // Five referred-to segments take the long form: count with the top three
  // bits set, then ceil(6 / 8) = 1 byte of retention bits.
  s = Jbig2Segment{};
  s.number = 9;
  s.retention_flags.ref_count = 5;
  s.retention_flags.retain_segments = {true, true};
  s.retention_flags.ref_segments = {1, 2, 3, 4, 5};
  EXPECT_EQ(Jbig2StreamWriter::encode_segment(s),
            bytes_of({0, 0, 0, 9, 0, 0xE0, 0, 0, 5, 0x03, 1, 2, 3, 4, 5, 0, 0, 0, 0, 0}));

  EXPECT_EQ(Jbig2StreamWriter::encode_segment(Jbig2Segment::new_eop(6, 256)),
            bytes_of({0, 0, 0, 6, 0x71, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
}

TEST(Jbig2, ReadingRoundTripsAndStopsQuietly) {
  // Long form with six referred-to segments, a 4-byte page association and
  // an unknown length on a type other than 38.
  const std::string long_form = bytes_of({0, 0, 0, 9, 0x40, 0xE0, 0, 0, 6, 0x41, 1, 2, 3, 4, 5, 6,
                                          0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF});
  const std::string in = segment(1, 0, 1, "abc") + long_form + segment(10, 48, 1, "xy");
  Jbig2StreamReader r(in);
  const auto segs = r.get_segments();
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[1].retention_flags.ref_count, 6u);
  EXPECT_EQ(segs[1].retention_flags.ref_segments, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(segs[1].page_assoc, 256u);
  EXPECT_EQ(segs[1].data_length, 0xFFFFFFFFu);
  EXPECT_TRUE(segs[1].raw_data.empty());
  std::string again;
  for (const auto& s : segs) again += Jbig2StreamWriter::encode_segment(s);
  EXPECT_EQ(again, in);

  // A long-form count of at most 4 comes back in the short form.
  const std::string long_small = bytes_of({0, 0, 0, 3, 0, 0xE0, 0, 0, 1, 0x01, 7, 1, 0, 0, 0, 0});
  Jbig2StreamReader r2(long_small);
  EXPECT_EQ(Jbig2StreamWriter::encode_segment(r2.get_segments().at(0)),
            bytes_of({0, 0, 0, 3, 0, 0x21, 7, 1, 0, 0, 0, 0}));

  struct Case {
    std::string in;
    std::size_t segments;
  };
  const std::string two = segment(1, 0, 1, "a") + segment(2, 0, 1, "b");
  const Case cases[] = {
      {two + segment(3, 0, 1, "cdef").substr(0, 13), 2},  // cut in the third segment's data
      {two + bytes_of({0, 0}), 2},                         // cut in a segment number
      {two + bytes_of({0, 0, 0, 3, 38, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF}) + segment(4, 0, 1, "d"), 2},
      // A long-form count of 2^29 - 1 with a few bytes behind it: nothing reserved, nothing read.
      {two + bytes_of({0, 0, 0, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}), 2},
      // Referred-to numbers the input does not hold.
      {two + bytes_of({0, 0, 0, 3, 0, 0xE0, 0, 0x10, 0, 0, 0, 1}), 2},
  };
  for (const auto& c : cases) {
    Jbig2StreamReader rc(c.in);
    EXPECT_EQ(rc.get_segments().size(), c.segments);
  }
}

TEST(Jbig2, RandomBytesReadAndWriteBack) {
  std::mt19937 rng(3);
  for (int round = 0; round < 500; ++round) {
    std::string in(rng() % 200, '\0');
    for (auto& c : in) c = static_cast<char>(rng() % 3 == 0 ? 0xFF : rng() % 8);
    Jbig2StreamReader r(in);
    const auto segs = r.get_segments();
    EXPECT_LE(r.position(), in.size());
    std::size_t data = 0;
    for (const auto& s : segs) data += s.raw_data.size() + s.retention_flags.ref_segments.size();
    EXPECT_LE(data, in.size());
    EXPECT_GE(reframe(in).size(), 13u);
  }
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The stream data of object `num` in a small uncompressed PDF.
std::string stream_of(const std::string& pdf, const std::string& num, std::size_t length) {
  const std::size_t obj = pdf.find("\n" + num + " 0 obj");
  const std::size_t start = pdf.find("stream\n", obj) + 7;
  return pdf.substr(start, length);
}

TEST(Jbig2, ReframesAnEmbeddedImageWithGlobals) {
  const std::string path = std::string(VANTREL_CORPUS_DIR) + "/pdfminer-samples/contrib/pdf-with-jbig2.pdf";
  const std::string pdf = read_file(path);
  if (pdf.empty()) GTEST_SKIP() << vantrel::test_corpus::absent(path);
  std::string globals = stream_of(pdf, "5", 213);
  const std::string page = stream_of(pdf, "6", 8778);
  while (!globals.empty() && globals.back() == '\n') globals.pop_back();
  const std::string in = globals + page;

  Jbig2StreamReader r(in);
  const auto segs = r.get_segments();
  // Symbol dictionaries, page information, text regions, an end of stripe;
  // no end of page.
  ASSERT_EQ(segs.size(), 6u);
  EXPECT_EQ(r.position(), in.size());
  const std::string out = reframe(in);
  EXPECT_EQ(out.substr(0, 13), kHeader);

  // The file body reads back as the same segments plus what framing added.
  Jbig2StreamReader back(std::string_view(out).substr(13));
  const auto again = back.get_segments();
  ASSERT_EQ(again.size(), segs.size() + 2);
  for (std::size_t i = 0; i < segs.size(); ++i) {
    EXPECT_EQ(again[i].number, segs[i].number);
    EXPECT_EQ(again[i].raw_data, segs[i].raw_data);
  }
  EXPECT_EQ(again[6].flags.seg_type, 49);
  EXPECT_EQ(again[6].page_assoc, 1u);
  EXPECT_EQ(again[6].number, 6u);
  EXPECT_EQ(again[7].flags.seg_type, 51);
  EXPECT_EQ(again[7].number, 7u);
  EXPECT_EQ(Jbig2StreamReader(std::string_view(out).substr(13)).get_segments().size(), 8u);
}

}  // namespace
}  // namespace vantrel::image
