#include "utils/packed_rtree.h"

#include <algorithm>
#include <cmath>

#include "utils/saturate.h"

namespace vantrel::utils {

namespace {

// Position of (x, y) on the Hilbert curve over a 2^16 x 2^16 grid. The
// quadrant turns are done with masks: branches here mispredict half the time.
std::uint32_t hilbert_index(std::uint32_t x, std::uint32_t y) {
  std::uint32_t d = 0;
  for (std::uint32_t s = 1u << 15; s > 0; s >>= 1) {
    const std::uint32_t rx = (x & s) ? 1 : 0;
    const std::uint32_t ry = (y & s) ? 1 : 0;
    d += s * s * ((3 * rx) ^ ry);
    // In the lower quadrants: mirror (lower right only), then transpose.
    const std::uint32_t mirror = (0u - (rx & (ry ^ 1u))) & 0xFFFFu;
    x ^= mirror;
    y ^= mirror;
    const std::uint32_t t = (x ^ y) & (0u - (ry ^ 1u));
    x ^= t;
    y ^= t;
  }
  return d;
}

}  // namespace

PackedRTree::PackedRTree(std::span<const Entry> entries) : num_items_(entries.size()) {
  const std::size_t n = entries.size();
  if (n == 0) return;

  // Centres at a quarter scale so that no sum or difference of finite
  // coordinates can overflow.
  std::vector<std::array<double, 2>> centres(n);
  double minx = 0, miny = 0, maxx = 0, maxy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Box& b = entries[i].box;
    centres[i] = {b[0] * 0.25 + b[2] * 0.25, b[1] * 0.25 + b[3] * 0.25};
    if (i == 0) {
      minx = maxx = centres[i][0];
      miny = maxy = centres[i][1];
    } else {
      minx = std::min(minx, centres[i][0]);
      maxx = std::max(maxx, centres[i][0]);
      miny = std::min(miny, centres[i][1]);
      maxy = std::max(maxy, centres[i][1]);
    }
  }
  const double w = maxx - minx, h = maxy - miny;
  std::vector<std::pair<std::uint32_t, std::size_t>> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double fx = w > 0 ? (centres[i][0] - minx) / w : 0.0;
    const double fy = h > 0 ? (centres[i][1] - miny) / h : 0.0;
    const auto hx = saturating_cast<std::uint32_t>(std::floor(fx * 65535.0));
    const auto hy = saturating_cast<std::uint32_t>(std::floor(fy * 65535.0));
    order[i] = {hilbert_index(std::min(hx, 65535u), std::min(hy, 65535u)), i};
  }
  // Ties keep item order, so the layout is deterministic.
  std::sort(order.begin(), order.end());

  const std::size_t total = n + n / (kNodeSize - 1) + 2;
  boxes_.reserve(total);
  indices_.reserve(total);
  for (const auto& o : order) {
    const std::size_t i = o.second;
    boxes_.push_back(entries[i].box);
    indices_.push_back(entries[i].item);
  }
  level_ends_.push_back(n);

  // Each level groups runs of kNodeSize entries of the level below; a parent
  // box spans the smallest x0/y0 and the largest x1/y1 of its children.
  std::size_t level_start = 0;
  do {
    const std::size_t level_end = boxes_.size();
    for (std::size_t pos = level_start; pos < level_end; pos += kNodeSize) {
      const std::size_t end = std::min(pos + kNodeSize, level_end);
      Box nb = boxes_[pos];
      for (std::size_t k = pos + 1; k < end; ++k) {
        nb[0] = std::min(nb[0], boxes_[k][0]);
        nb[1] = std::min(nb[1], boxes_[k][1]);
        nb[2] = std::max(nb[2], boxes_[k][2]);
        nb[3] = std::max(nb[3], boxes_[k][3]);
      }
      boxes_.push_back(nb);
      indices_.push_back(pos);
    }
    level_start = level_end;
    level_ends_.push_back(boxes_.size());
  } while (boxes_.size() - level_start > 1);
}

std::size_t PackedRTree::upper_bound(std::size_t pos) const noexcept {
  return static_cast<std::size_t>(std::upper_bound(level_ends_.begin(), level_ends_.end(), pos) -
                                  level_ends_.begin());
}

}  // namespace vantrel::utils
