// Characters from text sequences, checked against boxes, advances and
// matrices worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_test_util.h"
#include "parser/ps_token.h"

namespace vantrel::layout {
namespace {

using interp::PDFTextSeqItem;
using namespace testing;

// Builds a sequence vector from a brace list; `b` wraps a byte string as one item and `n` wraps a
// TJ adjustment number.
std::vector<PDFTextSeqItem> seq(std::initializer_list<PDFTextSeqItem> items) { return items; }
PDFTextSeqItem b(std::string s) { return PDFTextSeqItem::bytes(std::move(s)); }
PDFTextSeqItem n(double v) { return PDFTextSeqItem::number(v); }

// Sets only the font (which may be null) and the size; every other field keeps its `PDFTextState`
// default. The tests depend on those defaults, e.g. a glyph of width 0.5 at size 10 advancing
// exactly 5, which needs a horizontal scaling factor of 1.
model::PDFTextState state(std::shared_ptr<const font::PDFCIDFont> font, double size) {
  model::PDFTextState ts;
  ts.font = std::move(font);
  ts.fontsize = size;
  return ts;
}

// One placement case: the inputs (text matrix, CTM, starting line position, font size, scaling in
// percent, character spacing, rise) and, for each of the two glyphs, the expected box, matrix and
// size, plus the upright flag and the line position left after the call.
struct TextCase {
  const char* name;
  Matrix text_matrix;
  Matrix ctm;
  std::array<double, 2> linematrix;
  double fontsize, scaling, charspace, rise;
  std::vector<Rect> boxes;
  std::vector<Matrix> matrices;
  std::vector<double> sizes;
  bool upright;
  std::array<double, 2> end;
};

// Two 'A' glyphs (width 0.5) under various matrices.
TEST(RenderText, PlacementUnderMatrices) {
  const Matrix I = utils::MATRIX_IDENTITY;
  // Worked "horizontal" row: each glyph is 0.5 * 10 = 5 wide, so the first box is 0..5; spacing 1
  // comes before the second glyph only, giving 6..11 and an end of 5 + 1 + 5 = 11. In "ctm", the
  // start 5 is in text space: the page x is 10 + 2 * 5 = 20, and the end is 5 + 5 + 5 = 15.
  const TextCase cases[] = {
      {"horizontal", I, I, {0, 0}, 10, 100, 1, 0,
       {{0, 0, 5, 10}, {6, 0, 11, 10}}, {I, {1, 0, 0, 1, 6, 0}}, {10, 10}, true, {11, 0}},
      // scaling 50 halves both the advance and the character spacing
      {"scaled", I, I, {0, 0}, 10, 50, 2, 0,
       {{0, 0, 2.5, 10}, {3.5, 0, 6, 10}}, {I, {1, 0, 0, 1, 3.5, 0}}, {10, 10}, true, {6, 0}},
      {"rise", I, I, {0, 0}, 10, 100, 0, 3,
       {{0, 3, 5, 13}, {5, 3, 10, 13}}, {I, {1, 0, 0, 1, 5, 0}}, {10, 10}, true, {10, 0}},
      // the text runs upwards: x in text space is y on the page
      {"rotated", {0, 1, -1, 0, 100, 200}, I, {0, 0}, 10, 100, 0, 0,
       {{90, 200, 100, 205}, {90, 205, 100, 210}},
       {{0, 1, -1, 0, 100, 200}, {0, 1, -1, 0, 100, 205}}, {5, 5}, false, {10, 0}},
      // the top of the glyph leans right by half its height
      {"skewed", {1, 0, 0.5, 1, 0, 0}, I, {0, 0}, 10, 100, 0, 0,
       {{0, 0, 10, 10}, {5, 0, 15, 10}}, {{1, 0, 0.5, 1, 0, 0}, {1, 0, 0.5, 1, 5, 0}}, {10, 10}, true, {10, 0}},
      // the CTM doubles and moves; the line position is in text space
      {"ctm", I, {2, 0, 0, 2, 10, 20}, {5, 0}, 10, 100, 0, 0,
       {{20, 20, 30, 40}, {30, 20, 40, 40}}, {{2, 0, 0, 2, 20, 20}, {2, 0, 0, 2, 30, 20}}, {20, 20}, true, {15, 0}},
      // mirrored text is not upright
      {"mirrored", {-1, 0, 0, 1, 100, 0}, I, {0, 0}, 10, 100, 0, 0,
       {{95, 0, 100, 10}, {90, 0, 95, 10}}, {{-1, 0, 0, 1, 100, 0}, {-1, 0, 0, 1, 95, 0}}, {10, 10}, false, {10, 0}},
  };
  // Each case gets a fresh recorder, so characters from one case never reach another case's page.
  for (const TextCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    PageRecorder rec;
    rec.dev.set_ctm(tc.ctm);
    auto ts = state(simple_font(), tc.fontsize);
    ts.matrix = tc.text_matrix;
    ts.linematrix = tc.linematrix;
    ts.scaling = tc.scaling;
    ts.charspace = tc.charspace;
    ts.rise = tc.rise;
    model::PDFGraphicState gs;
    auto s = seq({b("AA")});
    // `render_string` advances `ts.linematrix` in place; the end-position checks read that field
    // directly.
    rec.dev.render_string(ts, s, gs.ncs, gs);
    EXPECT_EQ(ts.linematrix[0], tc.end[0]);
    EXPECT_EQ(ts.linematrix[1], tc.end[1]);
    const LTPage& page = rec.finish();
    auto chars = items_of<LTChar>(page.iter());
    ASSERT_EQ(chars.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      expect_rect_near(chars[i]->bbox(), tc.boxes[i]);
      expect_matrix_near(chars[i]->matrix, tc.matrices[i]);
      EXPECT_NEAR(chars[i]->size, tc.sizes[i], 1e-9);
      EXPECT_EQ(chars[i]->upright, tc.upright);
      EXPECT_EQ(chars[i]->text, "A");
      EXPECT_EQ(chars[i]->fontname, "TestFont");
      // `adv` stays in text space: the CTM's doubling and the text matrix never change it, only
      // the scaling does, as in 50 * 0.01 * 5 = 2.5.
      EXPECT_NEAR(chars[i]->adv, tc.scaling * 0.01 * 5, 1e-12);
    }
  }
}

// TJ [(AA) -250 (A)] at size 10 with character spacing 1.
TEST(RenderText, AdjustmentsAndCharacterSpacing) {
  PageRecorder rec;
  auto ts = state(simple_font(), 10);
  ts.charspace = 1;
  model::PDFGraphicState gs;
  auto s = seq({b("AA"), n(-250), b("A")});
  rec.dev.render_string(ts, s, gs.ncs, gs);
  // Trace: glyphs at 0..5 and 6..11; -250 moves right by 250 * 10 / 1000 = 2.5, to 13.5. The
  // number turns spacing on, so the next glyph starts at 14.5 and the line ends at 19.5.
  EXPECT_EQ(ts.linematrix, (std::array<double, 2>{19.5, 0}));
  // A second operation starts without character spacing before its glyph.
  auto s2 = seq({b("A")});
  rec.dev.render_string(ts, s2, gs.ncs, gs);
  // The new glyph sits at 19.5..24.5 with no spacing before it, so spacing does not carry over
  // from one call to the next.
  EXPECT_EQ(ts.linematrix, (std::array<double, 2>{24.5, 0}));
  // Empty sequences and strings of no bytes leave the position alone.
  auto empty = seq({});
  rec.dev.render_string(ts, empty, gs.ncs, gs);
  auto nothing = seq({b("")});
  rec.dev.render_string(ts, nothing, gs.ncs, gs);
  EXPECT_EQ(ts.linematrix, (std::array<double, 2>{24.5, 0}));

  const auto chars = items_of<LTChar>(rec.finish().iter());
  ASSERT_EQ(chars.size(), 4u);
  const Rect want[] = {{0, 0, 5, 10}, {6, 0, 11, 10}, {14.5, 0, 19.5, 10}, {19.5, 0, 24.5, 10}};
  for (int i = 0; i < 4; ++i) expect_rect_near(chars[i]->bbox(), want[i]);
}

TEST(RenderText, PositiveAdjustmentMovesLeftAndZeroStillSpaces) {
  PageRecorder rec;
  auto ts = state(simple_font(), 10);
  ts.scaling = 200;
  ts.charspace = 1;  // 2 after scaling
  model::PDFGraphicState gs;
  auto s = seq({n(500), b("A"), n(0), b("A")});
  rec.dev.render_string(ts, s, gs.ncs, gs);
  // -500 * 10 * 0.001 * 2 = -10; the number sets the spacing flag, so the
  // first glyph gets 2; the glyph advances 10; then 0 and the spacing 2.
  const auto chars = items_of<LTChar>(rec.finish().iter());
  ASSERT_EQ(chars.size(), 2u);
  // The second glyph starts at -8 + 10 = 2, then the zero adjustment adds 0 and the spacing adds
  // 2, giving 4; the end is 4 + 10 = 14.
  EXPECT_DOUBLE_EQ(chars[0]->x0(), -8);
  EXPECT_DOUBLE_EQ(chars[1]->x0(), 4);
  EXPECT_DOUBLE_EQ(ts.linematrix[0], 14);
}

// Modes 3 and 7 make no characters, yet move the position exactly as the
// visible modes do: spacing, word spacing, TJ numbers and vertical fonts
// included, and with no font at all.
TEST(RenderText, InvisibleModesDrawNothingButAdvance) {
  // `font` may be null; `chars` is how many characters the visible modes make, one per code: "A A"
  // plus "A" gives 4, and the two-byte strings hold two codes and one code.
  struct Case {
    const char* name;
    std::shared_ptr<const font::PDFCIDFont> font;
    std::vector<PDFTextSeqItem> items;
    std::size_t chars;
  };
  const Case cases[] = {
      {"simple", simple_font(), seq({b("A A"), n(-250), b("A")}), 4},
      {"two-byte", identity_font(false), seq({b(std::string("\0A\0 ", 4)), n(300), b(std::string("\0A", 2))}), 3},
      {"vertical", identity_font(true), seq({b(std::string("\0A", 2)), n(100), b(std::string("\0A", 2))}), 2},
      {"no font", nullptr, seq({b("A "), n(-100), b("A")}), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<double, 2> visible_end{};
    // Mode 0 runs first and records the end position that every later mode must match.
    for (int mode = 0; mode < 8; ++mode) {
      SCOPED_TRACE(mode);
      PageRecorder rec;
      auto ts = state(c.font, 10);
      ts.render = mode;
      ts.charspace = 1;
      ts.wordspace = 3;
      ts.scaling = 150;
      model::PDFGraphicState gs;
      rec.dev.render_string(ts, c.items, gs.ncs, gs);
      const bool invisible = mode == 3 || mode == 7;
      if (mode == 0) visible_end = ts.linematrix;
      EXPECT_EQ(ts.linematrix, visible_end);
      // Rejects the case where every mode agrees only because nothing moved at all.
      EXPECT_NE(ts.linematrix, (std::array<double, 2>{0, 0}));
      EXPECT_EQ(items_of<LTChar>(rec.finish().iter()).size(), invisible ? 0u : c.chars);
    }
  }
}

TEST(RenderText, WordSpacingOnlyForSingleByteCode32) {
  model::PDFGraphicState gs;
  {
    // Simple font: the space advances 2.5 plus the word spacing 5.
    PageRecorder rec;
    auto ts = state(simple_font(), 10);
    ts.wordspace = 5;
    auto s = seq({b("A A")});
    rec.dev.render_string(ts, s, gs.ncs, gs);
    // 5 for "A", 2.5 for the space, 5 word spacing, 5 for the last "A".
    EXPECT_DOUBLE_EQ(ts.linematrix[0], 5 + 2.5 + 5 + 5);
    const auto chars = items_of<LTChar>(rec.finish().iter());
    ASSERT_EQ(chars.size(), 3u);
    EXPECT_EQ(chars[1]->text, " ");
    // The third glyph starts after 5 + 2.5 + 5 = 12.5, so the word spacing lands before it.
    EXPECT_DOUBLE_EQ(chars[2]->x0(), 12.5);
  }
  {
    // A two-byte font: code 0x0020 is just a glyph, no word spacing.
    PageRecorder rec;
    auto ts = state(identity_font(false), 10);
    ts.wordspace = 5;
    auto s = seq({b(std::string("\0\x20\0\x20", 4))});
    rec.dev.render_string(ts, s, gs.ncs, gs);
    // Two glyphs of 0.6 * 10 = 6 each; the code 0x20 inside a two-byte code adds no word spacing.
    EXPECT_DOUBLE_EQ(ts.linematrix[0], 12);
    const auto chars = items_of<LTChar>(rec.finish().iter());
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0]->text, "(cid:32)");
    // Unmapped two-byte codes print as "(cid:N)" with the code in decimal.
    EXPECT_DOUBLE_EQ(chars[1]->x0(), 6);
  }
  {
    // No font: bytes are single-byte codes, so the spacing applies.
    PageRecorder rec;
    auto ts = state(nullptr, 10);
    ts.wordspace = 5;
    auto s = seq({b("  ")});
    rec.dev.render_string(ts, s, gs.ncs, gs);
    // A glyph with no font advances 0.6 * size = 6; each space adds 5 more.
    EXPECT_DOUBLE_EQ(ts.linematrix[0], 2 * (6 + 5));
  }
}

TEST(RenderText, VerticalFont) {
  PageRecorder rec;
  auto ts = state(identity_font(true), 10);
  ts.charspace = 1;
  model::PDFGraphicState gs;
  auto s = seq({b(std::string("\0A", 2)), n(100), b(std::string("\0A", 2))});
  rec.dev.render_string(ts, s, gs.ncs, gs);
  // adv -10 per glyph, the number moves down by 1, the spacing up by 1.
  EXPECT_EQ(ts.linematrix[0], 0);
  EXPECT_DOUBLE_EQ(ts.linematrix[1], -10 - 1 + 1 - 10);
  const auto chars = items_of<LTChar>(rec.finish().iter());
  ASSERT_EQ(chars.size(), 2u);
  // The box is 10 wide, centred on x = 0. The second box is the first moved down by exactly 10,
  // because the +1 from the number and the -1 from the spacing cancel.
  expect_rect_near(chars[0]->bbox(), {-5, -8.8, 5, 1.2});
  expect_rect_near(chars[1]->bbox(), {-5, -18.8, 5, -8.8});
  EXPECT_DOUBLE_EQ(chars[0]->size, 10);  // the width
  EXPECT_DOUBLE_EQ(chars[0]->adv, -10);
  EXPECT_EQ(chars[0]->text, "(cid:65)");
  EXPECT_EQ(chars[0]->fontname, "CIDTest");
}

TEST(RenderText, HorizontalBoxUsesDescentAndRise) {
  PageRecorder rec;
  auto ts = state(simple_font(-0.2), 10);
  ts.rise = 3;
  model::PDFGraphicState gs;
  auto s = seq({b("A")});
  rec.dev.render_string(ts, s, gs.ncs, gs);
  const auto chars = items_of<LTChar>(rec.finish().iter());
  ASSERT_EQ(chars.size(), 1u);
  // The font argument -0.2 times size 10 puts the box bottom 2 below the rise of 3, so the box is
  // 1..11; the height stays 10.
  expect_rect_near(chars[0]->bbox(), {0, 1, 5, 11});
}

TEST(RenderText, WithoutFont) {
  PageRecorder rec;
  auto ts = state(nullptr, 10);
  ts.scaling = 50;
  ts.rise = 1;
  ts.fontname = "F9";
  model::PDFGraphicState gs;
  auto s = seq({b("A\n")});
  rec.dev.render_string(ts, s, gs.ncs, gs);
  // Two fallback glyphs ('A' and the newline byte) advance 3 each.
  EXPECT_DOUBLE_EQ(ts.linematrix[0], 6);
  // With no name set, the next character reports "unknown" as its font name.
  ts.fontname.reset();
  auto s2 = seq({b("B")});
  rec.dev.render_string(ts, s2, gs.ncs, gs);
  const auto chars = items_of<LTChar>(rec.finish().iter());
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0]->text, "A");
  EXPECT_EQ(chars[1]->text, "(cid:10)");
  EXPECT_EQ(chars[0]->fontname, "F9");
  EXPECT_EQ(chars[2]->fontname, "unknown");
  // adv = 10 * 0.5 * 0.6; box from rise - 2.5 to rise + 7.5
  EXPECT_DOUBLE_EQ(chars[0]->adv, 3);
  expect_rect_near(chars[0]->bbox(), {0, -1.5, 3, 8.5});
  expect_rect_near(chars[1]->bbox(), {3, -1.5, 6, 8.5});
  EXPECT_DOUBLE_EQ(chars[0]->size, 10);
  EXPECT_TRUE(chars[0]->upright);
}

