/*
 * Groups positions along one axis and tests box overlap for table detection. make_cluster_dict
 * sorts and de-duplicates the values, then chains neighbours within the tolerance into numbered
 * clusters. It stores them as two parallel vectors that find() binary-searches. cluster_indices
 * looks each input value up in that dictionary and turns the cluster numbers into groups of input
 * positions, either sorted by cluster or as runs in input order.
 */
#include "layout/table/axis_clusters.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "layout/table/float_key.h"

namespace vantrel::table {

ClusterDict make_cluster_dict(std::span<const double> values, double tolerance) {
  ClusterDict dict;
  std::vector<double> sorted(values.begin(), values.end());
  // Sorting by total_key, the same key find() searches with, leaves keys_ below ascending, as its
  // lower_bound requires.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](double a, double b) { return total_key(a) < total_key(b); });
  // Distinct values: a value whose difference to the last kept one is not
  // exactly 0 is kept (so NaN and infinities are kept once per occurrence).
  std::vector<double> distinct;
  distinct.reserve(sorted.size());
  for (double v : sorted) {
    if (distinct.empty() || v - distinct.back() != 0.0) distinct.push_back(v);
  }
  std::vector<std::uint32_t> cluster(distinct.size(), 0);
  // Tolerance 0 gives each distinct value its own cluster. Example with tolerance 1: distinct
  // values 1, 2, 2.5 and 5 get clusters 0, 0, 0 and 1, so chaining joins 1 and 2.5 although they
  // are 1.5 apart. A NaN always starts a new cluster because its comparison fails.
  const bool each_alone = tolerance == 0.0 || distinct.size() < 2;
  std::uint32_t current = 0;
  for (std::size_t i = 1; i < distinct.size(); ++i) {
    if (each_alone || !(distinct[i] <= distinct[i - 1] + tolerance)) ++current;
    cluster[i] = current;
  }
  // A map keyed by totally ordered values keeps the last assignment of a key
  // that occurs more than once (repeated NaN or infinity).
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const std::uint64_t k = total_key(distinct[i]);
    if (!dict.keys_.empty() && dict.keys_.back() == k) {
      dict.cluster_.back() = cluster[i];
    } else {
      dict.keys_.push_back(k);
      dict.cluster_.push_back(cluster[i]);
    }
  }
  return dict;
}

std::optional<std::uint32_t> ClusterDict::find(double value) const noexcept {
  const std::uint64_t k = total_key(value);
  auto it = std::lower_bound(keys_.begin(), keys_.end(), k);
  if (it == keys_.end() || *it != k) return std::nullopt;
  return cluster_[static_cast<std::size_t>(it - keys_.begin())];
}

std::vector<std::vector<std::size_t>> cluster_indices(std::span<const double> values,
                                                      double tolerance, bool preserve_order) {
  std::vector<std::vector<std::size_t>> groups;
  if (values.empty()) return groups;
  const ClusterDict dict = make_cluster_dict(values, tolerance);
  std::vector<std::uint32_t> cid(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) cid[i] = dict.find(values[i]).value_or(0);
  std::vector<std::size_t> order(values.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Example with tolerance 2 and values 10, 30, 11: cluster ids 0, 1, 0 give groups {0, 2}, {1}
  // when sorted. With preserve_order they give {0}, {1}, {2}, because a cluster interrupted by
  // another one becomes two runs.
  if (!preserve_order) {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return cid[a] < cid[b]; });
  }
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k == 0 || cid[order[k]] != cid[order[k - 1]]) groups.emplace_back();
    groups.back().push_back(order[k]);
  }
  return groups;
}

std::optional<BBox> bbox_overlap(const BBox& a, const BBox& b) noexcept {
  // std::fmax / fmin return the other operand when one is NaN.
  const double left = std::fmax(a.x0, b.x0);
  const double right = std::fmin(a.x1, b.x1);
  const double top = std::fmax(a.top, b.top);
  const double bottom = std::fmin(a.bottom, b.bottom);
  const double w = right - left;
  const double h = bottom - top;
  // Example: a = (0,0,10,10) and b = (10,5,20,15) share a side, so w = 0 and h = 5 and the
  // zero-width box (10,5,10,10) is returned. A corner contact gives w = h = 0 and nullopt.
  if (w >= 0.0 && h >= 0.0 && w + h > 0.0) return BBox{left, top, right, bottom};
  return std::nullopt;
}

bool bbox_overlap_strict(const BBox& a, const BBox& b) noexcept {
  const auto o = bbox_overlap(a, b);
  return o && o->x0 < o->x1 && o->top < o->bottom;
}

}  // namespace vantrel::table
