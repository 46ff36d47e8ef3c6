// Operator families over small hand-made content: one table per family,
// with missing, extra and wrong-kind operands.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "font/pdf_font.h"
#include "interp/interpreter.h"
#include "interp/recording_device.h"
#include "interp/resource_manager.h"

namespace vantrel::interp {
namespace {

using model::Color;
using testing::RecordingDevice;
using Log = std::vector<std::string>;

// Each Harness owns a fresh manager, device and interpreter; interp is declared last because
// members are built in declaration order and it binds rm and dev.
struct Harness {
  explicit Harness(const Matrix& ctm = utils::MATRIX_IDENTITY) {
    interp.init_state(ctm);
    // Clearing here drops anything init_state may have logged, so the log holds only what run
    // causes.
    dev.log.clear();
  }
  // Runs share one interpreter, so each call continues from the state the previous content left.
  Harness& run(const std::string& content) {
    interp.execute({content});
    return *this;
  }
  PDFResourceManager rm = PDFResourceManager::with_caching(false);
  RecordingDevice dev;
  PDFPageInterpreter interp{rm, dev};
};

// ------------------------------------------------------------ graphics state

TEST(GraphicsOps, StateOperatorsAndTheirOperandRules) {
  struct Case {
    std::string content;
    Matrix ctm;
    std::function<void(const model::PDFGraphicState&)> check;
  };
  const Matrix id = utils::MATRIX_IDENTITY;
  // Line width scales by the length of the CTM's first two entries: 2 w under {3, 4, 0, 1, 0, 0}
  // gives 2 × hypot(3, 4) = 10, while 1 w under {1, 0, 0, 3} stays 1. Integer fields truncate
  // toward zero; J is expected to wrap 4294967298 to 2 (minus 2^32) and leave 1e99 unset, while j
  // saturates at the int limits. A wrong-kind operand leaves the field unset.
  const std::vector<Case> cases = {
      {"1 w", {2, 0, 0, 2, 0, 0}, [](auto& g) { EXPECT_EQ(g.linewidth, 2.0); }},
      {"1 w", {1, 0, 0, 3, 0, 0}, [](auto& g) { EXPECT_EQ(g.linewidth, 1.0); }},
      {"1 w", {0, -1, 1, 0, 0, 612}, [](auto& g) { EXPECT_EQ(g.linewidth, 1.0); }},
      {"2 w", {3, 4, 0, 1, 0, 0}, [](auto& g) { EXPECT_EQ(g.linewidth, 10.0); }},
      {"/X w", id, [](auto& g) { EXPECT_EQ(g.linewidth, 0.0); }},
      {"w", id, [](auto& g) { EXPECT_EQ(g.linewidth, 0.0); }},
      {"2.7 J", id, [](auto& g) { EXPECT_EQ(g.linecap, 2); }},
      {"-1.5 J", id, [](auto& g) { EXPECT_EQ(g.linecap, -1); }},
      {"4294967298 J", id, [](auto& g) { EXPECT_EQ(g.linecap, 2); }},
      {"1e99 J", id, [](auto& g) { EXPECT_FALSE(g.linecap); }},
      {"99999999999.5 j", id, [](auto& g) { EXPECT_EQ(g.linejoin, 2147483647); }},
      {"-99999999999.5 j", id, [](auto& g) { EXPECT_EQ(g.linejoin, -2147483647 - 1); }},
      {"(x) j", id, [](auto& g) { EXPECT_FALSE(g.linejoin); }},
      {"10.5 M 0.25 i", id,
       [](auto& g) {
         EXPECT_EQ(g.miterlimit, 10.5);
         EXPECT_EQ(g.flatness, 0.25);
       }},
      {"/Perceptual ri", id, [](auto& g) { EXPECT_EQ(g.intent, "Perceptual"); }},
      {"5 ri", id, [](auto& g) { EXPECT_FALSE(g.intent); }},
      {"[3 (s) 2] 1 d", id,
       [](auto& g) {
         ASSERT_TRUE(g.dash);
         EXPECT_EQ(g.dash->first, (std::vector<double>{3, 2}));
         EXPECT_EQ(g.dash->second, 1.0);
       }},
      {"/N 4 d", id,
       [](auto& g) {
         // A non-array first operand still sets a dash with an empty array and the given phase; a
         // non-number phase becomes 0, and a lone operand sets nothing.
         ASSERT_TRUE(g.dash);
         EXPECT_TRUE(g.dash->first.empty());
         EXPECT_EQ(g.dash->second, 4.0);
       }},
      {"[1 2] /P d", id, [](auto& g) { EXPECT_EQ(g.dash->second, 0.0); }},
      {"0 d", id, [](auto& g) { EXPECT_FALSE(g.dash); }},
      // The dash is not scaled by the CTM.
      {"[4] 2 d", {2, 0, 0, 2, 0, 0}, [](auto& g) { EXPECT_EQ(g.dash->first, (std::vector<double>{4})); }},
      {"/GS0 gs W W* n", id,
       [](auto& g) {
         // gs, W, W* and n change no graphics-state field, so everything still matches a
         // default-built state.
         const model::PDFGraphicState fresh;
         EXPECT_EQ(g.linewidth, fresh.linewidth);
         EXPECT_FALSE(g.dash || g.intent || g.linecap || g.linejoin || g.miterlimit || g.flatness);
         EXPECT_EQ(g.ncolor, fresh.ncolor);
         EXPECT_EQ(g.scs, fresh.scs);
       }},
  };
  for (const auto& c : cases) {
    Harness h(c.ctm);
    h.run(c.content);
    SCOPED_TRACE(c.content);
    c.check(h.interp.graphicstate());
  }
}

TEST(GraphicsOps, CmAppliesTheOperandFirstAndReportsTheCtm) {
  Harness h({1, 0, 0, 1, 10, 20});
  h.run("2 0 0 2 5 5 cm");
  // The operand multiplies first: [2 0 0 2 5 5] then [1 0 0 1 10 20] gives scale 2 and translation
  // 5+10, 5+20 = 15, 25.
  EXPECT_EQ(h.interp.ctm(), (Matrix{2, 0, 0, 2, 15, 25}));
  EXPECT_EQ(h.dev.log, (Log{"set_ctm 2 0 0 2 15 25"}));
  Harness bad;
  // The rejected cm still consumes its operands: had they stayed, the second cm would find six
  // numbers, 0 0 1 0 0 1, yet the log stays empty and the CTM stays identity.
  bad.run("1 0 0 (s) 0 0 cm 1 0 0 1 cm");
  EXPECT_TRUE(bad.dev.log.empty());
  EXPECT_EQ(bad.interp.ctm(), utils::MATRIX_IDENTITY);
}

TEST(GraphicsOps, SaveAndRestore) {
  Harness h;
  h.run("q 2 0 0 2 0 0 cm Q Q Q");
  // Only the first Q has a saved state to restore, logging the identity CTM; the two extra Qs log
  // nothing.
  EXPECT_EQ(h.dev.log, (Log{"set_ctm 2 0 0 2 0 0", "set_ctm 1 0 0 1 0 0"}));
  // The path is not part of the saved state.
  Harness p;
  p.run("q 0 0 m Q 5 5 l S");
  EXPECT_EQ(p.dev.log, (Log{"set_ctm 1 0 0 1 0 0", "paint_path S-- m(0 0) l(5 5)"}));
}

// ------------------------------------------------------------ paths

TEST(PathOps, ConstructionAndPainting) {
  // re traces (x, y) → (x+w, y) → (x+w, y+h) → (x, y+h) and closes, so 10 20 30 40 gives corners
  // (10,20), (40,20), (40,60), (10,60). Painting logs even an empty path, and s or b add h even
  // after one. v uses the current point, or 0 0 without one, as its first control point; y repeats
  // the end point. Surplus leading operands are ignored (7 operands to m move to 6 7); a
  // wrong-kind operand becomes 0 for re and c but makes l add nothing.
  const std::vector<std::pair<std::string, Log>> cases = {
      {"10 20 30 40 re S", {"paint_path S-- m(10 20) l(40 20) l(40 60) l(10 60) h"}},
      {"20 30 40 re S", {"paint_path S--"}},
      {"(x) 20 30 40 re f", {"paint_path -F- m(0 20) l(30 20) l(30 60) l(0 60) h"}},
      {"1 2 3 4 5 6 c B", {"paint_path SF- c(1 2 3 4 5 6)"}},
      {"1 2 3 4 5 c S", {"paint_path S--"}},
      {"/a 2 3 4 5 6 c S", {"paint_path S-- c(0 2 3 4 5 6)"}},
      {"3 4 5 6 v S", {"paint_path S-- c(0 0 3 4 5 6)"}},
      {"1 1 m 3 4 5 6 v S", {"paint_path S-- m(1 1) c(1 1 3 4 5 6)"}},
      {"1 1 m 2 2 l h 3 4 5 6 v n 7 8 9 9 v s", {"paint_path S-- c(0 0 7 8 9 9) h"}},
      {"1 2 3 4 y f*", {"paint_path -FE c(1 2 3 4 3 4)"}},
      {"S", {"paint_path S--"}},
      {"s", {"paint_path S-- h"}},
      {"0 0 m 1 1 l h b", {"paint_path SF- m(0 0) l(1 1) h h"}},
      {"0 0 m b*", {"paint_path SFE m(0 0) h"}},
      {"0 0 m B*", {"paint_path SFE m(0 0)"}},
      {"0 0 m F 1 1 m f", {"paint_path -F- m(0 0)", "paint_path -F- m(1 1)"}},
      {"0 0 m n S", {"paint_path S--"}},
      {"0 0 m W n S", {"paint_path S--"}},
      {"0 0 m W* S", {"paint_path S-- m(0 0)"}},
      {"1 m 2 (a) l 3 3 l S", {"paint_path S-- l(3 3)"}},
      {"1 2 3 4 5 6 7 m S", {"paint_path S-- m(6 7)"}},
      {"h l S", {"paint_path S-- h"}},
  };
  for (const auto& [content, log] : cases) {
    Harness h;
    h.run(content);
    EXPECT_EQ(h.dev.log, log) << content;
  }
}

TEST(PathOps, CurrentPointAfterEachOperator) {
  Harness h;
  h.run("10 20 30 40 re");
  // After re the current point is the rectangle's start, and h leaves it there.
  EXPECT_EQ(h.interp.current_point(), (Point{10, 20}));
  h.run(" h");
  EXPECT_EQ(h.interp.current_point(), (Point{10, 20}));
  h.run(" 1 2 3 4 5 6 c");
  EXPECT_EQ(h.interp.current_point(), (Point{5, 6}));
  h.run(" S");
  EXPECT_FALSE(h.interp.current_point());
  EXPECT_TRUE(h.interp.curpath().empty());
}

TEST(PathOps, PaintPathGetsTheGraphicsStateOfTheMoment) {
  Harness h;
  h.run("0.5 g 3 w 0 0 m S 1 0 0 RG 0 0 m f");
  // One state per paint: the stroke saw fill gray 0.5 and width 3, and the fill saw the red
  // stroking colour set in between.
  ASSERT_EQ(h.dev.painted.size(), 2u);
  EXPECT_EQ(h.dev.painted[0].ncolor, Color(Color::Gray{0.5}));
  EXPECT_EQ(h.dev.painted[0].linewidth, 3.0);
  EXPECT_EQ(h.dev.painted[1].scolor, Color(Color::Rgb{1, 0, 0}));
}

// ------------------------------------------------------------ text

std::shared_ptr<const font::PDFCIDFont> make_font(const std::string& base) {
  // Returned as a shared pointer to const so tests can compare the interpreter's font with f1 by
  // identity.
  model::Dict font_dict;
  font_dict.emplace("Subtype", model::PDFObject::name("Type1"));
  font_dict.emplace("BaseFont", model::PDFObject::name(base));
  return std::make_shared<const font::PDFCIDFont>(font::PDFCIDFont::create(font_dict, std::nullopt));
}

struct TextHarness : Harness {
  TextHarness() {
    auto res = std::make_shared<PageResources>();
    f1 = make_font("Helvetica");
    res->fontmap.emplace("F1", f1);
    interp.set_resources(res);
  }
  std::shared_ptr<const font::PDFCIDFont> f1;
};

TEST(TextOps, SelectingAFont) {
  {
    TextHarness h;
    h.run("/F1 12 Tf");
    EXPECT_EQ(h.interp.textstate().font, h.f1);
    EXPECT_EQ(h.interp.textstate().fontname, "F1");
    EXPECT_EQ(h.interp.textstate().fontsize, 12.0);
  }
  {
    TextHarness h;
    h.run("12 Tf");
    EXPECT_FALSE(h.interp.textstate().fontname);
    EXPECT_EQ(h.interp.textstate().fontsize, 0.0);
  }
  {
    TextHarness h;
    h.run("/F1 /X Tf");
    EXPECT_EQ(h.interp.textstate().font, h.f1);
    EXPECT_EQ(h.interp.textstate().fontsize, 12.0);
  }
  {
    TextHarness h;
    // With the operands swapped, the font from the first Tf stays, the name becomes empty and the
    // size takes 12.
    h.run("/F1 5 Tf 12 /F1 Tf");
    EXPECT_EQ(h.interp.textstate().font, h.f1);
    EXPECT_EQ(h.interp.textstate().fontname, "");
    EXPECT_EQ(h.interp.textstate().fontsize, 12.0);
  }
  {
    TextHarness h;
    // An unknown name clears the font but still stores the name and size.
    h.run("/F9 10 Tf");
    EXPECT_FALSE(h.interp.textstate().font);
    EXPECT_EQ(h.interp.textstate().fontname, "F9");
    EXPECT_EQ(h.interp.textstate().fontsize, 10.0);
    h.run("/F1 8 Tf /F9 10 Tf");
    EXPECT_EQ(h.interp.textstate().font, h.f1);
  }
}

TEST(TextOps, StateOperators) {
  struct Case {
    std::string content;
    std::function<void(const model::PDFTextState&)> check;
  };
  // TL stores the leading negated and TD stores ty as given; T* and TD move in text space: 2 0 0 3
  // 5 7 Tm with leading -14 gives f = 7 + 3 × (-14) = -35, and 3 -14 TD after 2 0 1 3 0 0 Tm gives
  // e = 3 × 2 − 14 × 1 = -8, f = -14 × 3 = -42. A bad or short operand list leaves the matrix
  // unchanged; BT resets only the matrix.
  const std::vector<Case> cases = {
      {"150 Tz", [](auto& t) { EXPECT_EQ(t.scaling, 150.0); }},
      {"14 TL", [](auto& t) { EXPECT_EQ(t.leading, -14.0); }},
      {"1.5 Tc 2.5 Tw 3 Ts", [](auto& t) { EXPECT_EQ(t.charspace + t.wordspace + t.rise, 7.0); }},
      {"/X Tc () Tw", [](auto& t) { EXPECT_EQ(t.charspace + t.wordspace, 0.0); }},
      {"2.7 Tr", [](auto& t) { EXPECT_EQ(t.render, 2); }},
      {"-1 Tr", [](auto& t) { EXPECT_EQ(t.render, -1); }},
      {"(s) Tr", [](auto& t) { EXPECT_EQ(t.render, 0); }},
      {"14 TL 2 0 0 3 5 7 Tm T*",
       [](auto& t) {
         EXPECT_EQ(t.matrix, (Matrix{2, 0, 0, 3, 5, -35}));
         EXPECT_EQ(t.linematrix, (std::array<double, 2>{0, 0}));
       }},
      {"2 0 1 3 0 0 Tm 3 -14 TD",
       [](auto& t) {
         EXPECT_EQ(t.matrix, (Matrix{2, 0, 1, 3, 6 - 14, -42}));
         EXPECT_EQ(t.leading, -14.0);
       }},
      {"1 0 0 1 72 700 Tm 10 20 Td", [](auto& t) { EXPECT_EQ(t.matrix, (Matrix{1, 0, 0, 1, 82, 720})); }},
      {"1 0 0 1 72 700 Tm 10 /x Td", [](auto& t) { EXPECT_EQ(t.matrix, (Matrix{1, 0, 0, 1, 72, 700})); }},
      {"1 0 0 1 72 700 Tm 10 Td", [](auto& t) { EXPECT_EQ(t.matrix, (Matrix{1, 0, 0, 1, 72, 700})); }},
      {"1 0 0 1 72 Tm", [](auto& t) { EXPECT_EQ(t.matrix, utils::MATRIX_IDENTITY); }},
      {"5 TL 1 0 0 1 72 700 Tm 3 Tz BT",
       [](auto& t) {
         EXPECT_EQ(t.matrix, utils::MATRIX_IDENTITY);
         EXPECT_EQ(t.leading, -5.0);
         EXPECT_EQ(t.scaling, 3.0);
       }},
  };
  for (const auto& c : cases) {
    TextHarness h;
    h.run(c.content);
    SCOPED_TRACE(c.content);
    c.check(h.interp.textstate());
  }
}

TEST(TextOps, ShowingText) {
  // Tj needs a string; TJ needs an array, keeps only its strings and numbers and renders even when
  // empty; the double quote needs three operands and renders a non-string third as an empty
  // string.
  const std::vector<std::pair<std::string, Log>> cases = {
      {"(abc) Tj", {"render_string DeviceGray (abc)"}},
      {"5 Tj", {}},
      {"Tj", {}},
      {"[(A) -250 (B) /N true [1] 3] TJ", {"render_string DeviceGray (A) -250 (B) 3"}},
      {"[] TJ", {"render_string DeviceGray"}},
      {"(x) TJ", {}},
      {"(x) '", {"render_string DeviceGray (x)"}},
      {"/n '", {}},
      {"1 2 (x) \"", {"render_string DeviceGray (x)"}},
      {"2 (x) \"", {}},
      {"1 /N 5 \"", {"render_string DeviceGray ()"}},
      {"1 0 0 rg (y) Tj", {"render_string DeviceRGB (y)"}},
  };
  for (const auto& [content, log] : cases) {
    TextHarness h;
    h.run(content);
    EXPECT_EQ(h.dev.log, log) << content;
  }
}

TEST(TextOps, QuoteOperatorsMoveToTheNextLine) {
  TextHarness h;
  // The double quote sets word spacing 2 and character spacing 3, then moves down one leading: f =
  // 100 − 12 = 88.
  h.run("1 0 0 1 0 100 Tm 12 TL 2 3 (x) \"");
  EXPECT_EQ(h.interp.textstate().wordspace, 2.0);
  EXPECT_EQ(h.interp.textstate().charspace, 3.0);
  EXPECT_EQ(h.interp.textstate().matrix, (Matrix{1, 0, 0, 1, 0, 88}));
  // The device moves the position; the next line start resets it.
  TextHarness d;
  d.dev.advance_text = true;
  d.run("(ab) Tj (c) Tj");
  EXPECT_EQ(d.interp.textstate().linematrix, (std::array<double, 2>{20, 0}));
  // The quote starts a new line, resetting linematrix to {0, 0} before its own render adds 10;
  // with no Tm the matrix began as identity, so f = -12.
  d.run(" 12 TL (x) '");
  EXPECT_EQ(d.interp.textstate().linematrix, (std::array<double, 2>{10, 0}));
  EXPECT_EQ(d.interp.textstate().matrix, (Matrix{1, 0, 0, 1, 0, -12}));
}

TEST(TextOps, MovesUseFusedProducts) {
  // tx·a + ty·c fused: the exact result differs from two rounded products.
  TextHarness h;
  h.run("0.1 0 0.3 1 0 0 Tm 0.7 0.9 Td");
  // The expected e is 0.7 × 0.1 + 0.9 × 0.3 rounded once; the starting e is 0.
  const double e = std::fma(0.7, 0.1, 0.9 * 0.3) + 0.0;
  EXPECT_EQ(h.interp.textstate().matrix[4], e);
}

// ------------------------------------------------------------ colour

TEST(ColorOps, DeviceColoursAndSpaces) {
  struct Case {
    std::string content;
    std::string scs, ncs;
    Color scolor, ncolor;
  };
  const Color g0 = Color::Gray{0};
  // A colour is set only when the count of numeric operands fits, e.g. K with five numbers uses
  // the last four. sc, SC, scn and SCN pick the colour kind by that count, not the current space,
  // so 1 0 0 sc gives RGB under DeviceGray. Changing the space keeps the colour, and an unknown
  // space name is ignored. Under Pattern a name alone gives a coloured pattern; one or three
  // numbers and then a name give an uncoloured one; two numbers, or no name, change nothing.
  const std::vector<Case> cases = {
      {"0.5 g", "DeviceGray", "DeviceGray", g0, Color::Gray{0.5}},
      {"/X g", "DeviceGray", "DeviceGray", g0, g0},
      {"2 G", "DeviceGray", "DeviceGray", Color::Gray{2}, g0},
      {"1 0 rg", "DeviceGray", "DeviceGray", g0, g0},
      {"1 /X 0 rg", "DeviceGray", "DeviceRGB", g0, Color::Rgb{1, 0, 0}},
      {"0.1 0.2 0.3 RG", "DeviceRGB", "DeviceGray", Color::Rgb{0.1, 0.2, 0.3}, g0},
      {"0 0 0 1 k", "DeviceGray", "DeviceCMYK", g0, Color::Cmyk{0, 0, 0, 1}},
      {"5 0 0 0 1 K", "DeviceCMYK", "DeviceGray", Color::Cmyk{0, 0, 0, 1}, g0},
      {"0.2 0.3 sc", "DeviceGray", "DeviceGray", g0, g0},
      {"(s) 0.5 true sc", "DeviceGray", "DeviceGray", g0, Color::Gray{0.5}},
      {"1 0 0 sc", "DeviceGray", "DeviceGray", g0, Color::Rgb{1, 0, 0}},
      {"1 0 0 0 0 scn", "DeviceGray", "DeviceGray", g0, g0},
      {"0 0 0 1 SCN", "DeviceGray", "DeviceGray", Color::Cmyk{0, 0, 0, 1}, g0},
      {"/DeviceRGB CS", "DeviceRGB", "DeviceGray", g0, g0},
      {"1 0 0 RG /DeviceGray CS", "DeviceGray", "DeviceGray", Color::Rgb{1, 0, 0}, g0},
      {"/CS0 cs", "DeviceGray", "DeviceGray", g0, g0},
      {"/Lab cs /CalRGB CS", "CalRGB", "Lab", g0, g0},
      {"/Pattern cs /P1 scn", "DeviceGray", "Pattern", g0, Color::PatternColored{"P1"}},
      {"/Pattern cs 0.5 /P1 scn", "DeviceGray", "Pattern", g0,
       Color(Color::PatternUncolored(Color::Gray{0.5}, "P1"))},
      {"/Pattern cs 0.5 0.5 /P1 scn", "DeviceGray", "Pattern", g0, g0},
      {"/Pattern cs 0.5 scn", "DeviceGray", "Pattern", g0, g0},
      {"/Pattern CS 1 0 0 SCN", "Pattern", "DeviceGray", g0, g0},
      {"/Pattern CS 1 0 0 /P2 SC", "Pattern", "DeviceGray",
       Color(Color::PatternUncolored(Color::Rgb{1, 0, 0}, "P2")), g0},
  };
  for (const auto& c : cases) {
    Harness h;
    h.run(c.content);
    const auto& g = h.interp.graphicstate();
    SCOPED_TRACE(c.content);
    EXPECT_EQ(g.scs.name, c.scs);
    EXPECT_EQ(g.ncs.name, c.ncs);
    EXPECT_EQ(g.scolor, c.scolor);
    EXPECT_EQ(g.ncolor, c.ncolor);
    EXPECT_EQ(g.ncs.ncomponents, model::PREDEFINED_COLORSPACE.get(c.ncs)->ncomponents);
  }
}

TEST(ColorOps, ScAndScnAgree) {
  // Each list goes through all four operators on separate harnesses, and the pairs must agree even
  // when the operands are rejected.
  for (const std::string ops : {"1 0 0", "(a) 0.25", "/Pattern cs /P", "1 2 3 4 5", "/P"}) {
    Harness a, b, c, d;
    a.run(ops + " sc");
    b.run(ops + " scn");
    c.run(ops + " SC");
    d.run(ops + " SCN");
    EXPECT_EQ(a.interp.graphicstate().ncolor, b.interp.graphicstate().ncolor) << ops;
    EXPECT_EQ(c.interp.graphicstate().scolor, d.interp.graphicstate().scolor) << ops;
  }
}

TEST(ColorOps, ColoursAreSavedWithTheGraphicsState) {
  Harness h;
  h.run("1 0 0 rg q 0 g Q");
  EXPECT_EQ(h.interp.graphicstate().ncolor, Color(Color::Rgb{1, 0, 0}));
  EXPECT_EQ(h.interp.graphicstate().ncs.name, "DeviceRGB");
}

// ------------------------------------------------------------ everything else

TEST(Dispatch, WordsWithoutAnEffect) {
  Harness h;
  // None of these words touches the path or the device: the 0 0 m path survives them, and re
  // appends corners (5,6), (12,6), (12,14), (5,14).
  h.run("0 0 m /X MP /Y <</A 1>> DP BX 1 2 foo EX sh 1 0 d0 1 0 0 0 1 1 d1 ET ID EI null 5 6 7 8 re S");
  EXPECT_EQ(h.dev.log, (Log{"paint_path S-- m(0 0) m(5 6) l(12 6) l(12 14) l(5 14) h"}));
  Harness e;
  // EMC logs end_tag even with no open tag, once per call.
  e.run("EMC EMC");
  EXPECT_EQ(e.dev.log, (Log{"end_tag", "end_tag"}));
}

}  // namespace
}  // namespace vantrel::interp
