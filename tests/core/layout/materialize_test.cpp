/*
 * Tests that materialize turns an arena-built page into an owned LTPage tree, both from a const
 * reference and from an rvalue, and that materialize_item does the same for a single item. The
 * arena items hold interned string ids and colour ids from a PageArena context, and
 * materialisation resolves them into shared strings and colours. The first test builds one item of
 * each kind and checks every field read back. It also checks that repeated names and colours come
 * out as one shared copy across nested figures and paths. Other tests cover an empty page and
 * figures nested 100,000 deep.
 */
#include "layout/materialize.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace vantrel;
using namespace vantrel::layout;
using arena::ArenaChar;
using arena::ArenaFigure;
using arena::ArenaItem;
using arena::ArenaPage;
using arena::PageArena;

TEST(Materialize, EveryKind) {
  PageArena a;
  auto ctx = a.context();
  ArenaPage page(2, {0, 0, 612, 792}, 0, ctx.bump());

  ArenaChar ch;
  ch.bbox = {1, 2, 3, 4};
  ch.text = ctx.intern("A");
  ch.fontname = ctx.intern("Helvetica");
  ch.size = 10;
  ch.adv = 0.6;
  ch.mcid = 3;
  // Only the stroking colour space gets a name, so the materialised character has scs set and ncs
  // absent.
  ch.scs_name = ctx.intern("DeviceGray");
  // This is the first colour interned in the context, so it gets colour id 0. The line and
  // rectangle below set no colour, and their colours read back as this same shared copy.
  ch.ncolor = ctx.intern_color(std::vector<double>{1, 0, 0});
  ch.scolor = ctx.intern_color(std::vector<double>{0});
  page.add(ch);

  arena::ArenaLine line;
  line.p0 = {0, 0};
  line.p1 = {5, 5};
  line.stroke = true;
  line.dashing_style = DashingStyle{{2}, 0};
  line.tag = ctx.intern("Artifact");
  page.add(std::move(line));

  arena::ArenaRect rect;
  // The box is given with x0 > x1 and y0 > y1; the materialised rectangle reports it normalised as
  // {0, 5, 10, 20}.
  rect.bbox = {10, 20, 0, 5};
  rect.original_path = OriginalPath{{'m', {{0, 0}}}, {'h', {}}};
  page.add(std::move(rect));

  arena::ArenaCurve curve;
  // The curve's box is the min and max of its points: x spans 0..2 and y spans 1..3, giving {0, 1,
  // 2, 3}.
  curve.pts = {{1, 1}, {2, 3}, {0, 2}};
  page.add(std::move(curve));

  arena::ArenaImage img;
  img.name = ctx.intern("Im1");
  img.bbox = {0, 0, 8, 8};
  // Only the first half of the source size is known; the second stays absent through
  // materialisation.
  img.srcsize = {16, std::nullopt};
  img.bits = 8;
  img.colorspace = arena::ArenaList<arena::StringId>(ctx.bump());
  img.colorspace.push_back(ctx.intern("DeviceRGB"));
  page.add(std::move(img));

  // The matrix maps x to 2x + 10 and y to 3y + 20, so the unit box {0, 0, 1, 1} becomes {10, 20,
  // 12, 23}.
  ArenaFigure fig(ctx.intern("Fm1"), {0, 0, 1, 1}, {2, 0, 0, 3, 10, 20}, ctx.bump());
  ArenaFigure inner(ctx.intern("Fm2"), {0, 0, 1, 1}, vantrel::utils::MATRIX_IDENTITY, ctx.bump());
  // The same character is copied into the page, into Fm1 and into Fm2. Its interned ids therefore
  // appear at three depths, which the sharing checks below rely on.
  inner.items.push_back(ch);
  fig.items.push_back(ch);
  fig.items.push_back(std::move(inner));
  page.add(std::move(fig));

  // The page is converted twice. The first pass takes a const reference and must leave the page
  // intact for the second pass, which moves it.
  for (bool moved : {false, true}) {
    const LTPage p = moved ? materialize(std::move(page), ctx) : materialize(page, ctx);
    EXPECT_EQ(p.pageid, 2);
    EXPECT_EQ(p.bbox(), (Rect{0, 0, 612, 792}));
    EXPECT_FALSE(p.groups());
    // Items keep their insertion order: character, line, rectangle, curve, image, figure.
    ASSERT_EQ(p.iter().size(), 6u);

    const auto& c = std::get<LTChar>(p.iter()[0]);
    EXPECT_EQ(c.text, "A");
    EXPECT_EQ(c.fontname, "Helvetica");
    EXPECT_EQ(c.mcid, 3);
    EXPECT_FALSE(c.tag);
    EXPECT_FALSE(c.ncs);  // no name recorded: absent, but both colours present
    EXPECT_EQ(c.scs, "DeviceGray");
    EXPECT_EQ(c.non_stroking_color, (Color{1, 0, 0}));
    EXPECT_EQ(c.stroking_color, (Color{0}));

    const auto& l = std::get<LTLine>(p.iter()[1]);
    EXPECT_EQ(l.bbox(), (Rect{0, 0, 5, 5}));
    // The line was given no original path, while the rectangle below was given a two-step path.
    EXPECT_FALSE(l.curve.original_path);
    ASSERT_TRUE(l.curve.dashing_style);
    EXPECT_EQ(l.curve.tag, "Artifact");
    EXPECT_EQ(l.curve.stroking_color, (Color{1, 0, 0}));  // colour id 0

    const auto& r = std::get<LTRect>(p.iter()[2]);
    EXPECT_EQ(r.bbox(), (Rect{0, 5, 10, 20}));
    ASSERT_TRUE(r.curve.original_path);
    EXPECT_EQ(r.curve.original_path->size(), 2u);

    EXPECT_EQ(std::get<LTCurve>(p.iter()[3]).bbox(), (Rect{0, 1, 2, 3}));

    const auto& im = std::get<LTImage>(p.iter()[4]);
    EXPECT_EQ(im.name, "Im1");
    EXPECT_EQ(im.srcsize.first, 16);
    EXPECT_FALSE(im.srcsize.second);
    EXPECT_EQ(im.colorspace, (std::vector<std::string>{"DeviceRGB"}));

    // Figures are held as Owned<LTFigure>, so the alternative is dereferenced to reach its fields.
    const auto& f = *std::get<Owned<LTFigure>>(p.iter()[5]);
    EXPECT_EQ(f.name, "Fm1");
    EXPECT_EQ(f.bbox(), (Rect{10, 20, 12, 23}));
    ASSERT_EQ(f.iter().size(), 2u);
    EXPECT_EQ(std::get<LTChar>(f.iter()[0]).text, "A");
    const auto& g = *std::get<Owned<LTFigure>>(f.iter()[1]);
    EXPECT_EQ(g.name, "Fm2");
    EXPECT_EQ(g.iter().size(), 1u);

    // Every character of a page refers to one copy of each name and colour
    // it repeats, however deep its figure.
    for (const LTItem* other : {&f.iter()[0], &g.iter()[0]}) {
      const auto& oc = std::get<LTChar>(*other);
      // same_as tests that both fields refer to one stored copy, which is stronger than comparing
      // values.
      EXPECT_TRUE(oc.fontname.same_as(c.fontname));
      EXPECT_TRUE(oc.scs.same_as(c.scs));
      EXPECT_TRUE(oc.non_stroking_color.same_as(c.non_stroking_color));
      EXPECT_TRUE(oc.stroking_color.same_as(c.stroking_color));
      EXPECT_TRUE(oc.text.same_as(c.text));
    }
    // Paths refer to the same copies of the colours as the characters.
    EXPECT_TRUE(l.curve.stroking_color.same_as(c.non_stroking_color));  // both colour id 0
    EXPECT_TRUE(r.curve.non_stroking_color.same_as(l.curve.non_stroking_color));
    EXPECT_EQ(r.curve.stroking_color, (Color{1, 0, 0}));
    EXPECT_FALSE(r.curve.tag);
  }
}

