// Teardown, deep copy and deep equality of a value that nests arrays and
// dictionaries of itself (PDFObject, PSToken), written once over "children
// of". No walk recurses, so nesting depth is bounded by memory, not by the
// thread's stack: copy and equality keep a work list, teardown chains the
// nodes in place. Included by the two value sources only.
//
// A `Tree` names the node's nested containers and its own payload:
//   static Array* array(Node&)      the node's array, or nullptr
//   static Dict* dict(Node&)        the node's dictionary (or a stream's), or nullptr
//       (a Dict has pop_back(), dropping its last entry without allocating)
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

template <class Tree, class Node>
std::size_t child_count(Node& n) noexcept {
  if (auto* a = Tree::array(n)) return a->size();
  if (auto* d = Tree::dict(n)) return d->size();
  return 0;
}

template <class Tree, class Node>
Node& child(Node& n, std::size_t i) noexcept {
  if (auto* a = Tree::array(n)) return (*a)[i];
  return (Tree::dict(n)->begin() + static_cast<std::ptrdiff_t>(i))->second;
}

template <class Tree, class Node>
void drop_last_child(Node& n) noexcept {
  if (auto* a = Tree::array(n))
    a->pop_back();
  else
    Tree::dict(n)->pop_back();
}

}  // namespace detail

// Empties n's nested containers, so that destroying n afterwards recurses no
// deeper than one level. It runs in destructors, where running out of memory
// cannot be reported, so it allocates nothing: the nodes still being emptied
// form a chain through their own storage, each one's last child holding the
// next (the node that was the chain before it), and children are taken from
// before that link. Moves of nodes neither allocate nor throw.
template <class Tree, class Node>
void release_nested(Node& n) noexcept {
  if (!detail::has_grandchildren<Tree>(n)) return;
  Node chain;  // no children: the end of the chain
  for (;;) {
    Node x;
    if (has_children<Tree>(chain)) {
      const std::size_t k = detail::child_count<Tree>(chain);
      if (k == 1) {
        // Only the link is left: the node is done, the next one takes over.
        Node next = std::move(detail::child<Tree>(chain, 0));
        chain = std::move(next);
        continue;
      }
      x = std::move(detail::child<Tree>(chain, k - 2));
      detail::child<Tree>(chain, k - 2) = std::move(detail::child<Tree>(chain, k - 1));
      detail::drop_last_child<Tree>(chain);
    } else if (has_children<Tree>(n)) {
      x = std::move(detail::child<Tree>(n, detail::child_count<Tree>(n) - 1));
      detail::drop_last_child<Tree>(n);
    } else {
      return;
    }
    // A node whose children have children of their own joins the chain, its
    // last child trading places with the link; that child is looked at next.
    while (detail::has_grandchildren<Tree>(x)) {
      Node& last = detail::child<Tree>(x, detail::child_count<Tree>(x) - 1);
      Node c = std::move(last);
      last = std::move(chain);
      chain = std::move(x);
      x = std::move(c);
    }
    // x goes here, one level deep.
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
