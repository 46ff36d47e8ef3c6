#include "arena/types.h"

namespace vantrel::arena {

void clear_items(ArenaList<ArenaItem>& items) noexcept {
  // Each figure's list is moved out before its figure dies, so no
  // destructor below ever finds a nested list to walk.
  std::vector<ArenaList<ArenaItem>> pending;
  auto take_children = [&pending](ArenaList<ArenaItem>& list) {
    for (ArenaItem& it : list) {
      if (auto* f = std::get_if<ArenaFigure>(&it); f != nullptr && !f->items.empty()) {
        pending.push_back(std::move(f->items));
      }
    }
  };
  take_children(items);
  items.clear();
  while (!pending.empty()) {
    ArenaList<ArenaItem> list = std::move(pending.back());
    pending.pop_back();
    take_children(list);
  }
}

ArenaFigure::~ArenaFigure() {
  if (!items.empty()) clear_items(items);
}

ArenaPage::~ArenaPage() {
  if (!items.empty()) clear_items(items);
}

}  // namespace vantrel::arena
