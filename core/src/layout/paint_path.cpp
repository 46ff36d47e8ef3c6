// Painted paths into lines, rectangles and curves, one item per sub-path,
// in page coordinates.
#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "layout/analyzer.h"
#include "layout/color_cache.h"

namespace vantrel::layout {

std::vector<PathOperation> path_segments_to_path_ops(std::span<const interp::PathSegment> path) {
  std::vector<PathOperation> out;
  path_segments_to_path_ops(path, out);
  return out;
}

void path_segments_to_path_ops(std::span<const interp::PathSegment> path, std::vector<PathOperation>& out) {
  out.clear();
  out.reserve(path.size());
  for (const interp::PathSegment& seg : path) {
    PathOperation op;
    std::visit(
        [&op](const auto& s) {
          using S = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<S, interp::PathSegment::MoveTo>) {
            op = PathOperation{'m', 2, {s.x, s.y}};
          } else if constexpr (std::is_same_v<S, interp::PathSegment::LineTo>) {
            op = PathOperation{'l', 2, {s.x, s.y}};
          } else if constexpr (std::is_same_v<S, interp::PathSegment::CurveTo>) {
            op = PathOperation{'c', 6, {s.x1, s.y1, s.x2, s.y2, s.x3, s.y3}};
          } else {
            op = PathOperation{'h', 0, {}};
          }
        },
        seg.value);
    out.push_back(op);
  }
}

void PDFLayoutAnalyzer::paint_path(const model::PDFGraphicState& gstate, bool stroke, bool fill, bool evenodd,
                                   std::span<const PathOperation> path) {
  if (path.empty() || path.front().letter != 'm') return;
  std::size_t moves = 0;
  for (const PathOperation& op : path) moves += op.letter == 'm';
  if (moves == 1) {
    paint_single(gstate, stroke, fill, evenodd, path);
    return;
  }
  // Each run of a move and the non-move operators after it is a sub-path
  // (the non-overlapping matches of "m[^m]+", left to right). A move
  // followed directly by another move, or standing last, paints nothing.
  const std::size_t n = path.size();
  std::size_t i = 0;
  while (i < n) {
    if (path[i].letter != 'm') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < n && path[j].letter != 'm') ++j;
    if (j > i + 1) paint_single(gstate, stroke, fill, evenodd, path.subspan(i, j - i));
    i = j;
  }
}

void PDFLayoutAnalyzer::paint_single(const model::PDFGraphicState& gstate, bool stroke, bool fill, bool evenodd,
                                     std::span<const PathOperation> path) {
  const Matrix& m = ctm_;
  auto xf = [&m](double x, double y) { return utils::apply_matrix_pt(m, {x, y}); };

  std::string shape;
  shape.reserve(path.size());
  std::vector<Point>& pts = pts_scratch_;
  pts.clear();
  pts.reserve(path.size());
  utils::OriginalPath transformed;
  if (keep_original_paths_) transformed.reserve(path.size());
  const PathOperation& first = path.front();
  const Point first_raw{first.operands[first.count - 2], first.operands[first.count - 1]};
  for (const PathOperation& op : path) {
    shape.push_back(op.letter);
    if (op.count >= 2) {
      pts.push_back(xf(op.operands[op.count - 2], op.operands[op.count - 1]));
    } else {
      // A close-path stands for the point the sub-path started at.
      pts.push_back(xf(first_raw[0], first_raw[1]));
    }
    if (!keep_original_paths_) continue;
    transformed.add_op(op.letter);
    for (std::size_t k = 0; k + 1 < op.count; k += 2) transformed.add_point(xf(op.operands[k], op.operands[k + 1]));
  }

  // A final line back to the start before a close-path is the close-path's
  // own segment: drop it, so that m l l l l h reads as m l l l h.
  if (shape.size() >= 4 && shape.ends_with("lh") && pts.size() >= 2 && pts[pts.size() - 2] == pts[0]) {
    shape.resize(shape.size() - 2);
    shape.push_back('h');
    pts.pop_back();
  }

  const arena::ColorId scolor = intern_color(arena_, gstate.scolor);
  const arena::ColorId ncolor = intern_color(arena_, gstate.ncolor);
  if (!cur_item_) return;
  auto finish = [&](auto&& item) {
    item.linewidth = gstate.linewidth;
    item.stroke = stroke;
    item.fill = fill;
    item.evenodd = evenodd;
    item.stroking_color = scolor;
    item.non_stroking_color = ncolor;
    if (keep_original_paths_) item.original_path.emplace(std::move(transformed));
    if (gstate.dash) item.dashing_style.emplace(*gstate.dash);
    item.mcid = current_mcid();
    item.tag = current_tag_key();
    cur_item_->add(std::move(item));
  };

  if (shape == "ml" || shape == "mlh") {
    arena::ArenaLine line;
    line.p0 = pts[0];
    line.p1 = pts[1];
    finish(std::move(line));
    return;
  }
  if ((shape == "mlllh" || shape == "mllll") && pts.size() >= 5) {
    const auto [x0, y0] = pts[0];
    const auto [x1, y1] = pts[1];
    const auto [x2, y2] = pts[2];
    const auto [x3, y3] = pts[3];
    const auto [x4, y4] = pts[4];
    const bool is_closed_loop = x4 == x0 && y4 == y0;
    const bool has_square_coordinates =
        (approx_eq(x0, x1) && approx_eq(y1, y2) && approx_eq(x2, x3) && approx_eq(y3, y0)) ||
        (approx_eq(y0, y1) && approx_eq(x1, x2) && approx_eq(y2, y3) && approx_eq(x3, x0));
    if (is_closed_loop && has_square_coordinates) {
      // The first and third corners as they come, not sorted.
      arena::ArenaRect rect;
      rect.bbox = {x0, y0, x2, y2};
      finish(std::move(rect));
      return;
    }
  }
  arena::ArenaCurve curve;
  curve.pts.assign(pts.begin(), pts.end());
  finish(std::move(curve));
}

}  // namespace vantrel::layout
