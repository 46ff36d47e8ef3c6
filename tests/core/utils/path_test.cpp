// A path as painted keeps each operator with exactly its own points, in
// order, however it was built.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "utils/path.h"

namespace vantrel::utils {
namespace {

std::vector<PathOp> ops_of(const OriginalPath& p) {
  std::vector<PathOp> out;
  for (const auto& [letter, points] : p) out.emplace_back(letter, std::vector<Point>(points.begin(), points.end()));
  return out;
}

TEST(OriginalPath, EachOperatorKeepsItsOwnPoints) {
  const std::vector<std::vector<PathOp>> cases = {
      {},
      {{'h', {}}},
      {{'m', {{0, 0}}}, {'l', {{1, 0}}}, {'l', {{1, 1}}}, {'l', {{0, 1}}}, {'h', {}}},
      {{'m', {{100, 0}}}, {'c', {{101, 1}, {102, 2}, {103, 0}}}, {'v', {{1, 2}, {3, 4}}}, {'h', {}}, {'m', {{5, 5}}}},
      {{'h', {}}, {'h', {}}, {'l', {{-0.0, 1e300}}}},
  };
  for (const auto& want : cases) {
    OriginalPath by_ops;
    OriginalPath by_points;
    for (const auto& [letter, points] : want) {
      by_ops.emplace_back(letter, points);
      by_points.add_op(letter);
      for (const Point& p : points) by_points.add_point(p);
    }
    EXPECT_EQ(by_ops.size(), want.size());
    EXPECT_EQ(by_ops.empty(), want.empty());
    EXPECT_EQ(ops_of(by_ops), want);
    EXPECT_EQ(ops_of(by_points), want);
    EXPECT_TRUE(by_ops == by_points);
    const OriginalPath copy = by_ops;
    EXPECT_EQ(ops_of(copy), want);
  }
  const OriginalPath listed{{'m', {{1, 2}}}, {'h', {}}};
  EXPECT_EQ(ops_of(listed), (std::vector<PathOp>{{'m', {{1, 2}}}, {'h', {}}}));
}

// Equal only with the same operators and the same points per operator: the
// same points split differently between operators differ.
TEST(OriginalPath, EqualityTellsWhereEachPointBelongs) {
  const OriginalPath a{{'m', {{0, 0}, {1, 1}}}, {'l', {}}};
  const OriginalPath b{{'m', {{0, 0}}}, {'l', {{1, 1}}}};
  const OriginalPath c{{'m', {{0, 0}}}, {'c', {{1, 1}}}};
  const OriginalPath d{{'m', {{0, 0}}}, {'l', {{1, 1}}}};
  EXPECT_FALSE(a == b);
  EXPECT_FALSE(b == c);
  EXPECT_TRUE(b == d);
}

}  // namespace
}  // namespace vantrel::utils
