// A static packed R-tree: bulk-loaded once from boxes sorted along the
// Hilbert curve of their centres, read-only afterwards. Searches report the
// item positions whose boxes intersect the query, touching included (or, on
// request, only those overlapping it with positive extent); the caller
// applies its own exact test.
#pragma once

#include <array>
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::utils {

class PackedRTree {
 public:
  using Box = std::array<double, 4>;  // x0, y0, x1, y1
  static constexpr std::size_t kNodeSize = 16;

  struct Entry {
    std::size_t item;  // caller's item number
    Box box;           // finite; expected with x0 <= x1 and y0 <= y1
  };

  PackedRTree() = default;
  // Bulk load; every box must be finite (the caller keeps others out).
  explicit PackedRTree(std::span<const Entry> entries);

  std::size_t size() const noexcept { return num_items_; }
  // Stack depth a search can reach; reserve this much to search without
  // allocating.
  std::size_t max_stack() const noexcept { return (level_ends_.size() + 1) * kNodeSize; }

  // A search stack on the caller's stack frame, deep enough for any tree
  // (16 entries per level, at most 17 levels of 16-way nodes over 2^64 items).
  class InlineStack {
   public:
    void clear() noexcept { n_ = 0; }
    bool empty() const noexcept { return n_ == 0; }
    void push_back(std::size_t v) noexcept { data_[n_++] = v; }
    std::size_t back() const noexcept { return data_[n_ - 1]; }
    void pop_back() noexcept { --n_; }

   private:
    std::size_t data_[20 * kNodeSize];
    std::size_t n_ = 0;
  };

  // Calls visit(item) for each intersecting item until it returns true;
  // answers whether it stopped early. `stack` is scratch (a vector reserved
  // to max_stack() or an InlineStack), emptied first. With Strict, nodes and
  // items that only touch the query are passed over: a caller whose exact
  // test is strict then never walks a pile of boxes that merely touch it.
  template <bool Strict = false, class Stack, class Visit>
  bool search(const Box& q, Stack& stack, Visit&& visit) const;

 private:
  static bool intersects(const Box& b, const Box& q) noexcept {
    return b[2] >= q[0] && b[3] >= q[1] && b[0] <= q[2] && b[1] <= q[3];
  }
  // A node's box is the union of its items' boxes, so an item that overlaps
  // the query strictly leaves its node overlapping it strictly too.
  static bool overlaps_strictly(const Box& b, const Box& q) noexcept {
    return b[2] > q[0] && b[3] > q[1] && b[0] < q[2] && b[1] < q[3];
  }
  // Index of the first level end greater than pos.
  std::size_t upper_bound(std::size_t pos) const noexcept;

  std::size_t num_items_ = 0;
  std::vector<Box> boxes_;            // items (Hilbert order), then each level of nodes
  std::vector<std::size_t> indices_;  // item number, or position of a node's first child
  std::vector<std::size_t> level_ends_;
};

template <bool Strict, class Stack, class Visit>
bool PackedRTree::search(const Box& q, Stack& stack, Visit&& visit) const {
  stack.clear();
  if (boxes_.empty()) return false;
  // A node is named by the position of its first entry; the root is the
  // one-entry group at the very end.
  std::size_t node = boxes_.size() - 1;
  for (;;) {
    const std::size_t end = std::min(node + kNodeSize, level_ends_[upper_bound(node)]);
    const bool leaf_level = node < num_items_;
    for (std::size_t pos = node; pos < end; ++pos) {
      if (Strict ? !overlaps_strictly(boxes_[pos], q) : !intersects(boxes_[pos], q)) continue;
      if (leaf_level) {
        if (visit(indices_[pos])) return true;
      } else {
        stack.push_back(indices_[pos]);
      }
    }
    if (stack.empty()) return false;
    node = stack.back();
    stack.pop_back();
  }
}

}  // namespace vantrel::utils
