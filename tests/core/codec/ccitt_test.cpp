#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/ccitt_fax.h"
#include "codec/ccitt_g4.h"
#include "codec/ccitt_tree.h"
#include "error/error.h"
#include "test_util.h"

namespace vantrel::codec {
namespace {

using Line = std::vector<std::int8_t>;

// Walks `bits` ('0'/'1') from the root; the node reached, or nullptr when the
// walk meets a leaf or an empty child before its end.
const HuffNode* walk(const HuffNode& root, const std::string& bits) {
  const HuffNode* n = &root;
  for (char b : bits) {
    if (!n->branch()) return nullptr;
    n = &n->child(b == '1');
  }
  return n;
}

// Packs a text of '0'/'1' code bits MSB first, padding with 0 bits.
std::string code_bytes(const std::string& bits) {
  std::string out((bits.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i] == '1') out[i / 8] = static_cast<char>(out[i / 8] | (0x80 >> (i % 8)));
  }
  return out;
}

Line line(const std::string& digits) {
  Line l;
  for (char c : digits) l.push_back(static_cast<std::int8_t>(c - '0'));
  return l;
}

TEST(CcittTree, Walks) {
  auto mode_at = [](const std::string& bits) {
    const HuffNode* n = walk(MODE_TREE(), bits);
    return n && n->leaf() ? std::get<Mode>(n->leaf()->value) : Mode{Mode::Kind::Eofb, -99};
  };
  EXPECT_EQ(mode_at("0001"), (Mode{Mode::Kind::Pass, 0}));
  EXPECT_EQ(mode_at("0000001111"), (Mode{Mode::Kind::Uncompressed, 0}));
  EXPECT_EQ(mode_at("000000000001000000000001"), (Mode{Mode::Kind::Eofb, 0}));
  EXPECT_EQ(mode_at("0000010"), (Mode{Mode::Kind::Vertical, -3}));
  EXPECT_EQ(mode_at("0000001110"), (Mode{Mode::Kind::Extension, 7}));
  EXPECT_TRUE(walk(MODE_TREE(), "00000001")->is_empty());

  struct RunCase {
    const HuffNode& tree;
    std::string bits;
    std::int32_t run;
  };
  const RunCase runs[] = {{WHITE_TREE(), "00110101", 0},  {WHITE_TREE(), "11011", 64},
                          {BLACK_TREE(), "0000110111", 0}, {BLACK_TREE(), "010", 1},
                          {WHITE_TREE(), "00000001000", 1792}, {BLACK_TREE(), "00000001000", 1792},
                          {WHITE_TREE(), "000000011111", 2560}, {BLACK_TREE(), "0000001100101", 1728}};
  for (const auto& r : runs) {
    const HuffNode* n = walk(r.tree, r.bits);
    ASSERT_TRUE(n && n->leaf()) << r.bits;
    EXPECT_EQ(std::get<std::int32_t>(n->leaf()->value), r.run) << r.bits;
  }
  const HuffNode* u = walk(UNCOMPRESSED_TREE(), "00000011");
  ASSERT_TRUE(u && u->leaf());
  EXPECT_EQ(std::get<std::string>(u->leaf()->value), "T00");
}

TEST(CcittTree, Add) {
  HuffNode root;
  root.add(std::int32_t{1}, "01");
  root.add(std::int32_t{2}, "1");
  ASSERT_TRUE(root.branch());
  const HuffNode& zero = root.child(false);
  ASSERT_TRUE(zero.branch());
  EXPECT_TRUE(zero.child(false).is_empty());
  EXPECT_EQ(std::get<std::int32_t>(zero.child(true).leaf()->value), 1);
  EXPECT_EQ(std::get<std::int32_t>(root.child(true).leaf()->value), 2);
  root.add(std::int32_t{3}, "1");  // added twice: the later value
  EXPECT_EQ(std::get<std::int32_t>(root.child(true).leaf()->value), 3);
  root.add(std::int32_t{4}, "");
  EXPECT_THROW(root.add(std::int32_t{5}, "11"), PdfError);  // through a leaf
}

TEST(CcittG4Parser, Modes) {
  CCITTG4Parser p(8, false);
  EXPECT_EQ(p.curpos(), -1);
  EXPECT_EQ(p.color(), 1);
  EXPECT_EQ(p.get_bits(), "");
  EXPECT_EQ(p.refline(), Line(8, 1));

  // Vertical 0 over an all-white reference: the whole line is white, done as
  // line 0; the other seven 0 bits complete nothing.
  p.feedbytes(std::string(1, '\x80'));
  auto lines = p.take_completed_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].first, 0u);
  EXPECT_EQ(lines[0].second, Line(8, 1));
  EXPECT_TRUE(p.take_completed_lines().empty());

  // Horizontal: white 3 (1000), black 2 (11).
  CCITTG4Parser h(8, false);
  h.feedbytes(code_bytes("001" "1000" "11"));
  EXPECT_EQ(h.get_bits(), "11100");
  EXPECT_EQ(h.curpos(), 5);
  EXPECT_EQ(h.color(), 1);

  // Make-up 64 then terminating 0 in the first run: n1 = 64, the line is full.
  CCITTG4Parser m(64, false);
  m.feedbytes(code_bytes("001" "11011" "00110101" "0000110111"));
  lines = m.take_completed_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].second, Line(64, 1));

  // Pass over 1 1 0 0 1 1 1 1: b1 = 2, b2 = 4.
  CCITTG4Parser ps(8, false);
  ps.set_curline(line("11001111"));
  ps.reset_line();
  ps.do_pass();
  EXPECT_EQ(ps.curpos(), 4);
  EXPECT_EQ(ps.color(), 1);
  EXPECT_EQ(ps.get_bits(), "1111");

  // Vertical -3 over a reference starting black: target 0, nothing filled.
  CCITTG4Parser v(8, false);
  v.set_curline(line("01111111"));
  v.reset_line();
  v.do_vertical(-3);
  EXPECT_EQ(v.curpos(), 0);
  EXPECT_EQ(v.color(), 0);
  EXPECT_EQ(v.get_bits(), "");
}

