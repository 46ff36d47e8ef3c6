#include "arena/types.h"

namespace vantrel::arena {

void clear_items(ArenaList<ArenaItem>& items) noexcept {
  // Depth first: a list is cleared once none of its figures holds items, so
  // no destructor below finds a nested list to walk. The way back from a
  // figure's list to the list holding the figure is kept in the figure.
  ArenaFigure* parent = nullptr;  // owner of `list`; null for `items`
  ArenaList<ArenaItem>* list = &items;
  std::size_t i = 0;
  for (;;) {
    bool descended = false;
    for (; i < list->size(); ++i) {
      auto* f = std::get_if<ArenaFigure>(&(*list)[i]);
      if (f == nullptr || f->items.empty()) continue;
      f->teardown_parent = parent;
      f->teardown_index = i;
      parent = f;
      list = &f->items;
      i = 0;
      descended = true;
      break;
    }
    if (descended) continue;
    list->clear();
    if (parent == nullptr) return;
    ArenaFigure* done = parent;
    parent = done->teardown_parent;
    list = parent == nullptr ? &items : &parent->items;
    i = done->teardown_index + 1;
  }
}

ArenaFigure::~ArenaFigure() {
  if (!items.empty()) clear_items(items);
}

ArenaPage::~ArenaPage() {
  if (!items.empty()) clear_items(items);
}

}  // namespace vantrel::arena
