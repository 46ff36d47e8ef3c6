// Path construction (m, l, c, v, y, h, re) and painting (S, s, f, F, f*, B,
// B*, b, b*, n). Coordinates are kept as written; the device applies the CTM.
#include "interp/interpreter.h"

#include <algorithm>

#include "error/input_limits.h"

namespace vantrel::interp {

using Seg = PathSegment;

bool PDFPageInterpreter::push_segment(const PathSegment& seg) {
  if (!take_bytes(limits::kPageBytesPerPathSegment)) {
    drop_path();
    return false;
  }
  curpath_.push_back(seg);
  return true;
}

void PDFPageInterpreter::drop_path() noexcept {
  bytes_left_ += curpath_.size() * limits::kPageBytesPerPathSegment;
  curpath_.clear();
  current_point_.reset();
}

// A segment past the page's bytes drops the path, which then has no
// current point.
void PDFPageInterpreter::do_m(double x, double y) {
  if (push_segment(Seg::MoveTo{x, y})) current_point_ = Point{x, y};
}

void PDFPageInterpreter::do_l(double x, double y) {
  if (push_segment(Seg::LineTo{x, y})) current_point_ = Point{x, y};
}

void PDFPageInterpreter::do_c(const double* v) {
  if (push_segment(Seg::CurveTo{v[0], v[1], v[2], v[3], v[4], v[5]})) current_point_ = Point{v[4], v[5]};
}

void PDFPageInterpreter::do_v(const double* v) {
  const Point c = current_point_.value_or(Point{0.0, 0.0});
  if (push_segment(Seg::CurveTo{c[0], c[1], v[0], v[1], v[2], v[3]})) current_point_ = Point{v[2], v[3]};
}

void PDFPageInterpreter::do_y(const double* v) {
  if (push_segment(Seg::CurveTo{v[0], v[1], v[2], v[3], v[2], v[3]})) current_point_ = Point{v[2], v[3]};
}

void PDFPageInterpreter::do_h() { push_segment(Seg::ClosePath{}); }

void PDFPageInterpreter::do_re(const double* v) {
  const double x = v[0], y = v[1], w = v[2], h = v[3];
  if (!take_bytes(5 * limits::kPageBytesPerPathSegment)) {
    drop_path();
    return;
  }
  curpath_.emplace_back(Seg::MoveTo{x, y});
  curpath_.emplace_back(Seg::LineTo{x + w, y});
  curpath_.emplace_back(Seg::LineTo{x + w, y + h});
  curpath_.emplace_back(Seg::LineTo{x, y + h});
  curpath_.emplace_back(Seg::ClosePath{});
  current_point_ = Point{x, y};
}

void PDFPageInterpreter::paint(bool close, bool stroke, bool fill, bool evenodd) {
  if (close && !push_segment(Seg::ClosePath{})) return;
  // A device may make an item of each subpath: each is a mark, and costs
  // bytes by its segments as the devices and layout keep them. A path past
  // the page's marks or bytes is not painted.
  std::uint64_t subpaths = 0;
  for (const PathSegment& seg : curpath_) subpaths += seg.kind() == PathSegment::Kind::MoveTo;
  subpaths = std::max<std::uint64_t>(subpaths, curpath_.empty() ? 0 : 1);
  const std::uint64_t segments = curpath_.size();
  // What the path took while it was built is given back first.
  bytes_left_ += segments * limits::kPageBytesPerPathSegment;
  if (take_marks(subpaths, limits::kPageBytesPerPaintedSubpath) < subpaths ||
      !take_bytes(segments * limits::kPageBytesPerPaintedSegment)) {
    curpath_.clear();
    current_point_.reset();
    return;
  }
  device_.paint_path(graphicstate_, stroke, fill, evenodd, curpath_);
  curpath_.clear();
  current_point_.reset();
}

void PDFPageInterpreter::do_S() { paint(false, true, false, false); }
void PDFPageInterpreter::do_s() { paint(true, true, false, false); }
void PDFPageInterpreter::do_f() { paint(false, false, true, false); }
void PDFPageInterpreter::do_f_star() { paint(false, false, true, true); }
void PDFPageInterpreter::do_B() { paint(false, true, true, false); }
void PDFPageInterpreter::do_B_star() { paint(false, true, true, true); }
void PDFPageInterpreter::do_b() { paint(true, true, true, false); }
void PDFPageInterpreter::do_b_star() { paint(true, true, true, true); }

void PDFPageInterpreter::do_n() { drop_path(); }

}  // namespace vantrel::interp