TEST(CcittG4Parser, EofbExtensionsAndReset) {
  const std::string eofb = "000000000001000000000001";
  CCITTG4Parser p(8, false);
  p.feedbytes(code_bytes("1" + eofb) + std::string(4, '\xff'));
  EXPECT_EQ(p.take_completed_lines().size(), 1u);  // nothing after EOFB

  CCITTG4Parser e(8, false);
  e.feedbytes(code_bytes("0000001000") + std::string(16, '\xff'));
  EXPECT_TRUE(e.take_completed_lines().empty());
  e.reset();
  e.feedbytes(std::string(1, '\xff'));
  EXPECT_EQ(e.take_completed_lines().size(), 8u);

  // Extension 7, then a 1 bit enters uncompressed mode: "1" writes a white
  // pixel, "00001" four black and one white, the exit T10 sets colour white
  // and writes one black pixel.
  CCITTG4Parser u(8, false);
  u.feedbytes(code_bytes("0000001110" "0" "1" "1" "00001" "00000010"));
  EXPECT_EQ(u.state(), ParseState::Mode);
  EXPECT_EQ(u.get_bits(), "1000010");
  EXPECT_EQ(u.color(), 1);

  // Lines are numbered in order; reset starts again at 0.
  CCITTG4Parser r(8, false);
  r.feedbytes(std::string(1, '\xe0'));
  auto lines = r.take_completed_lines();
  ASSERT_EQ(lines.size(), 3u);
  for (std::uint64_t i = 0; i < 3; ++i) EXPECT_EQ(lines[i].first, i);
  r.feedbytes(std::string(1, '\xc0'));
  r.reset();
  EXPECT_TRUE(r.take_completed_lines().empty());
  r.feedbytes(std::string(1, '\x80'));
  EXPECT_EQ(r.take_completed_lines()[0].first, 0u);
}

TEST(CcittG4Parser, WritesStayInsideTheLines) {
  // A current line shorter, then longer, than the width; positions far out.
  CCITTG4Parser p(8, false);
  p.set_curline(Line(3, 0));
  p.do_horizontal(100, 100);
  EXPECT_EQ(p.curpos(), 3);
  p.set_curpos(1000);
  p.do_vertical(3);
  p.do_pass();
  p.do_uncompressed("0101");
  EXPECT_EQ(p.get_bits(), "111");
  p.set_curpos(std::int64_t{1} << 62);
  EXPECT_EQ(p.curpos(), std::int64_t{1} << 31);
  EXPECT_TRUE(p.flush_line());
  p.set_curline(Line(2, 1));
  p.reset_line();  // a reference line of 2 pixels under a width of 8
  p.do_vertical(3);
  p.do_vertical(-3);
  p.do_pass();
  EXPECT_LE(p.curpos(), 8);
  CCITTG4Parser zero(0, false);
  zero.feedbytes(std::string(4, '\x55'));
  for (const auto& l : zero.take_completed_lines()) EXPECT_TRUE(l.second.empty());
}

