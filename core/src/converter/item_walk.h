// The converters' walk over layout items: depth first and in order, with a
// stack of its own, since figures nest as deep as the content made them.
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "layout/types.h"

namespace vantrel::converter {

// For each item, `enter(item)` gives the items to walk into (a figure's, for
// one) or null, and a null sends the item to `leaf(item)`. `leave()` runs
// when the items of an entered item are done.
template <class Enter, class Leaf, class Leave>
void walk_items(std::span<const layout::LTItem> items, Enter&& enter, Leaf&& leaf, Leave&& leave) {
  struct Frame {
    std::span<const layout::LTItem> items;
    std::size_t next;
  };
  std::vector<Frame> stack{{items, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.items.size()) {
      stack.pop_back();
      if (!stack.empty()) leave();
      continue;
    }
    const layout::LTItem& item = f.items[f.next++];
    if (const std::vector<layout::LTItem>* inner = enter(item)) {
      stack.push_back({*inner, 0});
    } else {
      leaf(item);
    }
  }
}

// The walk entering figures only (a page inside a page is a leaf):
// `open(figure)` runs before the figure's items, `leave()` after them.
template <class Open, class Leaf, class Leave>
void walk_into_figures(std::span<const layout::LTItem> items, Open&& open, Leaf&& leaf, Leave&& leave) {
  walk_items(
      items,
      [&open](const layout::LTItem& item) -> const std::vector<layout::LTItem>* {
        const auto* fig = std::get_if<layout::Owned<layout::LTFigure>>(&item);
        if (!fig || !*fig) return nullptr;
        open(**fig);
        return &(*fig)->iter();
      },
      std::forward<Leaf>(leaf), std::forward<Leave>(leave));
}

// The items of a figure or page item, or null for any other kind (and for
// an empty owner).
inline const std::vector<layout::LTItem>* child_items(const layout::LTItem& item) noexcept {
  if (const auto* fig = std::get_if<layout::Owned<layout::LTFigure>>(&item)) return *fig ? &(*fig)->iter() : nullptr;
  if (const auto* pg = std::get_if<layout::Owned<layout::LTPage>>(&item)) return *pg ? &(*pg)->iter() : nullptr;
  return nullptr;
}

}  // namespace vantrel::converter
