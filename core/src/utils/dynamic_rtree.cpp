#include "utils/dynamic_rtree.h"

#include <algorithm>
#include <utility>

// Boost 1.74 prints deprecation notes from headers it includes itself, and
// g++ 12 reports false array-bounds and uninitialised-use warnings inside
// the tree's fixed-capacity node arrays once they are inlined here.
#define BOOST_ALLOW_DEPRECATED_HEADERS
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/container/small_vector.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/geometry/algorithms/covered_by.hpp>
#include <boost/geometry/algorithms/equals.hpp>
#include <boost/geometry/strategies/strategies.hpp>

namespace vantrel::utils {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using Value = std::pair<BBox, std::size_t>;
using Tree = bgi::rtree<Value, bgi::rstar<6>>;
using View = bgi::detail::rtree::utilities::view<Tree>;
using Members = View::members_holder;
using InternalNode = Members::internal_node;
using Leaf = Members::leaf;
using Node = Members::node;

BBox envelope(const DynamicRTree::Box& b) {
  return BBox(BPoint(std::min(b[0], b[2]), std::min(b[1], b[3])),
              BPoint(std::max(b[0], b[2]), std::max(b[1], b[3])));
}

// Inclusive: boxes that only touch intersect.
bool intersects(const BBox& e, const BBox& q) {
  return bg::get<bg::min_corner, 0>(e) <= bg::get<bg::max_corner, 0>(q) &&
         bg::get<bg::max_corner, 0>(e) >= bg::get<bg::min_corner, 0>(q) &&
         bg::get<bg::min_corner, 1>(e) <= bg::get<bg::max_corner, 1>(q) &&
         bg::get<bg::max_corner, 1>(e) >= bg::get<bg::min_corner, 1>(q);
}

// A pending entry of find's walk: a child node or a value.
struct Pending {
  const Node* node;
  const Value* value;
};
using PendingStack = boost::container::small_vector<Pending, 24>;

// Pushes the intersecting entries of one node, in stored order.
struct PushChildren : Members::visitor_const {
  PushChildren(const BBox& query, PendingStack& s) : q(query), stack(s) {}
  void operator()(const InternalNode& n) {
    for (const auto& child : bgi::detail::rtree::elements(n))
      if (intersects(child.first, q)) stack.push_back({child.second, nullptr});
  }
  void operator()(const Leaf& n) {
    for (const Value& v : bgi::detail::rtree::elements(n))
      if (intersects(v.first, q)) stack.push_back({nullptr, &v});
  }
  const BBox& q;
  PendingStack& stack;
};

// Depth first in stored order, stopping at the visitor's first true answer.
struct DepthFirst : Members::visitor_const {
  DepthFirst(const BBox& query, DynamicRTree::Visitor v) : q(query), visit(v) {}
  void operator()(const InternalNode& n) {
    for (const auto& child : bgi::detail::rtree::elements(n)) {
      if (stopped) return;
      if (intersects(child.first, q)) bgi::detail::rtree::apply_visitor(*this, *child.second);
    }
  }
  void operator()(const Leaf& n) {
    for (const Value& v : bgi::detail::rtree::elements(n)) {
      if (intersects(v.first, q) && visit(v.second)) {
        stopped = true;
        return;
      }
    }
  }
  const BBox& q;
  DynamicRTree::Visitor visit;
  bool stopped = false;
};

}  // namespace

struct DynamicRTree::Impl {
  Tree tree;
};

DynamicRTree::DynamicRTree() : impl_(std::make_unique<Impl>()) {}
DynamicRTree::DynamicRTree(DynamicRTree&&) noexcept = default;
DynamicRTree& DynamicRTree::operator=(DynamicRTree&&) noexcept = default;
DynamicRTree::~DynamicRTree() = default;

// A moved-from tree has no Impl; it answers as an empty tree and makes a
// new one on its next insertion.
void DynamicRTree::insert(std::size_t item, const Box& box) {
  if (!impl_) impl_ = std::make_unique<Impl>();
  impl_->tree.insert(Value(envelope(box), item));
}

bool DynamicRTree::remove(std::size_t item, const Box& box) {
  return impl_ && impl_->tree.remove(Value(envelope(box), item)) > 0;
}

bool DynamicRTree::empty() const noexcept { return !impl_ || impl_->tree.empty(); }
std::size_t DynamicRTree::size() const noexcept { return impl_ ? impl_->tree.size() : 0; }

bool DynamicRTree::find(const Box& query, Visitor v) const {
  if (empty()) return false;
  const BBox q = envelope(query);
  PendingStack stack;
  PushChildren push(q, stack);
  View(impl_->tree).apply_visitor(push);
  while (!stack.empty()) {
    const Pending p = stack.back();
    stack.pop_back();
    if (p.value) {
      if (v(p.value->second)) return true;
    } else {
      bgi::detail::rtree::apply_visitor(push, *p.node);
    }
  }
  return false;
}

bool DynamicRTree::any(const Box& query, Visitor v) const {
  if (empty()) return false;
  const BBox q = envelope(query);
  DepthFirst walk(q, v);
  View(impl_->tree).apply_visitor(walk);
  return walk.stopped;
}

}  // namespace vantrel::utils