TEST(CcittFaxDecoder, Packing) {
  struct Case {
    Line pixels;
    bool reversed;
    std::string want;
  };
  const Case cases[] = {
      {Line(8, 1), false, "\xff"},
      {Line(8, 1), true, std::string(1, '\0')},
      {Line(10, 0), false, std::string(2, '\0')},
      {Line(10, 0), true, "\xff\xc0"},
      {line("10101010"), false, "\xaa"},
      {Line{2, 0, 0, 0, 0, 0, 0, 0}, false, "\x80"},
      // Any value but 0 sets a bit; reversed, any value but 1.
      {Line{2, 1, 0, -128, 1, 1, 1, 1, 2}, false, "\xdf\x80"},
      {Line{2, 1, 0, -128, 1, 1, 1, 1, 2}, true, "\xb0\x80"},
  };
  for (const auto& c : cases) {
    CCITTFaxDecoder d(c.pixels.size(), false, c.reversed);
    d.output_line(0, c.pixels);
    EXPECT_EQ(d.close(), c.want);
  }
  CCITTFaxDecoder d(8, false, false);
  d.feedbytes("");
  EXPECT_EQ(d.close(), "");
  d.feedbytes(std::string(1, '\xff'));
  EXPECT_EQ(d.close(), std::string(8, '\xff'));
  EXPECT_EQ(d.close(), std::string(8, '\xff'));
  d.feedbytes(std::string(1, '\xff'));
  EXPECT_EQ(d.close(), std::string(16, '\xff'));
}

struct Pbm {
  std::size_t width = 0, height = 0;
  std::string bits;
};

Pbm read_pbm(const std::string& s) {
  Pbm p;
  std::size_t pos = 0;
  auto token = [&] {
    while (pos < s.size() && isspace(static_cast<unsigned char>(s[pos]))) ++pos;
    std::size_t start = pos;
    while (pos < s.size() && !isspace(static_cast<unsigned char>(s[pos]))) ++pos;
    return s.substr(start, pos - start);
  };
  EXPECT_EQ(token(), "P4");
  p.width = std::stoul(token());
  p.height = std::stoul(token());
  p.bits = s.substr(pos + 1);
  return p;
}

TEST(CcittFaxDecoder, DecodesLibtiffGroup4ToItsSourceBitmap) {
  const std::string coded = read_fixture("g4_page.g4");
  const Pbm want = read_pbm(read_fixture("g4_page.pbm"));
  ASSERT_EQ(want.bits.size(), (want.width + 7) / 8 * want.height);
  // Fax data have 1 for black, as the bitmap does: `reversed`.
  CCITTFaxDecoder whole(want.width, false, true);
  whole.feedbytes(coded);
  EXPECT_EQ(whole.close(), want.bits);
  // Fed in pieces of 7 bytes: the same lines.
  CCITTFaxDecoder pieces(want.width, false, true);
  for (std::size_t i = 0; i < coded.size(); i += 7) pieces.feedbytes(coded.substr(i, 7));
  EXPECT_EQ(pieces.close(), want.bits);
}

TEST(CcittFaxDecoder, ByteAlignedLines) {
  // Each line a Vertical 0 code in a byte of its own: three lines when
  // aligned, eight per byte when not.
  CCITTFaxDecoder aligned(8, true, false);
  aligned.feedbytes(std::string(3, '\x80'));
  EXPECT_EQ(aligned.close(), std::string(3, '\xff'));
  CCITTFaxDecoder plain(8, false, false);
  plain.feedbytes(std::string(1, '\xff'));
  EXPECT_EQ(plain.close(), std::string(8, '\xff'));
}

TEST(CcittFaxDecoder, OutputCap) {
  // Each 1 bit completes a 1000-pixel line: 125 bytes per input bit.
  CCITTFaxDecoder d(1000, false, false, 10000);
  d.feedbytes(std::string(100000, '\xff'));
  EXPECT_EQ(d.close().size(), 10000u);
  CCITTFaxDecoder wide(1u << 20, false, false, 1u << 20);
  wide.feedbytes(std::string(1000, '\xff'));
  EXPECT_EQ(wide.close().size(), 1u << 20);
}

}  // namespace
}  // namespace vantrel::codec
