/*
 * Unit tests for the layout value types. They cover the overlap and distance queries of
 * LTComponent and the constructors and builders of characters, shapes, images, annotations,
 * figures and pages. They also check text lines and boxes with their text, text groups and box
 * collection, the shared-value and packed optional fields, the order of the LTItem variant, and
 * independent deep copies. Things built with no points or members keep the inverted rectangle
 * kInverted as their box. Trees nested 200,000 deep must copy and tear down.
 */
#include "layout/types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace vantrel::layout;

constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The box of something with no extent: lower corner at +max and upper corner at -max. Any real box
// joined with it replaces it.
const Rect kInverted{kMax, kMax, -kMax, -kMax};

TEST(LTComponent, OverlapAndDistance) {
  // Each row holds two components and the expected horizontal and vertical overlap flag, distance
  // and overlap amount of a against b.
  const struct {
    LTComponent a, b;
    bool hov;
    double hdist, hover;
    bool vov;
    double vdist, vover;
  } cases[] = {
      // Touching boxes overlap: distance and overlap both 0.
      {{0, 0, 10, 10}, {10, 0, 20, 10}, true, 0, 0, true, 0, 10},
      {{0, 0, 10, 10}, {15, 20, 20, 30}, false, 5, 0, false, 10, 0},
      {{0, 0, 10, 10}, {2, 3, 4, 5}, true, 0, 4, true, 0, 5},
      {{0, 0, 10, 10}, {-8, -7, -5, -4}, false, 5, 0, false, 4, 0},
  };
  // The overlap amount is the smaller of |a.x0 - b.x1| and |a.x1 - b.x0|, not the width of the
  // intersection. For the contained box {2, 3, 4, 5} this gives min(4, 8) = 4 horizontally and
  // min(5, 7) = 5 vertically.
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.is_hoverlap(c.b), c.hov);
    EXPECT_EQ(c.a.hdistance(c.b), c.hdist);
    EXPECT_EQ(c.a.hoverlap(c.b), c.hover);
    EXPECT_EQ(c.a.is_voverlap(c.b), c.vov);
    EXPECT_EQ(c.a.vdistance(c.b), c.vdist);
    EXPECT_EQ(c.a.voverlap(c.b), c.vover);
  }
  // A NaN extent is not empty; a NaN edge never overlaps.
  EXPECT_FALSE(LTComponent(0, 0, kNaN, 1).is_empty());
  // Zero width (x1 equal to x0) counts as empty.
  EXPECT_TRUE(LTComponent(0, 0, 0, 1).is_empty());
  EXPECT_FALSE(LTComponent(0, 0, kNaN, 1).is_hoverlap(LTComponent(0, 0, 1, 1)));
  // min ignores the NaN operand.
  EXPECT_EQ(LTComponent(kNaN, 0, 1, 1).hdistance(LTComponent(3, 0, 4, 1)), 2);
}