TEST(RenderText, UnmappedCodeAndStyle) {
  PageRecorder rec;
  auto ts = state(simple_font(), 10);
  model::PDFGraphicState gs;
  gs.ncolor = model::Color(model::Color::Rgb{1, 0, 0});
  gs.ncs = model::PDFColorSpace("DeviceRGB", 3);
  gs.scolor = model::Color(model::Color::Gray{0.5});
  parser::PSLiteral span("Span");
  parser::PSLiteral p("P");
  interp::PropertyList props;
  props.emplace("MCID", interp::PDFStackValue(std::int64_t{3}));
  // P carries MCID 3; the Span opened inside it has no properties, yet its characters still report
  // MCID 3 under the tag "Span".
  rec.dev.begin_tag(p, &props);
  rec.dev.begin_tag(span, nullptr);
  auto s = seq({b("\x07")});
  rec.dev.render_string(ts, s, gs.ncs, gs);
  rec.dev.end_tag();
  // With Span closed, the character falls back to the enclosing P and keeps MCID 3.
  rec.dev.render_string(ts, s, gs.ncs, gs);
  rec.dev.end_tag();
  rec.dev.end_tag();  // surplus, ignored
  rec.dev.render_string(ts, s, gs.ncs, gs);
  const auto chars = items_of<LTChar>(rec.finish().iter());
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0]->text, "(cid:7)");
  EXPECT_DOUBLE_EQ(chars[0]->adv, 10);  // the default width (MissingWidth)
  EXPECT_EQ(chars[0]->mcid, 3);
  EXPECT_EQ(chars[0]->tag, "Span");
  EXPECT_EQ(chars[1]->mcid, 3);
  EXPECT_EQ(chars[1]->tag, "P");
  EXPECT_EQ(chars[2]->mcid, std::nullopt);
  EXPECT_EQ(chars[2]->tag, std::nullopt);
  // `gs.scs` is not set here, yet the stroking space reports DeviceGray next to the gray stroking
  // colour.
  EXPECT_EQ(chars[0]->ncs, "DeviceRGB");
  EXPECT_EQ(chars[0]->scs, "DeviceGray");
  EXPECT_EQ(chars[0]->non_stroking_color, (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(chars[0]->stroking_color, (std::vector<double>{0.5}));
}

TEST(RenderText, NoContainerStillAdvancesAndFiguresReceiveCharacters) {
  arena::PageArena arena;
  PDFPageAggregator dev(std::nullopt, 1, arena);
  auto ts = state(simple_font(), 10);
  model::PDFGraphicState gs;
  auto s = seq({b("A")});
  // No page is open, so no character is kept, yet the position still moves by 5 and nothing is put
  // in the arena.
  dev.render_string(ts, s, gs.ncs, gs);  // before the page began
  EXPECT_DOUBLE_EQ(ts.linematrix[0], 5);
  EXPECT_EQ(arena.string_count(), 0u);

  dev.begin_page(0, {0, 0, 100, 100}, utils::MATRIX_IDENTITY);
  dev.begin_figure("Fm1", {0, 0, 50, 50}, utils::MATRIX_IDENTITY);
  // Inside a figure, the character goes into the figure rather than straight onto the page, so the
  // page holds one item: the figure.
  dev.render_string(ts, s, gs.ncs, gs);
  dev.end_figure("Fm1");
  dev.end_page(0);
  const LTPage& page = dev.get_result();
  ASSERT_EQ(page.iter().size(), 1u);
  const auto& fig = std::get<Owned<LTFigure>>(page.iter()[0]);
  ASSERT_EQ(fig->iter().size(), 1u);
  EXPECT_DOUBLE_EQ(std::get<LTChar>(fig->iter()[0]).x0(), 5);
}

// Codes repeat across calls whose size differs, and codes that share a slot
// of the per-call glyph values alternate within one call.
TEST(RenderText, RepeatedCodesKeepTheirOwnValues) {
  PageRecorder rec;
  model::PDFGraphicState gs;
  auto ts = state(simple_font(), 10);
  auto s = seq({b("AA")});
  rec.dev.render_string(ts, s, gs.ncs, gs);
  // Same codes at size 20 on a new line: the boxes must be 10 wide and 20 tall, not reuse the
  // size-10 values.
  ts.fontsize = 20;
  ts.linematrix = {0, 100};
  rec.dev.render_string(ts, s, gs.ncs, gs);

  auto cid = state(identity_font(false), 10);
  cid.linematrix = {0, 200};
  // 0x0041 and 0x0141 fall on the same slot; their texts differ.
  auto s2 = seq({b(std::string("\x00\x41\x01\x41\x00\x41", 6))});
  rec.dev.render_string(cid, s2, gs.ncs, gs);

  const auto chars = items_of<LTChar>(rec.finish().iter());
  ASSERT_EQ(chars.size(), 7u);
  expect_rect_near(chars[1]->bbox(), {5, 0, 10, 10});
  expect_rect_near(chars[2]->bbox(), {0, 100, 10, 120});
  expect_rect_near(chars[3]->bbox(), {10, 100, 20, 120});
  EXPECT_EQ(chars[4]->text, "(cid:65)");
  EXPECT_EQ(chars[5]->text, "(cid:321)");
  EXPECT_EQ(chars[6]->text, "(cid:65)");
  // The third two-byte glyph starts at 2 * 6 = 12, so the code 0x0141 in between also advanced 6.
  expect_rect_near(chars[6]->bbox(), {12, 200, 18, 210});
}

TEST(RenderText, DirectCalls) {
  arena::PageArena arena;
  PDFLayoutAnalyzer a(std::nullopt, 1, nullptr, arena);
  a.begin_page({0, 0, 100, 100}, utils::MATRIX_IDENTITY);
  model::PDFGraphicState gs;
  auto f = simple_font();
  // The returned 5 is the advance in text space; the matrix doubles and moves by 1, so the box
  // becomes 1..11 by 1..21.
  EXPECT_DOUBLE_EQ(a.render_char({2, 0, 0, 2, 1, 1}, *f, 10, 1, 0, 65, gs), 5);
  FallbackCharRender r{{1, 0, 0, 1, 0, 0}, 10, 1, 0, 200, std::nullopt};
  // The fallback character returns 0.6 * 10 = 6 and prints its code as "(cid:200)".
  EXPECT_DOUBLE_EQ(render_char_without_font(a, gs, r), 6);
  auto page = a.end_page();
  ASSERT_TRUE(page);
  const auto chars = items_of<LTChar>(page->iter());
  ASSERT_EQ(chars.size(), 2u);
  expect_rect_near(chars[0]->bbox(), {1, 1, 11, 21});
  EXPECT_EQ(chars[1]->text, "(cid:200)");
  EXPECT_EQ(chars[1]->fontname, "unknown");
}

}  // namespace
}  // namespace vantrel::layout

