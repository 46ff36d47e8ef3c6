#include "layout/analysis/soa.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantrel::layout {

namespace {

bool strictly_overlaps(const SoABox& b, const SoABox& q) noexcept {
  return b[0] < q[2] && -b[2] < -q[0] && b[1] < q[3] && -b[3] < -q[1];
}

// A plain box: finite and in order.
bool tree_fit(const SoABox& b) noexcept {
  return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]) &&
         b[0] <= b[2] && b[1] <= b[3];
}

// A box that fails the strict test whatever the query: a NaN, or a low edge
// at +infinity or a high edge at -infinity.
bool never_overlaps(const SoABox& b) noexcept {
  constexpr double inf = std::numeric_limits<double>::infinity();
  return std::isnan(b[0]) || std::isnan(b[1]) || std::isnan(b[2]) || std::isnan(b[3]) || b[0] == inf ||
         b[1] == inf || b[2] == -inf || b[3] == -inf;
}

// A finite, ordered box that any query strictly overlapping `b` intersects
// (touching counts), for a box that may overlap but is infinite or
// inverted. Infinite edges become the largest finite values (a query past
// those cannot overlap `b` either); an inverted box overlaps a query only
// when the query strictly spans it, so its edges in order will do.
SoABox stand_in(const SoABox& b) noexcept {
  auto clamp = [](double v) {
    constexpr double big = std::numeric_limits<double>::max();
    return v < -big ? -big : (v > big ? big : v);
  };
  const double ax = clamp(b[0]), ay = clamp(b[1]), bx = clamp(b[2]), by = clamp(b[3]);
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

}  // namespace

RectSoA RectSoA::from_bboxes(std::span<const SoABox> bboxes, std::size_t n) {
  RectSoA s;
  s.len = n;
  const std::size_t entries = (n + 1) / 2;
  s.x0.assign(entries, {0.0, 0.0});
  s.y0.assign(entries, {0.0, 0.0});
  s.x1.assign(entries, {0.0, 0.0});
  s.y1.assign(entries, {0.0, 0.0});
  for (std::size_t i = 0; i < n; ++i) {
    const SoABox& b = bboxes[i];
    s.x0[i / 2][i % 2] = b[0];
    s.y0[i / 2][i % 2] = b[1];
    s.x1[i / 2][i % 2] = -b[2];
    s.y1[i / 2][i % 2] = -b[3];
  }
  return s;
}

bool RectSoA::overlap_into(const SoABox& q, std::vector<std::uint32_t>& out, std::size_t limit) const {
  out.clear();
  const double qx1 = q[2], qy1 = q[3], nqx0 = -q[0], nqy0 = -q[1];
  const std::size_t entries = x0.size();
  for (std::size_t k = 0; k < entries; ++k) {
    // Both lanes evaluated without branches, so the compiler can pair them.
    const bool a = (x0[k][0] < qx1) & (x1[k][0] < nqx0) & (y0[k][0] < qy1) & (y1[k][0] < nqy0);
    const bool b = (x0[k][1] < qx1) & (x1[k][1] < nqx0) & (y0[k][1] < qy1) & (y1[k][1] < nqy0);
    if (a) out.push_back(static_cast<std::uint32_t>(2 * k));
    if (b && 2 * k + 1 < len) out.push_back(static_cast<std::uint32_t>(2 * k + 1));
    if (out.size() > limit) return false;
  }
  return true;
}

std::vector<std::uint32_t> RectSoA::overlap_simd(const SoABox& query) const {
  std::vector<std::uint32_t> out;
  overlap_into(query, out);
  return out;
}

LineIndex::LineIndex(std::span<const SoABox> bboxes) : boxes_(bboxes) {
  if (bboxes.size() < kIndexFrom) {
    soa_ = RectSoA::from_bboxes(bboxes, bboxes.size());
    return;
  }
  std::vector<utils::PackedRTree::Entry> entries, odd;
  entries.reserve(bboxes.size());
  for (std::size_t i = 0; i < bboxes.size(); ++i) {
    if (tree_fit(bboxes[i]))
      entries.push_back({i, bboxes[i]});
    else if (!never_overlaps(bboxes[i]))
      odd.push_back({i, stand_in(bboxes[i])});
  }
  tree_.emplace(entries);
  if (!odd.empty()) odd_tree_.emplace(odd);
}

bool LineIndex::overlap_into(const SoABox& q, std::vector<std::uint32_t>& out, std::size_t limit) const {
  if (!tree_) return soa_.overlap_into(q, out, limit);
  out.clear();
  // A NaN in the query fails every comparison of the strict test.
  if (std::isnan(q[0]) || std::isnan(q[1]) || std::isnan(q[2]) || std::isnan(q[3])) return true;
  // The trees skip what only touches the query: boxes piled on a spot that
  // merely touch each other's queries are never walked one by one.
  utils::PackedRTree::InlineStack stack;
  auto visit = [&](std::size_t i) {
    if (strictly_overlaps(boxes_[i], q)) out.push_back(static_cast<std::uint32_t>(i));
    return out.size() > limit;
  };
  if (tree_->search<true>(q, stack, visit)) return false;
  // Stand-ins clamped to the largest finite values may only touch a query
  // that their box overlaps, so that tree is searched touching included.
  if (odd_tree_ && odd_tree_->search(q, stack, visit)) return false;
  std::sort(out.begin(), out.end());
  return true;
}

}  // namespace vantrel::layout
