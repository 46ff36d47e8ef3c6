/*
 * Checks the XObject helpers directly. It covers reading a BBox or matrix with and without a
 * resolver for references, turning an inline image dictionary into a stream and naming inline
 * images, and the environment switch that gates trace_xobj output on standard error.
 */
#include "interp/xobjects.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "interp/interpreter.h"
#include "map_resolver.h"

namespace vantrel::interp {
namespace {

using model::PDFObject;
using parser::PSToken;

TEST(XObjectHelpers, BBoxIsAnArrayOfFourNumbers) {
  using model::Array;
  const struct {
    std::optional<PDFObject> obj;
    std::optional<Rect> want;
  } cases[] = {
      {PDFObject(Array{PDFObject(10), PDFObject(20.5), PDFObject(0), PDFObject(-1)}), Rect{10, 20.5, 0, -1}},
      {PDFObject(Array{PDFObject(0), PDFObject(0), PDFObject(1), PDFObject(1), PDFObject::name("x")}),
       Rect{0, 0, 1, 1}},
      {PDFObject(Array{PDFObject(0), PDFObject(0), PDFObject(10)}), std::nullopt},
      {PDFObject(Array{PDFObject(0), PDFObject(0), PDFObject(10), PDFObject::name("x")}), std::nullopt},
      {PDFObject(model::PDFObjRef{4, 0}), std::nullopt},
      {PDFObject(3), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  // Null, a non-array, a reference with no resolver, fewer than four entries, or a non-number
  // among the first four all give nullopt. Entries past the fourth are ignored, and the numbers
  // are kept as given, unordered, as in 10 20.5 0 -1.
  for (const auto& c : cases) EXPECT_EQ(parse_bbox(c.obj ? &*c.obj : nullptr), c.want);
}

// The box and the matrix, and each of their elements, may be given by
// reference; a reference that names nothing reads as absent.
TEST(XObjectHelpers, BBoxAndMatrixGivenByReference) {
  using model::Array;
  using test_refs::ref;
  const test_refs::MapResolver r({{4, PDFObject(Array{PDFObject(0), ref(5), PDFObject(10), ref(6)})},
                                {5, PDFObject(2.5)},
                                {6, PDFObject(7)},
                                {7, PDFObject(Array{PDFObject(2), ref(5), PDFObject(0), ref(6), PDFObject(1), ref(5)})}});
  const PDFObject box = ref(4), lost = ref(9);
  EXPECT_EQ(parse_bbox(&box, &r), (Rect{0, 2.5, 10, 7}));
  EXPECT_EQ(parse_bbox(&lost, &r), std::nullopt);
  // Without a resolver, even a reference to a valid box gives nullopt.
  EXPECT_EQ(parse_bbox(&box, nullptr), std::nullopt);
  const PDFObject in_place(Array{PDFObject(0), PDFObject(0), ref(9), PDFObject(1)});
  // One element naming no object makes the whole box absent.
  EXPECT_EQ(parse_bbox(&in_place, &r), std::nullopt);
  const PDFObject m = ref(7);
  EXPECT_EQ(PDFPageInterpreter::parse_matrix(&m, &r), (Matrix{2, 2.5, 0, 7, 1, 2.5}));
  // A matrix that cannot be read falls back to the identity rather than to no value.
  EXPECT_EQ(PDFPageInterpreter::parse_matrix(&lost, &r), utils::MATRIX_IDENTITY);
}

TEST(XObjectHelpers, InlineImageKeysExpandedAndValuesOneLevelDeep) {
  PSToken::Dict d;
  d.emplace("W", PSToken(4));
  d.emplace("H", PSToken(4));
  d.emplace("BPC", PSToken(8));
  d.emplace("CS", PSToken::literal("G"));
  d.emplace("IM", PSToken(false));
  d.emplace("F", PSToken(PSToken::Array{PSToken::literal("AHx"), PSToken(parser::Keyword::from_bytes("k"))}));
  d.emplace("D", PSToken(PSToken::Array{PSToken(1.0), PSToken(0)}));
  d.emplace("w", PSToken(9));  // case matters
  d.emplace("I", PSToken(parser::Keyword::from_bytes("true")));
  PSToken::Dict parms;
  parms.emplace("Columns", PSToken(8));
  parms.emplace("Sub", PSToken(PSToken::Array{PSToken(1), PSToken(2)}));
  d.emplace("DP", PSToken(parms));
  model::PDFStream s = inline_image_stream(d, "\x01\x02");
  EXPECT_EQ(s.get_data(), "\x01\x02");
  // The stream has no object id.
  EXPECT_FALSE(s.objid());
  const model::Dict& a = s.attrs;
  EXPECT_EQ(a.size(), 10u);
  EXPECT_EQ(a.at("Width"), PDFObject(4));
  EXPECT_EQ(a.at("Height"), PDFObject(4));
  EXPECT_EQ(a.at("BitsPerComponent"), PDFObject(8));
  EXPECT_EQ(a.at("ColorSpace"), PDFObject::name("G"));
  EXPECT_EQ(a.at("ImageMask"), PDFObject(false));
  EXPECT_EQ(a.at("Filter"), PDFObject(model::Array{PDFObject::name("AHx")}));
  EXPECT_EQ(a.at("D"), PDFObject(model::Array{PDFObject(1.0), PDFObject(0)}));
  EXPECT_EQ(a.at("w"), PDFObject(9));
  EXPECT_TRUE(a.at("I").is_null());
  const model::Dict& dp = a.at("DecodeParms").as_dict();
  EXPECT_EQ(dp.at("Columns"), PDFObject(8));
  EXPECT_TRUE(dp.at("Sub").is_null());

  PSToken::Dict chain;
  chain.emplace("DP", PSToken(PSToken::Array{PSToken(PSToken::Dict{{"K", PSToken(-1)}})}));
  // A DP array whose only element is a dict converts to an empty array.
  EXPECT_EQ(inline_image_stream(chain, "").attrs.at("DecodeParms"), PDFObject(model::Array{}));
  EXPECT_EQ(inline_image_name(0), "inline0");
  EXPECT_EQ(inline_image_name(12), "inline12");
}

TEST(XObjectHelpers, TraceSwitchReadOnEveryUse) {
  const struct {
    const char* value;
    bool on;
  } cases[] = {{"1", true}, {"true", false}, {"01", false}, {"", false}, {"1 ", false}, {nullptr, false}};
  for (const auto& c : cases) {
    if (c.value)
      setenv("VANTREL_DEBUG_XOBJ", c.value, 1);
    else
      unsetenv("VANTREL_DEBUG_XOBJ");
    // The switch is read afresh on each call, so each setenv takes effect at once; anything but
    // exactly "1", even "1 " or an empty value, is off.
    EXPECT_EQ(debug_xobj_enabled(), c.on) << (c.value ? c.value : "unset");
    testing::internal::CaptureStderr();
    trace_xobj("Do XObject: Fm0");
    // When on, trace_xobj writes the message and a newline to standard error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.on ? "Do XObject: Fm0\n" : "");
  }
  unsetenv("VANTREL_DEBUG_XOBJ");
}

}  // namespace
}  // namespace vantrel::interp
