// Font numbers and names given by reference read as the values in place.
#include "font/pdf_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "font/simple_encoding.h"
#include "map_resolver.h"
#include "object_builders.h"

namespace vantrel::font {
namespace {

using model::Array;
using model::Dict;
using model::PDFObject;
using model::PDFObjRef;

using test_objects::dict;
using test_objects::name;
using test_refs::ref;

// Objects 1.. as a document would hand them out; 90 names itself, 91 and
// 92 each other, and nothing else resolves.
struct Objects {
  // The pretend document's objects by number; a case fills only the numbers its references need.
  std::map<std::uint32_t, PDFObject> objects;
  // Returns a resolver over a copy with 90, 91 and 92 added last, so insert_or_assign overwrites
  // any of those numbers a case gave. 90 points to itself and 91 and 92 point to each other, so
  // all three stay unresolvable.
  test_refs::MapResolver resolver() const {
    auto all = objects;
    all.insert_or_assign(90, ref(90));
    all.insert_or_assign(91, ref(92));
    all.insert_or_assign(92, ref(91));
    return test_refs::MapResolver(std::move(all));
  }
};

// The values a test compares, read off a built font in plain numbers and strings so that cases
// compare with ==.
struct Read {
  std::map<std::uint32_t, double> widths;
  double default_width = 0;
  double descent = 0;
  std::optional<std::string> basefont, fontname;
  std::optional<double> vy;
};

// Builds a font from the dictionary with no TrueType data or ToUnicode and with "F1" as its
// fallback name, then reads it. The resolver is a local, so its pointer is good only during this
// call, and the font is dropped before returning. Width entries without a value become NAN, so
// such an entry never compares equal.
Read read(const Dict& font_dict, const Objects& objects, bool is_type0 = false) {
  const test_refs::MapResolver r = objects.resolver();
  auto f = PDFCIDFont::new_with_ttf_and_cid2unicode(font_dict, std::nullopt, std::nullopt, is_type0, "F1", nullptr, &r);
  Read out;
  f.widths().for_each([&](std::uint32_t k, const std::optional<double>& v) { out.widths[k] = v.value_or(NAN); });
  // Scaled back to text units; with MissingWidth 500 this gives 500, as the assert below requires.
  out.default_width = f.default_width() * f.hscale() * 1000;
  out.descent = f.get_descent();
  out.basefont = f.basefont;
  if (auto n = f.fontname()) out.fontname = std::string(*n);
  out.vy = f.default_disp.second;
  return out;
}

// The plain dictionary gives the expected reading. Each case then swaps one entry for a reference,
// or an array holding references, that resolves to the same value, and the reading must not
// change.
TEST(FontValues, ReferencesReadAsValuesInPlace) {
  const Dict descriptor = dict({{"FontName", name("AAAAAA+Arial,Bold")}, {"Descent", -200}, {"MissingWidth", 500}});
  const Dict simple = dict({{"Subtype", name("TrueType")}, {"BaseFont", name("AAAAAA+Arial,Bold")},
                            {"FirstChar", 32}, {"Widths", Array{278, 0, 667}},
                            {"FontDescriptor", PDFObject(descriptor)}});
  const Objects none;
  const Read want = read(simple, none);
  // FirstChar 32 with three widths covers codes 32, 33 and 34.
  ASSERT_EQ(want.widths, (std::map<std::uint32_t, double>{{32, 278}, {33, 0}, {34, 667}}));
  ASSERT_EQ(want.default_width, 500);
  // Descent -200 reads as -0.2, in thousandths of text space.
  ASSERT_EQ(want.descent, -0.2);
  ASSERT_EQ(want.fontname, "AAAAAA+Arial,Bold");

  struct Case {
    const char* what;
    const char* key;       // of the font dictionary, or of the descriptor after "FontDescriptor/"
    PDFObject replacement;
    std::map<std::uint32_t, PDFObject> objects;
  };
  const Case cases[] = {
      {"FirstChar", "FirstChar", ref(1), {{1, 32}}},
      {"Widths", "Widths", ref(1), {{1, Array{278, 0, 667}}}},
      {"a Widths element", "Widths", Array{278, ref(1), 667}, {{1, 0}}},
      {"every Widths element", "Widths", Array{ref(1), ref(2), ref(3)}, {{1, 278}, {2, 0}, {3, 667}}},
      {"a chain of references", "FirstChar", ref(1), {{1, ref(2)}, {2, 32}}},
      {"BaseFont", "BaseFont", ref(1), {{1, name("AAAAAA+Arial,Bold")}}},
      {"Subtype", "Subtype", ref(1), {{1, name("TrueType")}}},
      {"descriptor", "FontDescriptor", ref(1), {{1, PDFObject(descriptor)}}},
      {"MissingWidth", "FontDescriptor/MissingWidth", ref(1), {{1, 500}}},
      {"Descent", "FontDescriptor/Descent", ref(1), {{1, -200}}},
      {"FontName", "FontDescriptor/FontName", ref(1), {{1, name("AAAAAA+Arial,Bold")}}},
  };
  for (const auto& c : cases) {
    Dict font_dict = simple;
    std::string key = c.key;
    // substr(15) drops the 15 characters of "FontDescriptor/", leaving the descriptor key, e.g.
    // "Descent".
    if (key.starts_with("FontDescriptor/")) {
      Dict d = descriptor;
      d.insert_or_assign(key.substr(15), c.replacement);
      font_dict.insert_or_assign("FontDescriptor", PDFObject(d));
    } else {
      font_dict.insert_or_assign(key, c.replacement);
    }
    Objects objects{c.objects};
    const Read got = read(font_dict, objects);
    EXPECT_EQ(got.widths, want.widths) << c.what;
    EXPECT_EQ(got.default_width, want.default_width) << c.what;
    EXPECT_EQ(got.descent, want.descent) << c.what;
    EXPECT_EQ(got.basefont, want.basefont) << c.what;
    EXPECT_EQ(got.fontname, want.fontname) << c.what;
  }
}

// Type0 numbers given by reference. In W, "1 [600 700]" sets CIDs 1 and 2, and "500 511 880" sets
// each CID from 500 through 511 to 880. With no DW the default is 1000. DW2 [900 -900] gives vy
// 900 and a default width of -900.
TEST(FontValues, CompositeFontNumbers) {
  const Objects objects{{{1, 500}, {2, Array{ref(3), 700}}, {3, 600}, {4, Array{900, ref(5)}}, {5, -900}, {6, 880}}};
  struct Case {
    const char* what;
    Dict font_dict;
    bool vertical;
    std::map<std::uint32_t, double> widths;
    double dw;
    double vy;
  };
  const Case cases[] = {
      {"DW", dict({{"DW", ref(1)}}), false, {}, 500, 0},
      {"W and its elements", dict({{"W", Array{1, ref(2), ref(1), 511, ref(6)}}}), false,
       {{1, 600}, {2, 700}, {500, 880}, {501, 880}, {502, 880}, {503, 880}, {504, 880}, {505, 880}, {506, 880},
        {507, 880}, {508, 880}, {509, 880}, {510, 880}, {511, 880}},
       1000, 0},
      {"DW2 and its elements", dict({{"Encoding", name("Identity-V")}, {"DW2", ref(4)}}), true, {}, -900, 900},
  };
  for (const auto& c : cases) {
    const Read got = read(c.font_dict, objects, true);
    EXPECT_EQ(got.widths, c.widths) << c.what;
    EXPECT_EQ(got.default_width, c.dw) << c.what;
    EXPECT_EQ(got.vy, c.vy) << c.what;
  }
}

// Each case puts the same unresolvable value in every entry. FirstChar then reads as 0 and the
// unresolvable Widths element is left out, giving only {0: 250}. The descent reads -0.25 and the
// name falls back to "F1", as it would with those entries absent.
TEST(FontValues, UnresolvableReferencesReadAsAbsent) {
  struct Case {
    const char* what;
    PDFObject value;
  };
  // a reference to nothing, to itself, and two that name each other
  const Case cases[] = {{"missing", ref(7)}, {"itself", ref(90)}, {"cycle", ref(91)}};
  const Objects objects;
  for (const auto& c : cases) {
    const Read got = read(dict({{"Subtype", name("Type1")}, {"FirstChar", c.value}, {"Widths", Array{250, c.value}},
                                {"BaseFont", c.value},
                                {"FontDescriptor", PDFObject(dict({{"Descent", c.value}, {"MissingWidth", c.value}}))}}),
                          objects);
    EXPECT_EQ(got.widths, (std::map<std::uint32_t, double>{{0, 250}})) << c.what;
    EXPECT_EQ(got.default_width, 0) << c.what;
    EXPECT_EQ(got.descent, -0.25) << c.what;
    EXPECT_EQ(got.fontname, "F1") << c.what;
  }
}

// Subtype, FontMatrix and one matrix element are all references. The matrix resolves to [0.01 0 0
// 0.01 0 0], so Descent -30 reads as -30 × 0.01 = -0.3, while the width 60 stays unscaled. NEAR
// allows for rounding with 0.01.
TEST(FontValues, Type3MatrixByReference) {
  const Objects objects{{{1, Array{0.01, 0, 0, ref(2), 0, 0}}, {2, 0.01}, {3, name("Type3")}}};
  const Read got = read(dict({{"Subtype", ref(3)}, {"FontMatrix", ref(1)}, {"Widths", Array{60}},
                              {"FontDescriptor", PDFObject(dict({{"Descent", -30}}))}}),
                        objects);
  EXPECT_NEAR(got.descent, -0.3, 1e-12);
  EXPECT_EQ(got.widths, (std::map<std::uint32_t, double>{{0, 60}}));
  EXPECT_NEAR(got.default_width, 0, 1e-12);
}

}  // namespace
}  // namespace vantrel::font
