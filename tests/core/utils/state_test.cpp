/*
 * Tests the graphics-state model. A new PDFGraphicState and PDFTextState start with the expected
 * defaults, and copy() shares no changeable data, apart from the text state's font handle. reset()
 * puts only the text matrices back to their start values. The Color variant is checked for its
 * component lists, its behaviour after a move and its order of alternatives. The predefined
 * colour-space table must hold exactly nine entries, found only by exact name.
 */
#include "model/graphic_state.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace vantrel::model;

TEST(GraphicState, NewHasGreyDefaultsAndNoOptionalFields) {
  PDFGraphicState gs;
  EXPECT_EQ(gs.linewidth, 0.0);
  // Every optional line and rendering parameter starts empty, so code reading them has to handle a
  // missing value.
  EXPECT_FALSE(gs.linecap || gs.linejoin || gs.miterlimit || gs.dash || gs.intent || gs.flatness);
  // Both the stroking and the non-stroking colour space start as one-component DeviceGray, paired
  // with gray 0 colours below.
  for (const PDFColorSpace* cs : {&gs.scs, &gs.ncs}) {
    EXPECT_EQ(cs->name, "DeviceGray");
    EXPECT_EQ(cs->ncomponents, 1u);
  }
  EXPECT_EQ(gs.scolor, Color(Color::Gray{0.0}));
  EXPECT_EQ(gs.ncolor, Color(Color::Gray{0.0}));
}

