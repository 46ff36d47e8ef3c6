// Plane: a spatial index over items with bounding boxes, answering which
// live items strictly overlap a query box. The first batch that reaches a
// never-used plane is bulk-loaded into a static packed tree; later items go
// into a dynamic R* tree. Items are never dropped or renumbered: removal
// only marks them dead.
//
// Boxes with a NaN can never overlap anything and are kept out of both
// trees; boxes with an infinity but no NaN are also kept out of the trees
// (neither tree's arithmetic is meant for them) and are tested by a plain
// scan after the trees, so they are still found where the overlap test says.
#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "utils/dynamic_rtree.h"
#include "utils/has_bbox.h"
#include "utils/packed_rtree.h"

namespace vantrel::utils {

template <HasBBox T>
class Plane {
 public:
  using Box = std::array<double, 4>;

  // Both arguments are accepted for compatibility and ignored.
  Plane() = default;
  Plane(const Box& /*bbox*/, std::int32_t /*gridsize*/) {}
  // A moved-from plane is left empty, as a new one, and may be reused.
  Plane(Plane&& o) noexcept { take(o); }
  Plane& operator=(Plane&& o) noexcept {
    if (this != &o) take(o);
    return *this;
  }

  // Strict overlap: touching along an edge or at a corner is no overlap, a
  // NaN on either side never overlaps, and neither box is put in order.
  static bool overlaps(const Box& b, const Box& q) noexcept {
    return b[2] > q[0] && b[0] < q[2] && b[3] > q[1] && b[1] < q[3];
  }

  void add(T item) {
    const std::size_t i = append(std::move(item));
    index_dynamic(i);
  }

  void extend(std::vector<T> items) {
    if (items.empty()) return;
    const bool fresh = seq_.empty() && !static_tree_ && dynamic_tree_.empty();
    const std::size_t first = seq_.size();
    seq_.reserve(first + items.size());
    bboxes_.reserve(first + items.size());
    alive_.reserve(first + items.size());
    for (T& it : items) append(std::move(it));
    const std::size_t last = seq_.size();
    if (fresh) {
      std::vector<PackedRTree::Entry> entries;
      entries.reserve(last);
      for (std::size_t i = 0; i < last; ++i) {
        switch (classify(bboxes_[i])) {
          case Kind::Finite: entries.push_back({i, bboxes_[i]}); break;
          case Kind::Unbounded: unbounded_.push_back(i); break;
          case Kind::NaN: break;
        }
      }
      static_tree_.emplace(entries);
      static_count_ = last;
      static_unbounded_ = unbounded_.size();
      static_search_stack_.reserve(static_tree_->max_stack());
    } else {
      for (std::size_t i = first; i < last; ++i) index_dynamic(i);
    }
  }

  // Static hits in the static tree's search order, then dynamic hits in the
  // dynamic walk order; within each part, unbounded items follow the tree's
  // hits in index order.
  std::vector<std::pair<std::size_t, const T*>> find_with_indices(const Box& q) const {
    std::vector<std::pair<std::size_t, const T*>> out;
    out.reserve(16);
    if (has_nan(q)) return out;
    auto keep = [&](std::size_t i) {
      if (alive_[i] && overlaps(bboxes_[i], q)) out.emplace_back(i, &seq_[i]);
      return false;
    };
    if (static_tree_) {
      PackedRTree::InlineStack stack;
      static_tree_->search(q, stack, [&](std::size_t i) { return i < static_count_ && keep(i); });
    }
    const std::size_t split = unbounded_split();
    for (std::size_t k = 0; k < split; ++k) keep(unbounded_[k]);
    dynamic_tree_.find(q, bridge(keep));
    for (std::size_t k = split; k < unbounded_.size(); ++k) keep(unbounded_[k]);
    return out;
  }

  std::vector<const T*> find(const Box& q) const {
    std::vector<const T*> out;
    auto hits = find_with_indices(q);
    out.reserve(hits.size());
    for (auto& h : hits) out.push_back(h.second);
    return out;
  }

  // Whether some live item overlapping q satisfies pred(index, item); stops
  // at the first one and allocates nothing. pred is called at most once per
  // live overlapping item.
  template <class Pred>
    requires std::predicate<Pred&, std::size_t, const T&>
  bool any_with_indices(const Box& q, Pred&& pred) {
    if (has_nan(q)) return false;
    auto test = [&](std::size_t i) { return alive_[i] && overlaps(bboxes_[i], q) && pred(i, seq_[i]); };
    if (static_tree_ &&
        static_tree_->search(q, static_search_stack_, [&](std::size_t i) { return i < static_count_ && test(i); }))
      return true;
    const std::size_t split = unbounded_split();
    for (std::size_t k = 0; k < split; ++k)
      if (test(unbounded_[k])) return true;
    if (dynamic_tree_.any(q, bridge(test))) return true;
    for (std::size_t k = split; k < unbounded_.size(); ++k)
      if (test(unbounded_[k])) return true;
    return false;
  }

