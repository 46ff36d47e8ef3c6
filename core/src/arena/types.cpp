#include "arena/types.h"

namespace vantrel::arena {

void clear_items(ArenaList<ArenaItem>& items) noexcept {
  // Each figure's list is moved out before its figure dies, so no
  // destructor below ever finds a nested list to walk. The work list lives
  // in the same bump memory as the lists, so tearing down takes nothing
  // from the system.
  std::pmr::vector<ArenaList<ArenaItem>> pending(items.get_allocator());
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
