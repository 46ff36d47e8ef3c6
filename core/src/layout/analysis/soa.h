// Line boxes in structure-of-arrays form for the neighbour search of box
// grouping, and an index over them for pages with many lines. Both answer the
// same question with the same result: the positions, ascending, whose box
// strictly overlaps a query box (touching is no overlap, a NaN never
// overlaps).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "utils/packed_rtree.h"

namespace vantrel::layout {

using SoABox = std::array<double, 4>;  // x0, y0, x1, y1

struct RectSoA {
  // Two boxes per entry; x1 and y1 stored negated, so that all four overlap
  // conditions are "stored < bound". An odd last slot holds +0.0 and is never reported.
  std::vector<std::array<double, 2>> x0;
  std::vector<std::array<double, 2>> y0;
  std::vector<std::array<double, 2>> x1;
  std::vector<std::array<double, 2>> y1;
  std::size_t len = 0;

  static RectSoA from_bboxes(std::span<const SoABox> bboxes, std::size_t n);
  std::vector<std::uint32_t> overlap_simd(const SoABox& query) const;
  // The same, appended to `out` (cleared first), reusing its storage; stops
  // and answers false once more than `limit` are found (`out` then holds
  // only some of them).
  bool overlap_into(const SoABox& query, std::vector<std::uint32_t>& out, std::size_t limit = SIZE_MAX) const;
};

// The neighbour search over n boxes: a plain scan of the structure of arrays
// for few boxes, packed R-trees for many (one over the plain boxes, one over
// the stand-ins of infinite or inverted ones, so that a few such boxes do not
// spoil the first tree's order). Results are identical to
// RectSoA::overlap_simd, and the search stops the same way past `limit`:
// its work grows with what it reports up to the limit, never with all the
// boxes a query overlaps.
class LineIndex {
 public:
  explicit LineIndex(std::span<const SoABox> bboxes);
  bool overlap_into(const SoABox& query, std::vector<std::uint32_t>& out, std::size_t limit = SIZE_MAX) const;

  // Below this many boxes the scan is at least as fast as the tree.
  static constexpr std::size_t kIndexFrom = 128;

 private:
  std::span<const SoABox> boxes_;
  RectSoA soa_;
  std::optional<utils::PackedRTree> tree_;
  std::optional<utils::PackedRTree> odd_tree_;
};

}  // namespace vantrel::layout