TEST(Materialize, EmptyPage) {
  PageArena a;
  ArenaPage page(1, {0, 0, 10, 10}, 0, a.bump());
  // A page with no items yields an empty item list and no groups.
  const LTPage p = materialize(page, a);
  EXPECT_TRUE(p.iter().empty());
  EXPECT_FALSE(p.groups());
}

TEST(Materialize, SingleItem) {
  PageArena a;
  // The figure box is given as x, y, width, height under the identity matrix.
  ArenaFigure fig(a.intern("X"), {0, 0, 2, 2}, vantrel::utils::MATRIX_IDENTITY, a.bump());
  ArenaChar ch;
  ch.text = a.intern("t");
  // Font name and text share one interned id.
  ch.fontname = ch.text;
  // A colour with no components reads back as the empty Color{}.
  ch.ncolor = ch.scolor = a.intern_color(std::vector<double>{});
  fig.items.push_back(ch);
  // materialize_item converts one ArenaItem on its own; a figure comes back wrapped in Owned.
  const LTItem it = materialize_item(ArenaItem(std::move(fig)), a);
  const auto& f = *std::get<Owned<LTFigure>>(it);
  ASSERT_EQ(f.iter().size(), 1u);
  EXPECT_EQ(std::get<LTChar>(f.iter()[0]).non_stroking_color, Color{});
}

// 10,000 (and far more) nested figures: materialised, copied and
// destroyed without deep recursion.
TEST(Materialize, DeepFigureNesting) {
  constexpr int kDepth = 100000;
  PageArena a;
  // The two rounds reuse one arena: reset() clears it before each build, so the second round
  // checks that a reset arena still works.
  for (int round = 0; round < 2; ++round) {
    a.reset();
    auto ctx = a.context();
    ArenaPage page(1, {0, 0, 1, 1}, 0, ctx.bump());
    const arena::StringId name = ctx.intern("F");
    ArenaChar ch;
    ch.text = ctx.intern("c");
    ch.fontname = name;
    ch.ncolor = ch.scolor = ctx.intern_color(std::vector<double>{0});
    // The list pointer descends one level per step. Each level holds a character and then a
    // figure, and the next step fills that figure, so the innermost figure stays empty.
    arena::ArenaList<ArenaItem>* list = &page.items;
    for (int i = 0; i < kDepth; ++i) {
      list->push_back(ch);
      list->push_back(ArenaFigure(name, {0, 0, 1, 1}, vantrel::utils::MATRIX_IDENTITY, ctx.bump()));
      list = &std::get<ArenaFigure>(list->back()).items;
    }
    LTPage p = materialize(std::move(page), ctx);
    int depth = 0;
    const LTLayoutContainer* c = &p.container;
    // The walk stops at the empty innermost figure. Each level above it must hold exactly a
    // character followed by a figure, so depth counts the figures.
    while (!c->items.empty()) {
      ASSERT_EQ(c->items.size(), 2u);
      ASSERT_EQ(std::get<LTChar>(c->items[0]).text, "c");
      c = &std::get<Owned<LTFigure>>(c->items[1])->container;
      ++depth;
    }
    EXPECT_EQ(depth, kDepth);
  }
}

}  // namespace
