// The dynamic part of the spatial index: an R-tree with R* insertion (node
// size 6) over (item number, box) pairs. The tree library stays inside
// dynamic_rtree.cpp; callers see only this small interface.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace vantrel::utils {

class DynamicRTree {
 public:
  using Box = std::array<double, 4>;  // x0, y0, x1, y1, as stored by the caller

  // Called for each candidate; returning true stops the walk.
  struct Visitor {
    void* ctx;
    bool (*fn)(void* ctx, std::size_t item);
    bool operator()(std::size_t item) const { return fn(ctx, item); }
  };

  DynamicRTree();
  DynamicRTree(DynamicRTree&&) noexcept;
  DynamicRTree& operator=(DynamicRTree&&) noexcept;
  ~DynamicRTree();

  // The box must be finite; its envelope (corners put in order) is indexed.
  void insert(std::size_t item, const Box& box);
  // Removes the entry with this item number and box; whether it was there.
  bool remove(std::size_t item, const Box& box);
  bool empty() const noexcept;
  std::size_t size() const noexcept;

  // Visits the items whose envelopes intersect the envelope of q (touching
  // included). `find` walks with an explicit stack, popping the last entry;
  // `any` walks depth first in stored order. Neither allocates on the heap
  // unless find's walk outgrows its inline stack. Returns whether the
  // visitor stopped the walk. q must hold no NaN.
  bool find(const Box& q, Visitor v) const;
  bool any(const Box& q, Visitor v) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel::utils
