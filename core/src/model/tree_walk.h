// Teardown, deep copy and deep equality of a value that nests arrays and
// dictionaries of itself (PDFObject, PSToken), written once over "children
// of". Each walk keeps a work list instead of recursing, so nesting depth is
// bounded by memory, not by the thread's stack. Included by the two value
// sources only.
//
// A `Tree` names the node's nested containers and its own payload:
//   static Array* array(Node&)      the node's array, or nullptr
//   static Dict* dict(Node&)        the node's dictionary (or a stream's), or nullptr
//   static void copy_shell(const Node& src, Node& dst)
//       dst takes src's payload, with its array or dictionary left empty
//   static bool same_shell(const Node& a, const Node& b)
//       same kind and equal payload, children aside
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace vantrel::model::tree_walk {

template <class Tree, class Node>
bool has_children(const Node& n) noexcept {
  auto& m = const_cast<Node&>(n);  // read only
  if (auto* a = Tree::array(m)) return !a->empty();
  if (auto* d = Tree::dict(m)) return !d->empty();
  return false;
}

namespace detail {

template <class Tree, class Node>
bool has_grandchildren(Node& n) noexcept {
  if (auto* a = Tree::array(n)) {
    for (auto& c : *a)
      if (has_children<Tree>(c)) return true;
  } else if (auto* d = Tree::dict(n)) {
    for (auto& [k, c] : *d)
      if (has_children<Tree>(c)) return true;
  }
  return false;
}

// Moves the children that have children of their own to `work` and drops
// the rest, leaving n without nested values.
template <class Tree, class Node>
void take_children(Node& n, std::vector<Node>& work) {
  if (auto* a = Tree::array(n)) {
    for (auto& c : *a)
      if (has_children<Tree>(c)) work.push_back(std::move(c));
    a->clear();
  } else if (auto* d = Tree::dict(n)) {
    for (auto& [k, c] : *d)
      if (has_children<Tree>(c)) work.push_back(std::move(c));
    d->clear();
  }
}

}  // namespace detail

// Empties n's nested containers level by level, so that destroying n
// afterwards recurses no deeper than one level.
template <class Tree, class Node>
void release_nested(Node& n) noexcept {
  if (!detail::has_grandchildren<Tree>(n)) return;
  std::vector<Node> work;
  detail::take_children<Tree>(n, work);
  while (!work.empty()) {
    Node c = std::move(work.back());
    work.pop_back();
    detail::take_children<Tree>(c, work);
  }
}

// dst becomes a deep copy of src.
template <class Tree, class Node>
void deep_copy(const Node& src, Node& dst) {
  Tree::copy_shell(src, dst);
  if (!has_children<Tree>(src)) return;
  std::vector<std::pair<const Node*, Node*>> work;
  auto push_children = [&work](const Node& s, Node& d) {
    auto& ms = const_cast<Node&>(s);  // read only
    if (auto* a = Tree::array(ms)) {
      // Sized up front, so the element addresses handed to `work` stay valid.
      auto& da = *Tree::array(d);
      da.resize(a->size());
      for (std::size_t i = 0; i < a->size(); ++i) work.emplace_back(&(*a)[i], &da[i]);
    } else if (auto* m = Tree::dict(ms)) {
      // Reserved up front for the same reason.
      auto& dm = *Tree::dict(d);
      dm.reserve(m->size());
      for (auto& [k, v] : *m) work.emplace_back(&v, &dm.try_emplace(k).first->second);
    }
  };
  push_children(src, dst);
  while (!work.empty()) {
    auto [s, d] = work.back();
    work.pop_back();
    Tree::copy_shell(*s, *d);
    push_children(*s, *d);
  }
}

// Same shells all the way down; arrays element by element, dictionaries
// whatever their order.
template <class Tree, class Node>
bool deep_equal(const Node& a, const Node& b) {
  std::vector<std::pair<const Node*, const Node*>> work;
  const Node* x = &a;
  const Node* y = &b;
  for (;;) {
    if (!Tree::same_shell(*x, *y)) return false;
    auto& mx = const_cast<Node&>(*x);  // read only
    auto& my = const_cast<Node&>(*y);
    if (auto* xa = Tree::array(mx)) {
      auto& ya = *Tree::array(my);
      if (xa->size() != ya.size()) return false;
      for (std::size_t i = 0; i < xa->size(); ++i) work.emplace_back(&(*xa)[i], &ya[i]);
    } else if (auto* xd = Tree::dict(mx)) {
      auto& yd = *Tree::dict(my);
      if (xd->size() != yd.size()) return false;
      for (auto& [k, v] : *xd) {
        auto it = yd.find(k);
        if (it == yd.end()) return false;
        work.emplace_back(&v, &it->second);
      }
    }
    if (work.empty()) return true;
    x = work.back().first;
    y = work.back().second;
    work.pop_back();
  }
}

}  // namespace vantrel::model::tree_walk