  // Removes the first live item, in index order, equal to `item`.
  bool remove(const T& item)
    requires std::equality_comparable<T>
  {
    for (std::size_t i = 0; i < seq_.size(); ++i)
      if (alive_[i] && seq_[i] == item) return remove_by_id(i);
    return false;
  }

  // Marks item i dead; an index out of range or already dead changes nothing
  // and answers false.
  bool remove_by_id(std::size_t i) {
    if (i >= seq_.size() || !alive_[i]) return false;
    alive_[i] = 0;
    --alive_count_;
    if (i >= static_count_ && classify(bboxes_[i]) == Kind::Finite) dynamic_tree_.remove(i, bboxes_[i]);
    return true;
  }

  std::size_t size() const noexcept { return seq_.size(); }
  std::size_t alive_count() const noexcept { return alive_count_; }
  bool is_alive(std::size_t i) const noexcept { return i < alive_.size() && alive_[i]; }
  bool has_static_tree() const noexcept { return static_tree_.has_value(); }
  std::size_t static_count() const noexcept { return static_count_; }
  std::size_t dynamic_count() const noexcept { return dynamic_tree_.size(); }
  const std::vector<T>& items() const noexcept { return seq_; }

 private:
  enum class Kind { Finite, Unbounded, NaN };

  static bool has_nan(const Box& b) noexcept {
    return std::isnan(b[0]) || std::isnan(b[1]) || std::isnan(b[2]) || std::isnan(b[3]);
  }
  static Kind classify(const Box& b) noexcept {
    if (has_nan(b)) return Kind::NaN;
    if (std::isinf(b[0]) || std::isinf(b[1]) || std::isinf(b[2]) || std::isinf(b[3])) return Kind::Unbounded;
    return Kind::Finite;
  }

  // The first unbounded_ entries, up to here, belong to the static part.
  std::size_t unbounded_split() const noexcept { return static_unbounded_; }

  template <class F>
  static DynamicRTree::Visitor bridge(F& f) {
    return {static_cast<void*>(&f), [](void* c, std::size_t i) -> bool { return (*static_cast<F*>(c))(i); }};
  }
  template <class F>
  static DynamicRTree::Visitor bridge(const F& f) = delete;

  void take(Plane& o) noexcept {
    seq_ = std::exchange(o.seq_, {});
    bboxes_ = std::exchange(o.bboxes_, {});
    alive_ = std::exchange(o.alive_, {});
    alive_count_ = std::exchange(o.alive_count_, 0);
    static_tree_ = std::exchange(o.static_tree_, std::nullopt);
    static_count_ = std::exchange(o.static_count_, 0);
    dynamic_tree_ = std::move(o.dynamic_tree_);  // leaves o's tree empty
    static_search_stack_ = std::exchange(o.static_search_stack_, {});
    unbounded_ = std::exchange(o.unbounded_, {});
    static_unbounded_ = std::exchange(o.static_unbounded_, 0);
  }

  // Stores the item and its box (read once, now); returns its index.
  std::size_t append(T item) {
    const std::size_t i = seq_.size();
    bboxes_.push_back(utils::bbox(item));
    seq_.push_back(std::move(item));
    alive_.push_back(1);
    ++alive_count_;
    return i;
  }

  void index_dynamic(std::size_t i) {
    switch (classify(bboxes_[i])) {
      case Kind::Finite: dynamic_tree_.insert(i, bboxes_[i]); break;
      case Kind::Unbounded: unbounded_.push_back(i); break;
      case Kind::NaN: break;
    }
  }

  std::vector<T> seq_;
  std::vector<Box> bboxes_;
  std::vector<std::uint8_t> alive_;
  std::size_t alive_count_ = 0;
  std::optional<PackedRTree> static_tree_;
  std::size_t static_count_ = 0;
  DynamicRTree dynamic_tree_;
  std::vector<std::size_t> static_search_stack_;
  std::vector<std::size_t> unbounded_;  // infinite, NaN-free boxes, in index order
  std::size_t static_unbounded_ = 0;
};

}  // namespace vantrel::utils
