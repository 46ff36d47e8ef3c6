/*
 * Checks two things: a device that implements nothing accepts every PDFDevice call, including
 * empty paths, empty text and a null property list, without failing, and the value types
 * PathSegment, PDFTextSeqItem and PDFStackValue keep the alternative they were built with and nest
 * inside one another.
 */
#include "interp/device.h"

#include <gtest/gtest.h>

#include "model/objects.h"
#include "parser/ps_token.h"

namespace vantrel::interp {
namespace {

TEST(Device, ADeviceThatImplementsNothingAcceptsEveryCall) {
  PDFNullDevice dev;
  // Calls go through the base reference, as the interpreter makes them.
  PDFDevice& d = dev;
  model::PDFGraphicState gs;
  model::PDFTextState ts;
  const std::vector<PathSegment> path{PathSegment::MoveTo{1, 2}, PathSegment::ClosePath{}};
  const std::vector<PDFTextSeqItem> seq{PDFTextSeqItem::bytes("ab"), PDFTextSeqItem::number(-250)};
  d.begin_page(1, {0, 0, 612, 792}, utils::MATRIX_IDENTITY);
  d.set_ctm(utils::MATRIX_IDENTITY);
  d.paint_path(gs, true, false, false, path);
  // An empty path and an empty text sequence are edge cases that must be accepted too.
  d.paint_path(gs, true, false, false, {});
  d.render_string(ts, seq, gs.ncs, gs);
  d.render_string(ts, {}, gs.ncs, gs);
  d.begin_figure("Im0", {0, 0, 1, 1}, utils::MATRIX_IDENTITY);
  d.render_image("Im0", model::PDFStream{});
  d.end_figure("Im0");
  const parser::PSLiteral tag("P");
  PropertyList props;
  d.begin_tag(tag, &props);
  d.end_tag();
  d.do_tag(tag, nullptr);
  d.end_page(1);
  // render_string gets the text state by mutable reference; this device leaves its line matrix at
  // zero.
  EXPECT_EQ(ts.linematrix, (std::array<double, 2>{0, 0}));
}

TEST(Device, ValuesKeepTheirVariantAndNest) {
  EXPECT_EQ(PathSegment(PathSegment::CurveTo{1, 2, 3, 4, 5, 6}).kind(), PathSegment::Kind::CurveTo);
  EXPECT_NE(PathSegment(PathSegment::MoveTo{1, 2}), PathSegment(PathSegment::LineTo{1, 2}));
  const auto n = PDFTextSeqItem::number(3);
  ASSERT_TRUE(n.if_number());
  EXPECT_EQ(*n.if_number(), 3.0);
  EXPECT_FALSE(n.if_bytes());

  PropertyList inner;
  inner.emplace("MCID", PDFStackValue(std::int64_t{3}));
  PDFStackValue::Array arr{PDFStackValue(true), PDFStackValue::name("a"), PDFStackValue::string("b"),
                           PDFStackValue(PDFStackValue::Dict(inner))};
  PropertyList outer;
  outer.emplace("X", PDFStackValue(std::move(arr)));
  const PDFStackValue v(outer);
  const PDFStackValue copy = v;
  // The copy compares equal all the way down through the array and the inner dictionary.
  EXPECT_EQ(copy, v);
  ASSERT_TRUE(copy.if_dict());
  const auto& x = *copy.if_dict()->at("X").if_array();
  EXPECT_EQ(x[1].kind(), PDFStackValue::Kind::Name);
  EXPECT_EQ(*x[3].if_dict()->at("MCID").if_int(), 3);
  // An integer and a real of the same value differ, because the kind counts in equality.
  EXPECT_NE(PDFStackValue(std::int64_t{1}), PDFStackValue(1.0));
}

}  // namespace
}  // namespace vantrel::interp
