// The first two stages of layout analysis: characters into text lines (a
// single pass comparing consecutive characters only) and text lines into
// text boxes (each line gathers the aligned neighbours near it, and the
// neighbourhoods merge transitively).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "layout/analysis/soa.h"
#include "layout/line_box_store.h"
#include "layout/params.h"

namespace vantrel::layout {

// Groups arena.chars into lines; returns every line made, each once, in the
// order closed (which is also the order made).
std::vector<LineId> group_objects_arena(const LAParams& laparams, LineBoxStore& arena);

void add_char_to_horizontal_line_arena(std::vector<LTAnno>& annos, ArenaTextLineHorizontal& line, const LTChar& ch,
                                       CharId id, double word_margin);
void add_char_to_vertical_line_arena(std::vector<LTAnno>& annos, ArenaTextLineVertical& line, const LTChar& ch,
                                     CharId id, double word_margin);
// Closes a line with its "\n".
void analyze_line(std::vector<LTAnno>& annos, std::vector<ArenaTextLine>& lines, LineId id);

// Groups the given lines (the non-empty ones, in line order) into boxes;
// returns the boxes in output order: by the first input position among
// their lines. Reads only line_margin.
std::vector<BoxId> group_textlines_arena(const LAParams& laparams, LineBoxStore& arena, std::span<const LineId> lines);

// The same on plain data: for each box, the positions of its lines in member
// order. `vertical[i]` tells the orientation of line i. Once the neighbour
// searches have returned max_candidates lines in all, each later line
// takes only itself as neighbour (see kMaxLineNeighbourCandidates).
std::vector<std::vector<std::uint32_t>> cluster_textlines(std::span<const SoABox> bboxes,
                                                          std::span<const std::uint8_t> vertical, double line_margin,
                                                          std::size_t max_candidates = SIZE_MAX);

}  // namespace vantrel::layout
