// Value types of painted paths shared by the arena records and the layout
// items: the path as painted (one entry per operator with its points) and
// the dash pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "utils/matrix.h"

namespace vantrel::utils {

// An operator character ('m', 'l', 'c', 'v', 'y', 'h') and its points.
using PathOp = std::pair<char, std::vector<Point>>;

// A path as painted: its operators in order, each with its points. Held
// flat, the operators (with their point counts) in one list and all points
// in another, so a path costs two blocks however many operators it has
// (most have five, of one point each). Iteration yields (operator, points)
// pairs.
class OriginalPath {
 public:
  using value_type = std::pair<char, std::span<const Point>>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = OriginalPath::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    const_iterator() = default;
    value_type operator*() const noexcept {
      const Op& op = path_->ops_[op_];
      return {op.letter, {path_->points_.data() + point_, op.count}};
    }
    const_iterator& operator++() noexcept {
      point_ += path_->ops_[op_].count;
      ++op_;
      return *this;
    }
    const_iterator operator++(int) noexcept {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept { return a.op_ == b.op_; }

   private:
    friend class OriginalPath;
    const_iterator(const OriginalPath* p, std::size_t op, std::size_t point) noexcept
        : path_(p), op_(op), point_(point) {}
    const OriginalPath* path_ = nullptr;
    std::size_t op_ = 0;
    std::size_t point_ = 0;
  };

  OriginalPath() = default;
  OriginalPath(std::initializer_list<PathOp> ops) {
    reserve(ops.size());
    for (const PathOp& op : ops) emplace_back(op.first, op.second);
  }

  // Room for `ops` operators of one point each.
  void reserve(std::size_t ops) {
    ops_.reserve(ops);
    points_.reserve(ops);
  }
  void emplace_back(char letter, std::span<const Point> points) {
    ops_.push_back(Op{letter, static_cast<std::uint32_t>(points.size())});
    points_.insert(points_.end(), points.begin(), points.end());
  }
  // An operator without points yet; add_point() gives it its points.
  void add_op(char letter) { ops_.push_back(Op{letter, 0}); }
  // Appends to the last operator's points (there must be one).
  void add_point(const Point& p) {
    points_.push_back(p);
    ++ops_.back().count;
  }

  std::size_t size() const noexcept { return ops_.size(); }
  bool empty() const noexcept { return ops_.empty(); }
  const_iterator begin() const noexcept { return {this, 0, 0}; }
  const_iterator end() const noexcept { return {this, ops_.size(), points_.size()}; }

  friend bool operator==(const OriginalPath&, const OriginalPath&) = default;

 private:
  struct Op {
    char letter;
    std::uint32_t count;
    friend bool operator==(const Op&, const Op&) = default;
  };
  std::vector<Op> ops_;
  std::vector<Point> points_;
};

// Dash array and phase.
using DashingStyle = std::pair<std::vector<double>, double>;

}  // namespace vantrel::utils
