#include "layout/analysis/soa.h"

#include <algorithm>
#include <cmath>

namespace vantrel::layout {

namespace {

bool strictly_overlaps(const SoABox& b, const SoABox& q) noexcept {
  return b[0] < q[2] && -b[2] < -q[0] && b[1] < q[3] && -b[3] < -q[1];
}

// What the packed tree can hold: finite and in order (its node boxes are
// then conservative for the strict test, whatever the query).
bool tree_fit(const SoABox& b) noexcept {
  return std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2]) && std::isfinite(b[3]) &&
         b[0] <= b[2] && b[1] <= b[3];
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

void RectSoA::overlap_into(const SoABox& q, std::vector<std::uint32_t>& out) const {
  out.clear();
  const double qx1 = q[2], qy1 = q[3], nqx0 = -q[0], nqy0 = -q[1];
  const std::size_t entries = x0.size();
  for (std::size_t k = 0; k < entries; ++k) {
    // Both lanes evaluated without branches, so the compiler can pair them.
    const bool a = (x0[k][0] < qx1) & (x1[k][0] < nqx0) & (y0[k][0] < qy1) & (y1[k][0] < nqy0);
    const bool b = (x0[k][1] < qx1) & (x1[k][1] < nqx0) & (y0[k][1] < qy1) & (y1[k][1] < nqy0);
    if (a) out.push_back(static_cast<std::uint32_t>(2 * k));
    if (b && 2 * k + 1 < len) out.push_back(static_cast<std::uint32_t>(2 * k + 1));
  }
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
  std::vector<utils::PackedRTree::Entry> entries;
  entries.reserve(bboxes.size());
  for (std::size_t i = 0; i < bboxes.size(); ++i) {
    if (tree_fit(bboxes[i]))
      entries.push_back({i, bboxes[i]});
    else
      outside_.push_back(static_cast<std::uint32_t>(i));
  }
  tree_.emplace(entries);
}

void LineIndex::overlap_into(const SoABox& q, std::vector<std::uint32_t>& out) const {
  if (!tree_) {
    soa_.overlap_into(q, out);
    return;
  }
  out.clear();
  // A NaN in the query fails every comparison of the strict test.
  if (std::isnan(q[0]) || std::isnan(q[1]) || std::isnan(q[2]) || std::isnan(q[3])) return;
  utils::PackedRTree::InlineStack stack;
  tree_->search(q, stack, [&](std::size_t i) {
    if (strictly_overlaps(boxes_[i], q)) out.push_back(static_cast<std::uint32_t>(i));
    return false;
  });
  for (std::uint32_t i : outside_)
    if (strictly_overlaps(boxes_[i], q)) out.push_back(i);
  std::sort(out.begin(), out.end());
}

}  // namespace vantrel::layout
