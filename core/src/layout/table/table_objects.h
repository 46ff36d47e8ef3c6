// Plain value records of table detection: characters, edges, words and boxes
// in top-left page coordinates (x to the right, top and bottom downwards),
// and the settings that steer every stage.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "arena/types.h"

namespace vantrel::table {

// Interned-string key of a character's text, resolved through the page
// arena's lookup (the arena stays alive while the table work runs).
using TextKey = arena::StringId;

struct BBox {
  double x0 = 0.0;
  double top = 0.0;
  double x1 = 0.0;
  double bottom = 0.0;

  double width() const noexcept { return x1 - x0; }
  double height() const noexcept { return bottom - top; }
};

// Identity of an edge: the raw bit patterns of x0, top, x1, bottom.
struct BBoxKey {
  std::array<std::uint64_t, 4> bits{};
  friend bool operator==(const BBoxKey&, const BBoxKey&) = default;
  friend auto operator<=>(const BBoxKey&, const BBoxKey&) = default;
};

enum class Orientation : std::uint8_t { Horizontal = 0, Vertical = 1 };
enum class TextDir : std::uint8_t { Ttb = 0, Btt = 1, Ltr = 2, Rtl = 3 };
enum class TableProbePolicy : std::uint8_t { Auto = 0, Always = 1, Never = 2 };

struct CharObj {
  TextKey text{};
  double x0 = 0.0;
  double x1 = 0.0;
  double top = 0.0;
  double bottom = 0.0;
  double doctop = 0.0;
  double width = 0.0;
  double height = 0.0;
  double size = 0.0;
  bool upright = true;
};

// Origins of an edge; compared by content.
namespace edge_type {
inline constexpr std::string_view kLine = "line";
inline constexpr std::string_view kRectEdge = "rect_edge";
inline constexpr std::string_view kCurveEdge = "curve_edge";
inline constexpr std::string_view kWordEdge = "word_edge";
inline constexpr std::string_view kExplicitEdge = "explicit_edge";
}  // namespace edge_type

struct EdgeObj {
  double x0 = 0.0;
  double x1 = 0.0;
  double top = 0.0;
  double bottom = 0.0;
  double width = 0.0;
  double height = 0.0;
  std::optional<Orientation> orientation;
  std::string_view object_type = edge_type::kLine;  // always one of edge_type's static texts

  // Length along the edge's own direction.
  double length() const noexcept {
    return orientation == Orientation::Vertical ? height : width;
  }
  BBox bbox() const noexcept { return {x0, top, x1, bottom}; }
};

// Index of a char in the page's char list, and a borrowed char.
using CharId = std::uint32_t;
using CharRef = const CharObj*;

struct WordObj {
  std::string text;
  double x0 = 0.0;
  double x1 = 0.0;
  double top = 0.0;
  double bottom = 0.0;
  double doctop = 0.0;
  double width = 0.0;
  double height = 0.0;
  bool upright = true;
  TextDir direction = TextDir::Ltr;
};

using Point = std::pair<double, double>;

// A user-given rule.
struct ExplicitLine {
  struct Coord {
    double value = 0.0;
  };
  struct Edge {
    EdgeObj edge;
  };
  struct Rect {
    BBox box;
  };
  struct Curve {
    std::vector<Point> points;
  };
  std::variant<Coord, Edge, Rect, Curve> value;
};

struct PageGeometry {
  std::array<double, 4> page_bbox{};  // x0, top, x1, bottom (top-left frame); also the crop box
  std::array<double, 4> mediabox{};   // x0, y0, x1, y1 (PDF frame)
  double initial_doctop = 0.0;
  bool force_crop = false;
};

struct TextSettings {
  double x_tolerance = 3.0;
  double y_tolerance = 3.0;
  std::optional<double> x_tolerance_ratio;
  std::optional<double> y_tolerance_ratio;
  bool keep_blank_chars = false;
  bool use_text_flow = false;
  bool vertical_ttb = true;
  bool horizontal_ltr = true;
  TextDir line_dir = TextDir::Ttb;
  TextDir char_dir = TextDir::Ltr;
  std::optional<TextDir> line_dir_rotated;
  std::optional<TextDir> char_dir_rotated;
  std::string split_at_punctuation;
  bool expand_ligatures = true;
  bool layout = false;
};

struct TableSettings {
  TableProbePolicy probe_policy = TableProbePolicy::Auto;
  std::string vertical_strategy = "lines";
  std::string horizontal_strategy = "lines";
  std::vector<ExplicitLine> explicit_vertical_lines;
  std::vector<ExplicitLine> explicit_horizontal_lines;
  double snap_x_tolerance = 3.0;
  double snap_y_tolerance = 3.0;
  double join_x_tolerance = 3.0;
  double join_y_tolerance = 3.0;
  double edge_min_length = 3.0;
  double edge_min_length_prefilter = 1.0;
  std::uint32_t min_words_vertical = 3;
  std::uint32_t min_words_horizontal = 1;
  double intersection_x_tolerance = 3.0;
  double intersection_y_tolerance = 3.0;
  TextSettings text_settings;
  // A default-constructed record holds the defaults above; copies are deep.
};

// Page box of a geometry read as a box.
inline BBox page_bbox_of(const PageGeometry& g) noexcept {
  return {g.page_bbox[0], g.page_bbox[1], g.page_bbox[2], g.page_bbox[3]};
}

}  // namespace vantrel::table
