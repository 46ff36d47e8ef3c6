// Path construction (m, l, c, v, y, h, re) and painting (S, s, f, F, f*, B,
// B*, b, b*, n). Coordinates are kept as written; the device applies the CTM.
#include "interp/interpreter.h"

#include <algorithm>

namespace vantrel::interp {

using Seg = PathSegment;

void PDFPageInterpreter::do_m(double x, double y) {
  curpath_.emplace_back(Seg::MoveTo{x, y});
  current_point_ = Point{x, y};
}

void PDFPageInterpreter::do_l(double x, double y) {
  curpath_.emplace_back(Seg::LineTo{x, y});
  current_point_ = Point{x, y};
}

void PDFPageInterpreter::do_c(const double* v) {
  curpath_.emplace_back(Seg::CurveTo{v[0], v[1], v[2], v[3], v[4], v[5]});
  current_point_ = Point{v[4], v[5]};
}

void PDFPageInterpreter::do_v(const double* v) {
  const Point c = current_point_.value_or(Point{0.0, 0.0});
  curpath_.emplace_back(Seg::CurveTo{c[0], c[1], v[0], v[1], v[2], v[3]});
  current_point_ = Point{v[2], v[3]};
}

void PDFPageInterpreter::do_y(const double* v) {
  curpath_.emplace_back(Seg::CurveTo{v[0], v[1], v[2], v[3], v[2], v[3]});
  current_point_ = Point{v[2], v[3]};
}

void PDFPageInterpreter::do_h() { curpath_.emplace_back(Seg::ClosePath{}); }

void PDFPageInterpreter::do_re(const double* v) {
  const double x = v[0], y = v[1], w = v[2], h = v[3];
  curpath_.emplace_back(Seg::MoveTo{x, y});
  curpath_.emplace_back(Seg::LineTo{x + w, y});
  curpath_.emplace_back(Seg::LineTo{x + w, y + h});
  curpath_.emplace_back(Seg::LineTo{x, y + h});
  curpath_.emplace_back(Seg::ClosePath{});
  current_point_ = Point{x, y};
}

void PDFPageInterpreter::paint(bool close, bool stroke, bool fill, bool evenodd) {
  if (close) curpath_.emplace_back(Seg::ClosePath{});
  // A device may make an item of each subpath: each is a mark, and a path
  // past the page's marks is not painted.
  std::uint64_t subpaths = 0;
  for (const PathSegment& seg : curpath_) subpaths += seg.kind() == PathSegment::Kind::MoveTo;
  subpaths = std::max<std::uint64_t>(subpaths, curpath_.empty() ? 0 : 1);
  if (take_marks(subpaths) < subpaths) {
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

void PDFPageInterpreter::do_n() {
  curpath_.clear();
  current_point_.reset();
}

}  // namespace vantrel::interp
