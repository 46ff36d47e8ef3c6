// Ruling lines for table detection: the sides of rectangles, the segments of
// curves, rules inferred from aligned words, and the clean-up that snaps
// nearly collinear edges onto one line and joins touching pieces.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "layout/table/table_objects.h"

namespace vantrel::table {

// Top, bottom, left, right side, in that order ("rect_edge").
std::vector<EdgeObj> rect_to_edges(const BBox& box);

// One edge per consecutive pair of points.
std::vector<EdgeObj> curve_to_edges(std::span<const Point> points, std::string_view object_type);

// Horizontal rules at the top and bottom of every row of at least
// `word_threshold` words, all spanning the rows' common x range.
std::vector<EdgeObj> words_to_edges_h(const std::vector<WordObj>& words, std::uint32_t word_threshold);

// Vertical rules at the left of every column of aligned words and one at the
// right of the rightmost.
std::vector<EdgeObj> words_to_edges_v(const std::vector<WordObj>& words, std::uint32_t word_threshold);

std::vector<EdgeObj> filter_edges(const std::vector<EdgeObj>& edges, std::optional<Orientation> orientation,
                                  std::optional<std::string_view> object_type, double min_length);

// Snap (when a snap tolerance is positive), then join collinear pieces.
// Output: horizontal edges by position, then vertical ones by position.
std::vector<EdgeObj> merge_edges(std::vector<EdgeObj> edges, double snap_x_tolerance,
                                 double snap_y_tolerance, double join_x_tolerance,
                                 double join_y_tolerance);

// The edges of the explicit lines of one direction.
std::vector<EdgeObj> explicit_edges(const std::vector<ExplicitLine>& lines, Orientation orientation,
                                    const BBox& page_bbox);

}  // namespace vantrel::table
