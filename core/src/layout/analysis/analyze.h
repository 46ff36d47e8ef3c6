// Layout analysis of a page or figure: characters into text lines, lines
// into text boxes, boxes into reading order (a positional sort, or the
// hierarchy of hierarchical grouping when boxes_flow is set), and the item
// list rebuilt as text boxes, then the other items, then the blank lines.
#pragma once

#include <cstddef>
#include <vector>

#include "layout/params.h"
#include "layout/types.h"

namespace vantrel::layout {

// Analyses the container in place; cannot fail. With all_texts the figures
// among its items (and theirs, to any depth) are analysed as well, each on
// its own; without it their contents stay as they are.
void analyze(LTLayoutContainer& container, const LAParams& laparams);
void analyze(LTPage& page, const LAParams& laparams);
// The same items in the same order, but the hierarchy of hierarchical
// grouping is not kept (groups stay unset, here and in figures): for a
// consumer that only renders the items, such as the text converter, which
// then saves a copy of every box and character.
void analyze_without_groups(LTPage& page, const LAParams& laparams);
// A figure's own contents are analysed only with all_texts.
void analyze(LTFigure& figure, const LAParams& laparams);
// With another budget for hierarchical grouping than the page limit
// kMaxGroupingQueueEntries (tests).
void analyze(LTLayoutContainer& container, const LAParams& laparams, std::size_t max_queue_entries);

// The driver's positional order of text boxes when boxes_flow is absent:
// vertical boxes first (right edge, rightmost first, then bottom edge, highest
// first), then horizontal ones (bottom edge, highest first, then left edge),
// on coordinates truncated to thousandths; stable.
void sort_boxes_by_position(std::vector<TextBoxType>& boxes);

}  // namespace vantrel::layout
