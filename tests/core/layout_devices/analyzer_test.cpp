// The device core's pages, figures, images and marked content, and the
// three devices' results.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "device_test_util.h"
#include "image/image_writer.h"
#include "parser/ps_token.h"

namespace vantrel::layout {
namespace {

using interp::PathSegment;
using namespace testing;

// Each case ends an empty page and checks its box, id, rotation and emptiness. The box is the
// mediabox carried through the CTM without its offset: with the identity CTM (100 100 300 400)
// becomes (0 0 200 300), and the quarter-turn CTM (0 -1 1 0 0 612) sends (612, 792) to (792, 0),
// so 612 by 792 becomes 792 by 612.
TEST(Analyzer, PageBoxes) {
  struct Case {
    Rect mediabox;
    Matrix ctm;
    Rect want;
  };
  const Case cases[] = {
      {{0, 0, 612, 792}, {0, -1, 1, 0, 0, 612}, {0, 0, 792, 612}},
      {{100, 100, 300, 400}, utils::MATRIX_IDENTITY, {0, 0, 200, 300}},
      {{0, 0, 612, 792}, {2, 0, 0, 2, 0, 0}, {0, 0, 1224, 1584}},
  };
  for (const Case& c : cases) {
    arena::PageArena arena;
    // The second constructor argument is the id the finished page reports, 7 here, not the 3 given
    // to begin_page.
    PDFPageAggregator dev(std::nullopt, 7, arena);
    dev.begin_page(3, c.mediabox, c.ctm);
    dev.end_page(3);
    EXPECT_EQ(dev.get_result().bbox(), c.want);
    EXPECT_EQ(dev.get_result().pageid, 7);
    EXPECT_EQ(dev.get_result().rotate, 0.0);
    EXPECT_TRUE(dev.get_result().iter().empty());
  }
}

TEST(Analyzer, FigureBoxesReadWidthAndHeight) {
  struct Case {
    Rect bbox;
    Rect want;
  };
  // A form's BBox [0 0 100 50] and [10 10 100 50] at CTM (1 0 0 1 10 20):
  // the third and fourth numbers are added to the first two.
  const Case cases[] = {{{0, 0, 100, 50}, {10, 20, 110, 70}}, {{10, 10, 100, 50}, {20, 30, 120, 80}}};
  // With the CTM translating by (10, 20), [0 0 100 50] gives x0 = 0 + 10, y0 = 0 + 20, x1 = 0 +
  // 100 + 10 and y1 = 0 + 50 + 20, that is (10 20 110 70).
  for (const Case& c : cases) {
    arena::PageArena arena;
    PDFPageAggregator dev(std::nullopt, 1, arena);
    dev.begin_page(0, {0, 0, 612, 792}, utils::MATRIX_IDENTITY);
    // The figure is placed with the CTM current when begin_figure runs, so the CTM must be set
    // first.
    dev.set_ctm({1, 0, 0, 1, 10, 20});
    dev.begin_figure("Fm0", c.bbox, utils::MATRIX_IDENTITY);
    // While the figure is open it is the analyzer's current item; after end_page it is found among
    // the page's own items.
    ASSERT_TRUE(dev.analyzer().cur_item());
    EXPECT_EQ(dev.analyzer().cur_item()->bbox, c.want);
    EXPECT_TRUE(dev.analyzer().in_figure());
    dev.end_figure("Fm0");
    EXPECT_FALSE(dev.analyzer().in_figure());
    dev.end_page(0);
    const auto figs = items_of<Owned<LTFigure>>(dev.get_result().iter());
    ASSERT_EQ(figs.size(), 1u);
    EXPECT_EQ((*figs[0])->bbox(), c.want);
    EXPECT_EQ((*figs[0])->name, "Fm0");
  }
}

// Builds a stream with the given dictionary and empty data, which is enough for the image
// attributes these tests read.
model::PDFStream image_stream(model::Dict attrs) { return model::PDFStream(std::move(attrs), std::string()); }

TEST(Analyzer, ImageInsideFigure) {
  arena::PageArena arena;
  PDFPageAggregator dev(std::nullopt, 1, arena);
  dev.begin_page(0, {0, 0, 612, 792}, utils::MATRIX_IDENTITY);
  // The CTM maps the unit square to (50 60 250 160); the figure's BBox (0 0 1 1) with an identity
  // form matrix lands there, and so does the image drawn inside it.
  const Matrix ctm{200, 0, 0, 100, 50, 60};
  dev.set_ctm(ctm);
  // An image outside any figure is not recorded.
  dev.render_image("Im0", image_stream(Dict{}));
  dev.begin_figure("Im1", {0, 0, 1, 1}, utils::MATRIX_IDENTITY);
  // Only the names of an Indexed colour space reach colorspace: the base DeviceRGB follows
  // Indexed, while the high value and the lookup string leave no entry.
  Array cs{name("Indexed"), name("DeviceRGB"), PDFObject(255), PDFObject::string("\x01\x02")};
  // Width is a real and the height sits under the short key H; with ImageMask set and no
  // BitsPerComponent, 1 bit per component is expected.
  dev.render_image("Im1", image_stream(dict(kv("Width", 640.0), kv("H", std::int64_t{0x100000010}),
                                              kv("ImageMask", true), kv("ColorSpace", cs))));
  dev.end_figure("Im1");
  dev.end_page(0);
  const LTPage& page = dev.get_result();
  ASSERT_EQ(page.iter().size(), 1u);
  // The page holds only the figure, so the image drawn before it left nothing behind.
  const LTFigure& fig = *std::get<Owned<LTFigure>>(page.iter()[0]);
  EXPECT_EQ(fig.bbox(), (Rect{50, 60, 250, 160}));
  EXPECT_EQ(fig.matrix, ctm);
  ASSERT_EQ(fig.iter().size(), 1u);
  const LTImage& img = std::get<LTImage>(fig.iter()[0]);
  EXPECT_EQ(img.name, "Im1");
  EXPECT_EQ(img.bbox(), (Rect{50, 60, 250, 160}));
  EXPECT_EQ(img.srcsize.first, std::nullopt);  // a real is not an integer
  EXPECT_EQ(img.srcsize.second, 16);           // truncated to 32 bits
  EXPECT_TRUE(img.imagemask);
  EXPECT_EQ(img.bits, 1);
  EXPECT_EQ(img.colorspace, (std::vector<std::string>{"Indexed", "DeviceRGB"}));
}

TEST(Analyzer, ImagesWrittenOnlyInsideFigures) {
  // The directory is named by process id so concurrent runs do not share it, and it is removed
  // first so files from an earlier run cannot satisfy the is_empty check below.
  const auto dir = std::filesystem::temp_directory_path() / ("vantrel_devices_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  auto writer = std::make_shared<image::ImageWriter>(dir.string());
  arena::PageArena arena;
  auto dev = PDFPageAggregator::new_with_imagewriter(std::nullopt, 1, writer, arena);
  dev.begin_page(0, {0, 0, 10, 10}, utils::MATRIX_IDENTITY);
  const auto gray = dict(kv("Width", 2), kv("Height", 1), kv("BitsPerComponent", 8),
                         kv("ColorSpace", name("DeviceGray")));
  dev.render_image("Outside", model::PDFStream(gray, std::string("\x10\x20", 2)));
  // Drawn outside any figure, the image never reaches the writer, whose counter stays at 0.
  EXPECT_EQ(writer->seq(), 0u);
  dev.begin_figure("Im", {0, 0, 1, 1}, utils::MATRIX_IDENTITY);
  dev.render_image("Im", model::PDFStream(gray, std::string("\x10\x20", 2)));
  // A stream the writer cannot take is still recorded.
  dev.render_image("Bad", model::PDFStream(dict(kv("Filter", name("FlateDecode"))), std::string("junk")));
  dev.end_figure("Im");
  dev.end_page(0);
  // At least 1: the gray image inside the figure is written, and the check does not depend on what
  // the writer does with the bad stream.
  EXPECT_GE(writer->seq(), 1u);
  EXPECT_FALSE(std::filesystem::is_empty(dir));
  const LTFigure& fig = *std::get<Owned<LTFigure>>(dev.get_result().iter()[0]);
  // Both images drawn inside the figure are recorded, the bad one included.
  EXPECT_EQ(fig.iter().size(), 2u);
  std::filesystem::remove_all(dir);
}

TEST(Analyzer, NestedFiguresAndPageCounter) {
  arena::PageArena arena;
  PDFPageAggregator dev(std::nullopt, 4, arena);
  // One aggregator serves both pages: each ended page takes the next id, 4 and then 5, whatever
  // number begin_page is given.
  for (int p = 0; p < 2; ++p) {
    dev.begin_page(0, {0, 0, 100, 100}, utils::MATRIX_IDENTITY);
    dev.begin_figure("Outer", {0, 0, 50, 50}, utils::MATRIX_IDENTITY);
    // The CTM changes between the two figures, so only the inner one is moved: its BBox (0 0 10
    // 10) scaled by its form matrix and shifted by (5, 5) gives (5 5 25 25), and its matrix
    // becomes the form matrix followed by the CTM, (2 0 0 2 5 5).
    dev.set_ctm({1, 0, 0, 1, 5, 5});
    dev.begin_figure("Inner", {0, 0, 10, 10}, {2, 0, 0, 2, 0, 0});
    dev.end_figure("Inner");
    dev.end_figure("Outer");
    dev.end_page(0);
    EXPECT_EQ(dev.get_result().pageid, 4 + p);
  }
  const LTFigure& outer = *std::get<Owned<LTFigure>>(dev.get_result().iter()[0]);
  const LTFigure& inner = *std::get<Owned<LTFigure>>(outer.iter()[0]);
  EXPECT_EQ(inner.name, "Inner");
  EXPECT_EQ(inner.bbox(), (Rect{5, 5, 25, 25}));
  EXPECT_EQ(inner.matrix, (Matrix{2, 0, 0, 2, 5, 5}));
}

TEST(Analyzer, FiguresNestedDeeplyAreRecordedAndMaterialised) {
  arena::PageArena arena;
  PDFPageAggregator dev(std::nullopt, 1, arena);
  dev.begin_page(0, {0, 0, 100, 100}, utils::MATRIX_IDENTITY);
  constexpr int depth = 100000;
  for (int i = 0; i < depth; ++i) dev.begin_figure("F", {0, 0, 1, 1}, utils::MATRIX_IDENTITY);
  for (int i = 0; i < depth; ++i) dev.end_figure("F");
  dev.end_page(0);
  int seen = 0;
  // Descends in a loop rather than by recursion, following the first item of each container until
  // one is empty; each step passes one figure.
  const LTLayoutContainer* c = &dev.get_result().container;
  while (!c->items.empty()) {
    c = &std::get<Owned<LTFigure>>(c->items[0])->container;
    ++seen;
  }
  EXPECT_EQ(seen, depth);
}

TEST(Analyzer, Failures) {
  arena::PageArena arena;
  PDFPageAggregator dev(std::nullopt, 1, arena);
  // Before any page has ended there is no result: the inner handler checks the message and
  // rethrows so EXPECT_THROW still sees the exception's type.
  EXPECT_THROW(
      {
        try {
          (void)dev.get_result();
        } catch (const std::logic_error& e) {
          EXPECT_STREQ(e.what(), "No result available");
          throw;
        }
      },
      std::logic_error);
  // No page open: nothing ends, the counter stays.
  dev.end_page(0);
  EXPECT_FALSE(dev.has_result());
  // The page counter keeps its constructor value of 1 because no page ended.
  EXPECT_EQ(dev.analyzer().pageno(), 1);

  dev.begin_page(0, {0, 0, 10, 10}, utils::MATRIX_IDENTITY);
  dev.begin_figure("F", {0, 0, 1, 1}, utils::MATRIX_IDENTITY);
  try {
    // Ending a page while a figure is still open throws instead of closing the figure.
    dev.end_page(0);
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "stack not empty");
  }
}

TEST(Analyzer, StrayEndFigureClosesTheOpenContainer) {
  arena::PageArena arena;
  PDFLayoutAnalyzer a(std::nullopt, 1, nullptr, arena);
  a.end_figure("x");  // nothing open: nothing happens
  a.begin_page({0, 0, 10, 10}, utils::MATRIX_IDENTITY);
  // With only the page container open, a stray end_figure closes that container: afterwards
  // nothing is current and end_page_arena has no page to return.
  a.end_figure("x");
  EXPECT_FALSE(a.cur_item());
  EXPECT_FALSE(a.end_page_arena());
}

TEST(Analyzer, MarkedContent) {
  arena::PageArena arena;
  PDFLayoutAnalyzer a(std::nullopt, 1, nullptr, arena);
  a.begin_page({0, 0, 10, 10}, utils::MATRIX_IDENTITY);
  interp::PropertyList five;
  five.emplace("MCID", interp::PDFStackValue(std::int64_t{5}));
  interp::PropertyList real;
  real.emplace("MCID", interp::PDFStackValue(5.0));
  interp::PropertyList wide;
  wide.emplace("MCID", interp::PDFStackValue(std::int64_t{0x100000007}));
  // Outer gives MCID 5. Inner has no properties, so it reports the MCID of the section around it,
  // while the tag key follows the innermost tag.
  a.begin_tag(parser::PSLiteral("Outer"), &five);
  a.begin_tag(parser::PSLiteral("Inner"), nullptr);
  EXPECT_EQ(a.current_mcid(), 5);
  EXPECT_EQ(arena.resolve(*a.current_tag_key()), "Inner");
  a.end_tag();
  EXPECT_EQ(arena.resolve(*a.current_tag_key()), "Outer");
  a.begin_tag(parser::PSLiteral("Real"), &real);
  EXPECT_EQ(a.current_mcid(), 5);  // a real gives no mcid of its own
  // 0x100000007 keeps only its low 32 bits, 0x00000007, so the MCID is 7.
  a.begin_tag(parser::PSLiteral("Wide"), &wide);
  EXPECT_EQ(a.current_mcid(), 7);
  a.end_tag();
  a.end_tag();
  a.end_tag();
  a.end_tag();  // surplus
  // Ending a section when none is open is ignored; with the stack empty, both the mcid and the tag
  // key are unset.
  EXPECT_EQ(a.current_mcid(), std::nullopt);
  EXPECT_EQ(a.current_tag_key(), std::nullopt);
  // A new page forgets open sections.
  a.begin_tag(parser::PSLiteral("Open"), &five);
  a.begin_page({0, 0, 10, 10}, utils::MATRIX_IDENTITY);
  EXPECT_TRUE(a.marked_content_stack().empty());
}

TEST(Collector, KeepsArenaPageWithoutMarkedContent) {
  arena::PageArena arena;
  // A table collector with page id 2; before any page has ended it has nothing to hand over.
  PDFTableCollector dev(std::nullopt, 2, arena);
  EXPECT_FALSE(dev.take_result());
  dev.begin_page(0, {0, 0, 100, 50}, utils::MATRIX_IDENTITY);
  interp::PropertyList props;
  props.emplace("MCID", interp::PDFStackValue(std::int64_t{1}));
  dev.begin_tag(parser::PSLiteral("P"), &props);  // ignored by the collector
  model::PDFGraphicState gs;
  model::PDFTextState ts;
  ts.font = simple_font();
  ts.fontsize = 10;
  std::vector<interp::PDFTextSeqItem> seq{interp::PDFTextSeqItem::bytes("A")};
  // One character, then a two-point stroked path that becomes a line.
  dev.render_string(ts, seq, gs.ncs, gs);
  dev.paint_path(gs, true, false, false, std::vector<PathSegment>{PathSegment::MoveTo{0, 0}, PathSegment::LineTo{1, 0}});
  dev.end_page(0);
  auto page = dev.take_result();
  ASSERT_TRUE(page);
  // The page can be taken only once; a second call finds nothing.
  EXPECT_FALSE(dev.take_result());
  EXPECT_EQ(page->pageid, 2);
  EXPECT_EQ(page->bbox, (Rect{0, 0, 100, 50}));
  ASSERT_EQ(page->items.size(), 2u);
  // Items keep content order: the character first, then the line.
  const auto& ch = std::get<arena::ArenaChar>(page->items[0]);
  EXPECT_EQ(arena.resolve(ch.text), "A");
  EXPECT_EQ(arena.resolve(ch.fontname), "TestFont");
  // Although a section with MCID 1 was open, neither the character nor the line carries an MCID or
  // a tag.
  EXPECT_EQ(ch.mcid, std::nullopt);
  EXPECT_EQ(ch.tag, std::nullopt);
  // A default graphic state gives DeviceGray with a one-component colour.
  EXPECT_EQ(arena.resolve(*ch.ncs_name), "DeviceGray");
  EXPECT_EQ(arena.color(ch.ncolor).size(), 1u);
  EXPECT_EQ(std::get<arena::ArenaLine>(page->items[1]).mcid, std::nullopt);
}

// Without glyph styles (tables) a character keeps what tables read, and
// its font name, colours and colour spaces stay unset.
TEST(Collector, CharactersWithoutGlyphStyles) {
  // Renders the same string with glyph styles on and off. Each run has its own arena, so string
  // ids are compared only after resolving them in that arena.
  auto collect = [](bool styles, arena::PageArena& arena) {
    PDFTableCollector dev(std::nullopt, 1, arena);
    dev.analyzer().set_keep_glyph_styles(styles);
    dev.begin_page(0, {0, 0, 100, 50}, utils::MATRIX_IDENTITY);
    model::PDFGraphicState gs;
    // A red RGB fill, so the styled run interns a three-component colour.
    gs.ncolor = model::Color(model::Color::Rgb{1, 0, 0});
    model::PDFTextState ts;
    ts.font = simple_font();
    ts.fontsize = 10;
    ts.matrix = {1, 0, 0, 1, 10, 20};
    std::vector<interp::PDFTextSeqItem> seq{interp::PDFTextSeqItem::bytes("AB")};
    dev.render_string(ts, seq, gs.ncs, gs);
    dev.end_page(0);
    return *dev.take_result();
  };
  arena::PageArena with_arena, without_arena;
  const arena::ArenaPage with = collect(true, with_arena);
  const arena::ArenaPage without = collect(false, without_arena);
  ASSERT_EQ(with.items.size(), 2u);
  ASSERT_EQ(without.items.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& a = std::get<arena::ArenaChar>(with.items[i]);
    const auto& b = std::get<arena::ArenaChar>(without.items[i]);
    EXPECT_EQ(with_arena.resolve(a.text), without_arena.resolve(b.text));
    EXPECT_EQ(a.bbox, b.bbox);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.upright, b.upright);
    EXPECT_EQ(a.adv, b.adv);
    EXPECT_EQ(a.matrix, b.matrix);
    EXPECT_EQ(with_arena.resolve(a.fontname), "TestFont");
    // The unstyled run leaves both ids at their default-constructed values.
    EXPECT_EQ(b.fontname, arena::StringId{});
    EXPECT_EQ(with_arena.color(a.ncolor).size(), 3u);
    EXPECT_EQ(b.ncolor, arena::ColorId{});
  }
}

TEST(EdgeProbe, LineOrCurveSegments) {
  using S = PathSegment;
  struct Case {
    std::vector<std::vector<PathSegment>> paths;
    bool want;
  };
  // Edges are found once any path has a line or curve segment, even a curve with no move before
  // it; paths made only of moves and closes, empty paths, and no paths at all find none.
  const Case cases[] = {
      {{}, false},
      {{{S::MoveTo{0, 0}, S::ClosePath{}}, {}, {S::MoveTo{1, 1}}}, false},
      {{{S::MoveTo{0, 0}}, {S::MoveTo{0, 0}, S::LineTo{1, 1}}}, true},
      {{{S::CurveTo{0, 0, 1, 1, 2, 2}}}, true},
  };
  // The table collector decides the same: table extraction trusts it to
  // skip the pages the probe would skip.
  for (const Case& c : cases) {
    PDFEdgeProbe probe;
    arena::PageArena arena;
    PDFTableCollector collector(std::nullopt, 1, arena);
    collector.begin_page(0, {0, 0, 100, 100}, utils::MATRIX_IDENTITY);
    model::PDFGraphicState gs;
    for (const auto& p : c.paths) {
      probe.paint_path(gs, false, false, false, p);
      collector.paint_path(gs, true, false, false, p);
    }
    EXPECT_EQ(probe.has_edges, c.want);
    EXPECT_EQ(collector.painted_edge(), c.want);
  }
  PDFEdgeProbe probe;
  // The probe has no CTM until set_ctm stores one.
  EXPECT_FALSE(probe.ctm);
  probe.set_ctm({1, 0, 0, 1, 2, 3});
  EXPECT_EQ(probe.ctm, (Matrix{1, 0, 0, 1, 2, 3}));
}

}  // namespace
}  // namespace vantrel::layout