TEST(GraphicState, CopyIsDeep) {
  PDFGraphicState a;
  a.dash = std::make_pair(std::vector<double>{3.0, 1.0}, 0.5);
  a.intent = "Perceptual";
  a.ncolor = Color::PatternUncolored(Color::Rgb{0.1, 0.2, 0.3}, "P1");
  // The dash vector, the intent string, the nested pattern colour and the colour-space name are
  // each changed in b; a keeps every value, which shows that none of them is shared.
  PDFGraphicState b = a.copy();
  b.dash->first.push_back(7.0);
  *b.intent = "Saturation";
  // Writing through base into the nested colour checks that the copy owns its own inner Color and
  // does not point at a's.
  std::get<Color::PatternUncolored>(b.ncolor.value()).base->value() = Color::Gray{1.0};
  b.scs.name = "DeviceRGB";
  EXPECT_EQ(a.dash->first, (std::vector<double>{3.0, 1.0}));
  EXPECT_EQ(*a.intent, "Perceptual");
  EXPECT_EQ(a.ncolor.to_vec(), (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ(a.scs.name, "DeviceGray");
  PDFGraphicState c = a.copy();
  // A fresh copy compares equal to its source.
  EXPECT_EQ(c.ncolor, a.ncolor);
}

TEST(TextState, NewAndResetTouchOnlyTheMatrices) {
  PDFTextState ts;
  EXPECT_EQ(ts.scaling, 100.0);
  EXPECT_EQ(ts.matrix, (PDFTextState::Matrix{1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(ts.linematrix, (std::array<double, 2>{0, 0}));
  EXPECT_FALSE(ts.font);
  EXPECT_FALSE(ts.fontname);

  ts.fontname = "F1";
  ts.fontsize = 12;
  ts.charspace = 1;
  ts.wordspace = 2;
  ts.scaling = 50;
  ts.leading = 14;
  ts.render = 3;
  ts.rise = 4;
  ts.matrix = {2, 0, 0, 2, 5, 6};
  ts.linematrix = {7, 8};
  // reset() returns the two matrices to identity and the origin; every other field set above keeps
  // its value.
  ts.reset();
  EXPECT_EQ(ts.matrix, (PDFTextState::Matrix{1, 0, 0, 1, 0, 0}));
  EXPECT_EQ(ts.linematrix, (std::array<double, 2>{0, 0}));
  EXPECT_EQ(*ts.fontname, "F1");
  EXPECT_EQ(ts.fontsize, 12);
  EXPECT_EQ(ts.charspace, 1);
  EXPECT_EQ(ts.wordspace, 2);
  EXPECT_EQ(ts.scaling, 50);
  EXPECT_EQ(ts.leading, 14);
  EXPECT_EQ(ts.render, 3);
  EXPECT_EQ(ts.rise, 4);
}

TEST(TextState, CopySharesTheFontAndOwnsTheRest) {
  // The font type is only declared at this layer; an aliasing handle lets
  // the test watch the reference count without a font object.
  auto owner = std::make_shared<int>(0);
  static int anchor;
  PDFTextState a;
  // anchor only supplies an address and is never read; the handle uses owner's control block, so
  // copies of it show up in owner.use_count().
  a.font = PDFTextState::FontHandle(owner, reinterpret_cast<const vantrel::font::PDFCIDFont*>(&anchor));
  a.fontname = "F1";
  const long before = owner.use_count();
  {
    PDFTextState b = a.copy();
    EXPECT_EQ(b.font.get(), a.font.get());
    // copy() adds exactly one reference, so the font is shared rather than cloned.
    EXPECT_EQ(owner.use_count(), before + 1);
    b.fontsize = 30;
    b.matrix[4] = 9;
    *b.fontname = "F2";
    EXPECT_EQ(a.fontsize, 0.0);
    EXPECT_EQ(a.matrix[4], 0.0);
    EXPECT_EQ(*a.fontname, "F1");
  }
  // Destroying the copy gives that reference back.
  EXPECT_EQ(owner.use_count(), before);
}

TEST(Color, ToVec) {
  const struct {
    Color c;
    std::vector<double> want;
  } cases[] = {
      {Color::Gray{0.5}, {0.5}},
      {Color::Rgb{0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}},
      {Color::Cmyk{1, 2, 3, 4}, {1, 2, 3, 4}},  // nothing clamps
      {Color::PatternColored{"P0"}, {}},
      {Color::PatternUncolored(Color::PatternUncolored(Color::Rgb{0.1, 0.2, 0.3}, "in"), "out"),
       {0.1, 0.2, 0.3}},
      {Color::PatternUncolored(Color::PatternColored{"in"}, "out"), {}},
  };
  // to_vec lists the components of plain colours, gives nothing for a coloured pattern, and for an
  // uncoloured pattern gives its base colour's components, going through nested patterns.
  for (const auto& tc : cases) EXPECT_EQ(tc.c.to_vec(), tc.want);
}

TEST(Color, MovedFromPatternColourStaysUsable) {
  Color a = Color::PatternUncolored(Color::Rgb{0.1, 0.2, 0.3}, "P1");
  Color b = std::move(a);
  EXPECT_EQ(b.to_vec(), (std::vector<double>{0.1, 0.2, 0.3}));
  // The graphics-state copies on q must not trip over a colour that was
  // moved out of earlier.
  const Color c = a;
  // A copy of the moved-from colour must convert and compare the same as the colour itself,
  // whatever is left in it.
  EXPECT_EQ(c.to_vec(), a.to_vec());
  EXPECT_EQ(a, c);
  Color d = Color::Gray{1.0};
  // Move assignment into a Gray also leaves b moved-from, and b is checked the same way.
  d = std::move(b);
  const Color e = b;
  EXPECT_EQ(e, b);
  EXPECT_EQ(e.to_vec(), b.to_vec());
}

TEST(Color, VariantOrder) {
  // index() follows the order Gray, Rgb, Cmyk, PatternColored, PatternUncolored, so any code that
  // switches on the index depends on this order.
  EXPECT_EQ(Color(Color::Gray{}).index(), 0u);
  EXPECT_EQ(Color(Color::Rgb{}).index(), 1u);
  EXPECT_EQ(Color(Color::Cmyk{}).index(), 2u);
  EXPECT_EQ(Color(Color::PatternColored{}).index(), 3u);
  EXPECT_EQ(Color(Color::PatternUncolored(Color::Gray{}, "")).index(), 4u);
}

TEST(PredefinedColorspace, HoldsExactlyNineFamilies) {
  const std::pair<const char*, std::size_t> want[] = {
      {"DeviceGray", 1}, {"CalRGB", 3},     {"CalGray", 1}, {"Lab", 3},     {"DeviceRGB", 3},
      {"DeviceCMYK", 4}, {"Separation", 1}, {"Indexed", 1}, {"Pattern", 1},
  };
  // The table holds exactly the nine entries listed in want, nothing more.
  EXPECT_EQ(PREDEFINED_COLORSPACE.size(), 9u);
  for (auto [name, n] : want) {
    const PDFColorSpace* cs = PREDEFINED_COLORSPACE.get(name);
    ASSERT_NE(cs, nullptr) << name;
    EXPECT_EQ(cs->name, name);
    EXPECT_EQ(cs->ncomponents, n);
  }
  // Lookup is exact: a different letter case, a trailing space or a family the table does not hold
  // all give nullptr.
  for (const char* absent : {"DeviceN", "ICCBased", "devicergb", "", "DeviceRGB "})
    EXPECT_EQ(PREDEFINED_COLORSPACE.get(absent), nullptr) << absent;
  // One table for the process.
  EXPECT_EQ(PREDEFINED_COLORSPACE.get("Lab"), PREDEFINED_COLORSPACE.get("Lab"));
}

}  // namespace
