// Materialisation: turning a page recorded in the page arena into owned
// layout records. Every key is resolved and copied, so the result no longer
// depends on the arena. Figures nest to any depth; the walk keeps its own
// work list and never recurses.
#pragma once

#include "arena/page_arena.h"
#include "arena/types.h"
#include "layout/types.h"

namespace vantrel::layout {

// An LTPage with the page's id, box and rotation holding every item in
// order. The rvalue form moves the items' point lists, paths and dash
// arrays instead of copying them. No layout analysis is run.
LTPage materialize(const arena::ArenaPage& page, const arena::ArenaLookup& lookup);
LTPage materialize(arena::ArenaPage&& page, const arena::ArenaLookup& lookup);

LTItem materialize_item(const arena::ArenaItem& item, const arena::ArenaLookup& lookup);
LTItem materialize_item(arena::ArenaItem&& item, const arena::ArenaLookup& lookup);

}  // namespace vantrel::layout
