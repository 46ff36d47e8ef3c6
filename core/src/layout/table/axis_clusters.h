// Grouping of objects whose positions along one axis lie close together, and
// the box-overlap tests used across table detection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "layout/table/table_objects.h"

namespace vantrel::table {

// Value -> cluster index. Indices grow with the values: every value of
// cluster i is smaller than every value of cluster i + 1.
class ClusterDict {
 public:
  ClusterDict() = default;
  // Cluster of a value that was among the values the dictionary was made of;
  // nullopt for any other value.
  std::optional<std::uint32_t> find(double value) const noexcept;
  std::size_t size() const noexcept { return keys_.size(); }

 private:
  friend ClusterDict make_cluster_dict(std::span<const double> values, double tolerance);
  std::vector<std::uint64_t> keys_;     // distinct total keys, ascending
  std::vector<std::uint32_t> cluster_;  // cluster of keys_[i]
};

// Sorts and de-duplicates the values, then chains each value onto the
// previous one's cluster when it lies within `tolerance` of it (inclusive).
ClusterDict make_cluster_dict(std::span<const double> values, double tolerance);

// Index form of cluster_objects: groups of positions into `values`.
std::vector<std::vector<std::size_t>> cluster_indices(std::span<const double> values,
                                                      double tolerance, bool preserve_order);

// Groups copies of the objects by the clusters of their keys: clusters in
// ascending key order (objects of one cluster in input order), or, with
// preserve_order, runs of equal cluster in input order.
template <class T, class Key>
std::vector<std::vector<T>> cluster_objects(const std::vector<T>& objects, Key key,
                                            double tolerance, bool preserve_order) {
  std::vector<double> values;
  values.reserve(objects.size());
  for (const T& o : objects) values.push_back(static_cast<double>(key(o)));
  std::vector<std::vector<T>> groups;
  for (const auto& idx : cluster_indices(values, tolerance, preserve_order)) {
    auto& g = groups.emplace_back();
    g.reserve(idx.size());
    for (std::size_t i : idx) g.push_back(objects[i]);
  }
  return groups;
}

// Overlap box of two boxes; touching along a side of positive length counts,
// touching at a corner does not. Maximum and minimum ignore a NaN operand.
std::optional<BBox> bbox_overlap(const BBox& a, const BBox& b) noexcept;

// Overlap of positive width and positive height.
bool bbox_overlap_strict(const BBox& a, const BBox& b) noexcept;

}  // namespace vantrel::table