TEST(LTChar, Constructors) {
  // Arguments are positional: box, text, font, size, upright, advance, matrix, mcid, tag, then two
  // colours. No colour space names are passed, so ncs and scs stay absent.
  const LTChar a = LTChar::with_colors_matrix({1, 2, 3, 4}, "x", "F1", 12, false, 0.5, {2, 0, 0, 2, 5, 6}, 7,
                                              std::string("P"), Color{0.1}, Color{0.2, 0.3, 0.4});
  EXPECT_EQ(a.bbox(), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(a.get_text(), "x");
  EXPECT_EQ(a.fontname, "F1");
  EXPECT_EQ(a.size, 12);
  EXPECT_FALSE(a.upright);
  EXPECT_EQ(a.adv, 0.5);
  EXPECT_EQ(a.matrix, (Matrix{2, 0, 0, 2, 5, 6}));
  EXPECT_EQ(a.mcid, 7);
  EXPECT_EQ(a.tag, "P");
  EXPECT_FALSE(a.ncs);
  EXPECT_FALSE(a.scs);
  EXPECT_EQ(a.non_stroking_color, (Color{0.1}));
  EXPECT_EQ(a.stroking_color, (Color{0.2, 0.3, 0.4}));

  // Builder setters chain. Fields left unset read back as advance 0, the identity matrix, no mcid
  // and no stroking colour. upright defaults to true, as the third character shows, and is
  // overridden here.
  const LTChar b = LTChar::builder({0, 0, 1, 1}, "y", "F2", 9).tag("Span").ncs("DeviceRGB").upright(false).build();
  EXPECT_EQ(b.get_text(), "y");
  EXPECT_FALSE(b.upright);
  EXPECT_EQ(b.adv, 0);
  EXPECT_EQ(b.matrix, vantrel::utils::MATRIX_IDENTITY);
  EXPECT_EQ(b.tag, "Span");
  EXPECT_EQ(b.ncs, "DeviceRGB");
  EXPECT_FALSE(b.scs);
  EXPECT_FALSE(b.mcid);
  EXPECT_FALSE(b.stroking_color);
  const LTChar c = LTChar::builder({0, 0, 1, 1}, "z", "F", 1).build();
  EXPECT_TRUE(c.upright);
}

TEST(Shapes, PointsAndBoxes) {
  const LTRect r(1, {10, 20, 0, 5}, true, false, false, std::nullopt, Color{1});
  // Corners are listed from the box as given: (x0,y0), (x1,y0), (x1,y1), (x0,y1), without
  // reordering. Only bbox() is normalised.
  EXPECT_EQ(r.curve.pts, (std::vector<Point>{{10, 20}, {0, 20}, {0, 5}, {10, 5}}));
  EXPECT_EQ(r.bbox(), (Rect{0, 5, 10, 20}));
  EXPECT_FALSE(r.curve.stroking_color);

  // p0 and p1 keep the order given even though p0 is the upper end; the box is normalised to {1,
  // 2, 3, 4}.
  const LTLine l(1, {3, 4}, {1, 2}, true, false, false, Color{}, Color{});
  EXPECT_EQ(l.bbox(), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(l.p0(), (Point{3, 4}));
  EXPECT_EQ(l.p1(), (Point{1, 2}));

  // With no points the box stays kInverted, is_empty holds, and the points text is empty.
  const LTCurve empty(1, {}, false, true, true, std::nullopt, std::nullopt);
  EXPECT_EQ(empty.bbox(), kInverted);
  EXPECT_TRUE(empty.is_empty());
  EXPECT_EQ(empty.get_pts(), "");

  const LTCurve c(1, {{0, 0}, {12.3456, -1}}, true, false, false, std::nullopt, std::nullopt);
  // Each coordinate is printed with three decimals and joined by commas, so 12.3456 becomes
  // 12.346.
  EXPECT_EQ(c.get_pts(), "0.000,0.000,12.346,-1.000");
  EXPECT_FALSE(c.original_path);

  LTLine d = LTLine::new_with_dashing(2, {0, 0}, {1, 0}, true, false, false, std::nullopt, std::nullopt,
                                      std::nullopt, DashingStyle{{3, 1}, 0.5});
  EXPECT_FALSE(d.curve.original_path);
  EXPECT_EQ(d.curve.dashing_style->first, (std::vector<double>{3, 1}));
  // Sets both the mcid and the tag on the curve that the line wraps.
  d.set_marked_content(4, "Artifact");
  EXPECT_EQ(d.curve.mcid, 4);
  EXPECT_EQ(d.curve.tag, "Artifact");
}

TEST(LTImageAndAnno, Constructors) {
  // Only the first source dimension is given; the colour space list keeps its order.
  const LTImage im("Im0", {1, 2, 3, 4}, {640, std::nullopt}, true, 1, {"Indexed", "DeviceRGB"});
  EXPECT_EQ(im.name, "Im0");
  EXPECT_EQ(im.bbox(), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(im.srcsize.first, 640);
  EXPECT_FALSE(im.srcsize.second);
  EXPECT_TRUE(im.imagemask);
  EXPECT_EQ(im.bits, 1);
  EXPECT_EQ(im.colorspace, (std::vector<std::string>{"Indexed", "DeviceRGB"}));
  EXPECT_EQ(LTAnno("\n").get_text(), "\n");
  EXPECT_EQ(TextLineElement(LTAnno(" ")).get_text(), " ");
  // A text of the form "(cid:7)" comes back unchanged through the element wrapper.
  EXPECT_EQ(TextLineElement(LTChar::builder({0, 0, 1, 1}, "(cid:7)", "F", 1).build()).get_text(), "(cid:7)");
}

TEST(Containers, FigureBoxIsTheMappedRectangle) {
  // The figure box is read as x, y, width, height, and its corners are mapped by the matrix. Under
  // the identity, {10, 20, 30, 40} gives x1 = 10 + 30 and y1 = 20 + 40.
  const LTFigure f("Fm0", {10, 20, 30, 40}, vantrel::utils::MATRIX_IDENTITY);
  EXPECT_EQ(f.bbox(), (Rect{10, 20, 40, 60}));
  const LTFigure g("Im0", {0, 0, 1, 1}, {2, 0, 0, 3, 10, 20});
  EXPECT_EQ(g.bbox(), (Rect{10, 20, 12, 23}));
  LTPage p(3, {0, 0, 612, 792}, 0);
  EXPECT_EQ(p.pageid, 3);
  EXPECT_FALSE(p.groups());
  p.add(LTAnno(" "));
  p.add(LTFigure(g));
  EXPECT_EQ(p.bbox(), (Rect{0, 0, 612, 792}));  // adding never moves the box
  ASSERT_EQ(p.iter().size(), 2u);
  EXPECT_EQ(std::get<Owned<LTFigure>>(p.iter()[1])->name, "Im0");
}

// Builds a horizontal line with one unit-wide character per text, each one unit right of the last.
// An annotation with end is appended unless end is nullptr. The line box is then set to span the
// characters.
LTTextLineHorizontal line_of(std::initializer_list<const char*> chars, const char* end = "\n") {
  LTTextLineHorizontal l(0.1);
  double x = 0;
  for (const char* t : chars) {
    l.add_element(LTChar::builder({x, 0, x + 1, 1}, t, "F", 1).build());
    x += 1;
  }
  if (end != nullptr) l.add_element(LTAnno(end));
  l.set_bbox({0, 0, x, 1});
  return l;
}

TEST(TextLines, NewLinesAndText) {
  // A fresh line has no box yet: bbox is kInverted, a horizontal line's x1_tracker starts at max,
  // and a vertical line's y0_tracker starts at -max.
  const LTTextLineHorizontal h(0.1);
  EXPECT_EQ(h.bbox(), kInverted);
  EXPECT_EQ(h.x1_tracker, kMax);
  EXPECT_EQ(h.word_margin, 0.1);
  const LTTextLineVertical v(0.2);
  EXPECT_EQ(v.bbox(), kInverted);
  EXPECT_EQ(v.y0_tracker, -kMax);

  // A horizontal line converts into the TextLineType variant; its text is the elements' texts in
  // order, annotation included.
  const TextLineType l = line_of({"a", "b"});
  EXPECT_EQ(l.get_text(), "ab\n");
  EXPECT_EQ(l.bbox(), (Rect{0, 0, 2, 1}));
  // Hebrew comes back in display order, line feed in place.
  EXPECT_EQ(line_of({"\u05D0", "\u05D1", "\u05D2"}).get_text(), "\u05D2\u05D1\u05D0\n");
  // Arabic presentation forms are composed.
  EXPECT_EQ(line_of({"\uFEFB"}, nullptr).get_text(), "\u0644\u0627");
}

TEST(TextBoxes, UnionAndText) {
  LTTextBoxHorizontal b;
  EXPECT_EQ(b.bbox(), kInverted);
  EXPECT_EQ(b.index, -1);
  EXPECT_EQ(b.get_text(), "");
  LTTextLineHorizontal l1 = line_of({"a"});
  LTTextLineHorizontal l2 = line_of({"b", "c"});
  // The box of l2 is widened before adding. The union takes the smallest x0 (-1) and y0 (-5) and
  // the largest x1 (1.5) and y1 (1 from l1).
  l2.set_bbox({-1, -5, 1.5, 0.5});
  b.add(l1);
  b.add(l2);
  EXPECT_EQ(b.bbox(), (Rect{-1, -5, 1.5, 1}));
  // The box's text is each line's text in order: "a\n" followed by "bc\n".
  TextBoxType t = b;
  EXPECT_EQ(t.get_text(), "a\nbc\n");
  // A copy of a box shares its characters instead of copying each.
  EXPECT_TRUE(std::get<Shared<LTChar>>(std::get<LTTextBoxHorizontal>(t).lines[1].elements[0])
                  .same_as(std::get<Shared<LTChar>>(b.lines[1].elements[0])));
  // A new box has index -1 until one is set.
  t.set_box_index(4);
  EXPECT_EQ(t.box_index(), 4);
  LTTextBoxVertical v;
  EXPECT_EQ(TextBoxType(v).box_index(), -1);
  EXPECT_TRUE(TextBoxType(v).is_vertical());
}

// A shared value made without one stands for the default value: equal to
// it under every comparison, and a character made empty reads empty texts.
TEST(SharedValues, OneWithoutACopyReadsAsTheDefault) {
  // Three ways to get a shared string without real content: default-constructed, made from an
  // empty string, and made from an absent SharedValue.
  const Shared<std::string> none;
  const Shared<std::string> made{std::string()};
  const Shared<std::string> from_absent{SharedValue<std::string>()};
  const Shared<std::string> x{std::string("x")};
  for (const Shared<std::string>* s : {&none, &made, &from_absent}) {
    EXPECT_EQ(s->get(), "");
    EXPECT_TRUE((*s)->empty());
    EXPECT_TRUE(*s == none && none == *s && *s == made && made == *s);
    EXPECT_TRUE(*s == std::string());
    EXPECT_FALSE(*s == x || x == *s);
  }
  // A default character reads empty text and an empty font name.
  LTChar c;
  EXPECT_EQ(c.get_text(), "");
  EXPECT_EQ(c.fontname.get(), "");
  c.text = Shared<std::string>(std::string("ab"));
  // Copying a character shares the text copy rather than duplicating it.
  const LTChar copy = c;
  EXPECT_TRUE(copy.text.same_as(c.text));
  EXPECT_EQ(copy.get_text(), "ab");
  EXPECT_TRUE(copy.text == "ab");
}

// A character's mcid reads back as the optional it was given, whatever
// the number, and compares like one.
TEST(PackedOptionalInt32, ReadsBackAsTheOptionalGiven) {
  // Zero, -1 and both int32 extremes sit beside nullopt, so every value must read back distinct
  // from the absent case.
  const std::optional<std::int32_t> cases[] = {std::nullopt, 0, 1, -1, 7, std::numeric_limits<std::int32_t>::min(),
                                               std::numeric_limits<std::int32_t>::max()};
  for (const auto& want : cases) {
    LTChar c;
    c.mcid = want;
    // upright is set after mcid to show that writing mcid does not touch it.
    c.upright = false;
    const std::optional<std::int32_t> got = c.mcid;
    EXPECT_EQ(got, want);
    EXPECT_EQ(c.mcid.has_value(), want.has_value());
    EXPECT_EQ(static_cast<bool>(c.mcid), want.has_value());
    EXPECT_FALSE(c.upright);  // the flag beside it is its own
    if (want) {
      EXPECT_EQ(*c.mcid, *want);
      EXPECT_EQ(c.mcid.value(), *want);
      EXPECT_TRUE(c.mcid == *want);
      EXPECT_FALSE(c.mcid == std::nullopt);
    } else {
      // value() on an absent mcid throws bad_optional_access, as std::optional does.
      EXPECT_THROW(static_cast<void>(c.mcid.value()), std::bad_optional_access);
      EXPECT_TRUE(c.mcid == std::nullopt);
      EXPECT_FALSE(c.mcid == 0);
    }
    // Every pair is compared: equality holds exactly when the two optionals are equal.
    for (const auto& other : cases) EXPECT_EQ(c.mcid == PackedOptionalInt32(other), want == other);
  }
}

TEST(Items, VariantOrderAndConversions) {
  // The alternatives appear in variant order: 0 character, 1 annotation, 2 curve, 3 line, 4
  // rectangle, 5 image, 6 text line, 7 text box, 8 figure, 9 page. Item kind codes elsewhere
  // depend on these indexes.
  const std::vector<LTItem> items{LTChar(), LTAnno("x"), LTCurve(), LTLine(), LTRect(), LTImage(),
                                  LTTextLineHorizontal(0.1), LTTextBoxVertical(),
                                  LTFigure("f", {0, 0, 1, 1}, vantrel::utils::MATRIX_IDENTITY),
                                  LTPage(1, {0, 0, 1, 1}, 0)};
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].index(), i);
  // std::visit must dispatch on the text-line alternative; the lambda only confirms that a value
  // was reached.
  const auto kinds = std::visit([](const auto& v) { return sizeof(v) > 0; }, items[6]);
  EXPECT_TRUE(kinds);
  EXPECT_FALSE(std::get<TextLineType>(items[6]).is_vertical());
  EXPECT_TRUE(std::get<TextBoxType>(items[7]).is_vertical());
}

TEST(Containers, DeepCopiesAreIndependent) {
  LTPage p(1, {0, 0, 10, 10}, 90);
  LTFigure f("F", {0, 0, 1, 1}, vantrel::utils::MATRIX_IDENTITY);
  f.add(LTChar::builder({0, 0, 1, 1}, "q", "F", 1).build());
  p.add(std::move(f));
  // Emplacing an empty list makes groups() true; one group is then added.
  p.container.groups.emplace();
  p.container.groups->push_back(LTTextGroup({0, 0, 1, 1}, {TextBoxType(LTTextBoxHorizontal())}, false));
  LTPage q = p;
  auto& fig = *std::get<Owned<LTFigure>>(q.container.items[0]);
  // Editing the copy's figure content leaves the original untouched, so owned figures are
  // deep-copied.
  std::get<LTChar>(fig.container.items[0]).text = "changed";
  EXPECT_EQ(std::get<LTChar>(std::get<Owned<LTFigure>>(p.container.items[0])->container.items[0]).text, "q");
  EXPECT_EQ(q.rotate, 90);
  ASSERT_TRUE(q.groups());
  EXPECT_EQ(q.groups()->size(), 1u);
}

TEST(TextGroups, UnionOrientationAndBoxes) {
  LTTextBoxHorizontal h;
  h.add(line_of({"a"}));
  LTTextBoxVertical v;
  LTTextLineVertical vl(0.1);
  vl.set_bbox({5, -3, 6, 2});
  v.add(vl);
  // A group's box is the union of its elements; the flag marks it vertical.
  const LTTextGroup inner(std::vector<TextGroupElement>{TextBoxType(v)}, true);
  EXPECT_EQ(inner.bbox(), (Rect{5, -3, 6, 2}));
  const LTTextGroup root(std::vector<TextGroupElement>{TextBoxType(h), inner, TextBoxType(h)}, false);
  // The horizontal box from line_of({"a"}) spans {0, 0, 1, 1}. Joined with the vertical group {5,
  // -3, 6, 2}, it gives {0, -3, 6, 2}.
  EXPECT_EQ(root.bbox(), (Rect{0, -3, 6, 2}));
  // An element that is a group reports the group's own vertical flag.
  EXPECT_TRUE(root.elements[1].is_vertical());
  EXPECT_FALSE(root.elements[0].is_vertical());
  // Boxes are collected depth first through nested groups: horizontal, the vertical one inside the
  // inner group, then horizontal again.
  const auto boxes = root.collect_textboxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_FALSE(boxes[0].is_vertical());
  EXPECT_TRUE(boxes[1].is_vertical());
  EXPECT_EQ(LTTextGroup(std::vector<TextGroupElement>{}, false).bbox(), kInverted);
}

// Figures and groups nested far deeper than any call stack allows are
// copied and destroyed with work lists.
TEST(Containers, DeepNestingNeedsNoStack) {
  constexpr int kDepth = 200000;
  {
    LTPage p(1, {0, 0, 1, 1}, 0);
    LTLayoutContainer* c = &p.container;
    // Each level holds a figure at index 0 and an annotation labelled with its depth at index 1,
    // then descends into that figure.
    for (int i = 0; i < kDepth; ++i) {
      c->add(LTFigure("f", {0, 0, 1, 1}, vantrel::utils::MATRIX_IDENTITY));
      c->add(LTAnno(std::to_string(i)));
      c = &std::get<Owned<LTFigure>>(c->items[0])->container;
    }
    LTPage copy = p;
    const LTLayoutContainer* d = &copy.container;
    int depth = 0;
    // The copy is walked level by level, and each label must match its depth, so nothing is lost
    // or reordered.
    while (!d->items.empty()) {
      ASSERT_EQ(std::get<LTAnno>(d->items[1]).text, std::to_string(depth));
      d = &std::get<Owned<LTFigure>>(d->items[0])->container;
      ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    p = copy;  // copy-assign replaces (and tears down) a deep tree
  }
  {
    LTTextGroup root;
    LTTextGroup* g = &root;
    // Each group holds one owned child group; only the innermost one holds a text box.
    for (int i = 0; i < kDepth; ++i) {
      g->elements.emplace_back(Owned<LTTextGroup>(LTTextGroup()));
      g = std::get<Owned<LTTextGroup>>(g->elements[0]).get();
    }
    g->elements.emplace_back(TextBoxType(LTTextBoxHorizontal()));
    LTTextGroup copy = root;
    EXPECT_EQ(copy.elements.size(), 1u);
    // The one box at the bottom is still reached after copying the chain.
    EXPECT_EQ(copy.collect_textboxes().size(), 1u);
  }
}

}  // namespace
