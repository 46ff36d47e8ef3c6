// Hierarchical grouping of text boxes and reading order. The two live
// elements (boxes, or groups already made) whose union wastes the least area
// are merged, over and over, until one group spans everything; a pair whose
// union covers a third live element waits until no other pair is left. The
// groups are then ordered by a key that boxes_flow tilts between column-first
// and row-first, and a depth-first walk numbers the boxes.
//
// Group trees can be as deep as they have boxes (a row of boxes merged one
// by one), so every walk over them here uses a work list.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "layout/analysis/spatial.h"
#include "layout/params.h"
#include "layout/types.h"

namespace vantrel::layout {

// The merges, in order, of the elements given by their boxes: merge k makes
// element n + k of elements first and second. Empty for fewer than 2 boxes.
// None when the work of the search, counted as the entries it pushes onto
// its queue plus a sixteenth of the elements its in-between tests visit,
// would pass max_queue_entries (about n^2 queue operations on n boxes at
// worst).
std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> hierarchical_merges(
    std::span<const BBox> boxes, std::size_t max_queue_entries = SIZE_MAX);

// The groups that the merges make of the elements: the root group, or none
// for no elements.
std::vector<LTTextGroup> build_groups(std::vector<TextGroupElement> elements,
                                      std::span<const std::pair<std::uint32_t, std::uint32_t>> merges);

// The hierarchy over the elements (each a Box): no group for no input, else
// exactly one root group holding every box.
std::vector<LTTextGroup> group_textboxes_exact_impl(std::vector<TextGroupElement> elements);
std::vector<LTTextGroup> group_textboxes_exact_owned(std::vector<TextBoxType> boxes);

// Lines sorted by top edge, highest first (horizontal boxes) or by right
// edge, rightmost first (vertical boxes); stable.
void analyze_box(LTTextBoxHorizontal& box);
void analyze_box(LTTextBoxVertical& box);
void analyze_box(TextBoxType& box);

// Orders the group and everything below it.
void analyze_group(LTTextGroup& group, const LAParams& laparams);

// Numbers the boxes below a group in element order, depth first.
struct IndexAssigner {
  std::int32_t index = 0;
  void run(LTTextGroup& group);
};

}  // namespace vantrel::layout