namespace vantrel::layout {
namespace {

using namespace testing;

// With layout parameters the page that ends is analysed (its characters go
// into text boxes); a figure's characters stay as they are; without
// parameters the page keeps its items in content order.
TEST(Aggregator, AnalysesPagesOnlyWithLayoutParameters) {
  // Runs once without and once with layout parameters, drawing the same content both times.
  for (const bool with_params : {false, true}) {
    SCOPED_TRACE(with_params);
    arena::PageArena arena;
    std::optional<LAParams> params;
    if (with_params) params = LAParams{};
    PDFPageAggregator dev(params, 1, arena);
    dev.begin_page(0, {0, 0, 200, 100}, utils::MATRIX_IDENTITY);
    model::PDFGraphicState gs;
    model::PDFTextState ts;
    ts.font = simple_font();
    ts.fontsize = 10;
    ts.matrix = {1, 0, 0, 1, 10, 50};
    // "AA A" gives four characters, the space included, once on the page and once in the figure.
    std::vector<interp::PDFTextSeqItem> seq{interp::PDFTextSeqItem::bytes("AA A")};
    dev.render_string(ts, seq, gs.ncs, gs);
    dev.begin_figure("Fm", {0, 0, 50, 50}, utils::MATRIX_IDENTITY);
    ts.linematrix = {0, 0};
    dev.render_string(ts, seq, gs.ncs, gs);
    dev.end_figure("Fm");
    dev.end_page(0);
    const LTPage& page = dev.get_result();
    const auto figs = items_of<Owned<LTFigure>>(page.iter());
    ASSERT_EQ(figs.size(), 1u);
    // In both runs the figure's four characters stay loose LTChar items.
    EXPECT_EQ(items_of<LTChar>((*figs[0])->iter()).size(), 4u);
    if (with_params) {
      // With parameters, the page's four characters are gathered into one text box, none stay
      // loose, and the page gets groups.
      const auto boxes = items_of<TextBoxType>(page.iter());
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(items_of<LTChar>(page.iter()).size(), 0u);
      EXPECT_TRUE(page.groups().has_value());
    } else {
      EXPECT_EQ(items_of<LTChar>(page.iter()).size(), 4u);
      EXPECT_FALSE(page.groups().has_value());
    }
  }
}

}  // namespace
}  // namespace vantrel::layout