namespace vantrel::layout {
namespace {

using namespace testing;

// Many sections left open, then many glyphs: each glyph finds its section's
// id without walking the open sections (linear in what is drawn).
TEST(RenderText, ManyOpenSectionsAndGlyphs) {
  constexpr int kSections = 200000;
  PageRecorder rec;
  interp::PropertyList props;
  props.emplace("MCID", interp::PDFStackValue(std::int64_t{42}));
  // Only the outermost section carries an MCID; all 200000 inner Spans must inherit 42.
  rec.dev.begin_tag(parser::PSLiteral("Outer"), &props);
  const parser::PSLiteral span("Span");
  for (int i = 0; i < kSections; ++i) rec.dev.begin_tag(span, nullptr);
  auto ts = model::PDFTextState();
  ts.font = simple_font();
  ts.fontsize = 1;
  model::PDFGraphicState gs;
  // One string of 200000 'A' bytes, so every glyph is drawn while all the sections are open.
  std::vector<interp::PDFTextSeqItem> seq{interp::PDFTextSeqItem::bytes(std::string(kSections, 'A'))};
  rec.dev.render_string(ts, seq, gs.ncs, gs);
  const auto chars = items_of<LTChar>(rec.finish().iter());
  ASSERT_EQ(chars.size(), std::size_t{kSections});
  EXPECT_EQ(chars.back()->mcid, 42);
  EXPECT_EQ(chars.back()->tag, "Span");
  // At size 1 with no spacing each glyph advances 0.5, so the last glyph starts at 0.5 * (n - 1).
  EXPECT_DOUBLE_EQ(chars.back()->x0(), 0.5 * (kSections - 1));
}

}  // namespace
}  // namespace vantrel::layout
