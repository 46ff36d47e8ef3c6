#include "layout/analysis/analyze.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "layout/analysis/clustering.h"
#include "layout/analysis/grouping.h"
#include "error/input_limits.h"
#include "layout/line_box_store.h"
#include "utils/saturate.h"

namespace vantrel::layout {

namespace {

std::int64_t milli(double v) noexcept { return utils::saturating_cast<std::int64_t>(v * 1000); }

// A box's place in a kept group: its box and reading-order number, no lines.
TextBoxType box_stub(const TextBoxType& b) {
  TextBoxType stub = b.is_vertical() ? TextBoxType(LTTextBoxVertical()) : TextBoxType(LTTextBoxHorizontal());
  stub.component_mut() = b.component_ref();
  stub.set_box_index(b.box_index());
  return stub;
}

// Too many boxes for hierarchical grouping: the positional order of the
// driver without boxes_flow, numbered in that order, under one flat group.
std::vector<LTTextGroup> group_by_position(std::vector<TextBoxType>& boxes) {
  for (TextBoxType& b : boxes) analyze_box(b);
  sort_boxes_by_position(boxes);
  std::vector<TextGroupElement> elements;
  elements.reserve(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    boxes[i].set_box_index(static_cast<std::int32_t>(i));
    elements.emplace_back(box_stub(boxes[i]));
  }
  std::vector<LTTextGroup> groups;
  groups.emplace_back(std::move(elements), false);
  return groups;
}

// The boxes below a group in the order collect_textboxes gives, moved out.
// With `leave_stubs` each leaves its stub behind: a page keeps its groups
// only to show where its boxes went (box and number), and its lines are
// the page's own (the box with the same number), not a second copy.
// Without, the group is dropped afterwards.
void take_textboxes(LTTextGroup& root, std::vector<TextBoxType>& out, bool leave_stubs) {
  std::vector<std::pair<LTTextGroup*, std::size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [g, i] = stack.back();
    if (i == g->elements.size()) {
      stack.pop_back();
      continue;
    }
    TextGroupElement& e = g->elements[i++];
    if (auto* b = std::get_if<TextBoxType>(&e)) {
      out.push_back(std::move(*b));
      if (leave_stubs) *b = box_stub(out.back());
    } else if (auto& sub = std::get<Owned<LTTextGroup>>(e)) {
      stack.emplace_back(sub.get(), 0);
    }
  }
}

// One container; the figures met among its items are added to `figures`
// when all_texts asks for them.
void analyze_one(LTLayoutContainer& container, const LAParams& lp, std::size_t budget, bool keep_groups,
                 std::vector<LTLayoutContainer*>& figures) {
  std::vector<LTItem> items = std::move(container.items);
  container.items.clear();

  LineBoxStore arena;
  std::vector<LTItem> others;
  // Characters are large: moved once into a vector of the right size.
  arena.chars.reserve(static_cast<std::size_t>(
      std::count_if(items.begin(), items.end(), [](const LTItem& it) { return std::holds_alternative<LTChar>(it); })));
  for (LTItem& it : items) {
    if (auto* c = std::get_if<LTChar>(&it)) {
      arena.push_char(std::move(*c));
      continue;
    }
    if (lp.all_texts)
      if (auto* f = std::get_if<Owned<LTFigure>>(&it)) figures.push_back(&(*f)->container);
    others.push_back(std::move(it));
  }
  items.clear();
  if (arena.chars.empty()) {
    container.items = std::move(others);
    return;
  }

  const std::vector<LineId> lines = group_objects_arena(lp, arena);
  std::vector<LineId> empty, full;
  for (LineId id : lines) (arena.line_is_empty(id) ? empty : full).push_back(id);

  const std::vector<BoxId> box_ids = group_textlines_arena(lp, arena, full);
  std::vector<TextBoxType> boxes = arena.take_boxes(box_ids);
  std::vector<TextLineType> blank_lines = arena.take_lines(empty);

  if (!lp.boxes_flow) {
    for (TextBoxType& b : boxes) analyze_box(b);
    sort_boxes_by_position(boxes);
  } else {
    std::vector<BBox> bboxes;
    bboxes.reserve(boxes.size());
    for (const TextBoxType& b : boxes) bboxes.push_back(b.bbox());
    const auto merges = hierarchical_merges(bboxes, budget);
    if (merges) {
      std::vector<TextGroupElement> elements;
      elements.reserve(boxes.size());
      for (TextBoxType& b : boxes) elements.emplace_back(std::move(b));
      std::vector<LTTextGroup> groups = build_groups(std::move(elements), *merges);
      IndexAssigner assigner;
      for (LTTextGroup& g : groups) {
        analyze_group(g, lp);
        assigner.run(g);
      }
      boxes.clear();
      for (LTTextGroup& g : groups) take_textboxes(g, boxes, keep_groups);
      if (keep_groups) container.groups = std::move(groups);
      std::stable_sort(boxes.begin(), boxes.end(),
                       [](const TextBoxType& a, const TextBoxType& b) { return a.box_index() < b.box_index(); });
    } else if (keep_groups) {
      container.groups = group_by_position(boxes);
    } else {
      // The order and numbers group_by_position gives, without the group.
      for (TextBoxType& b : boxes) analyze_box(b);
      sort_boxes_by_position(boxes);
      for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i].set_box_index(static_cast<std::int32_t>(i));
    }
  }

  // A new vector: the one the items came in still has room for every
  // character, and a kept page would carry that room for nothing.
  std::vector<LTItem> result;
  result.reserve(boxes.size() + others.size() + blank_lines.size());
  for (TextBoxType& b : boxes) result.emplace_back(std::move(b));
  for (LTItem& it : others) result.push_back(std::move(it));
  for (TextLineType& l : blank_lines) result.emplace_back(std::move(l));
  container.items = std::move(result);
}

// Figures are held through owning pointers, so the containers listed stay
// put while their parents' item lists are rebuilt; a work list instead of
// recursion, however deep figures nest.
void analyze_all(LTLayoutContainer& root, const LAParams& lp, std::size_t budget, bool keep_groups = true) {
  std::vector<LTLayoutContainer*> todo{&root};
  while (!todo.empty()) {
    LTLayoutContainer* c = todo.back();
    todo.pop_back();
    analyze_one(*c, lp, budget, keep_groups, todo);
  }
}

}  // namespace

void sort_boxes_by_position(std::vector<TextBoxType>& boxes) {
  using Key = std::tuple<int, std::int64_t, std::int64_t>;
  std::vector<std::pair<Key, std::uint32_t>> keyed;
  keyed.reserve(boxes.size());
  for (std::uint32_t i = 0; i < boxes.size(); ++i) {
    const TextBoxType& b = boxes[i];
    const Key k = b.is_vertical() ? Key{0, milli(-b.x1()), milli(-b.y0())} : Key{1, milli(-b.y0()), milli(b.x0())};
    keyed.emplace_back(k, i);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TextBoxType> out;
  out.reserve(boxes.size());
  for (const auto& k : keyed) out.push_back(std::move(boxes[k.second]));
  boxes = std::move(out);
}

void analyze(LTLayoutContainer& container, const LAParams& laparams, std::size_t max_queue_entries) {
  analyze_all(container, laparams, max_queue_entries);
}

void analyze(LTLayoutContainer& container, const LAParams& laparams) {
  analyze_all(container, laparams, limits::kMaxGroupingQueueEntries);
}

void analyze(LTPage& page, const LAParams& laparams) { analyze(page.container, laparams); }

void analyze_without_groups(LTPage& page, const LAParams& laparams) {
  analyze_all(page.container, laparams, limits::kMaxGroupingQueueEntries, false);
}

void analyze(LTFigure& figure, const LAParams& laparams) {
  if (laparams.all_texts) analyze(figure.container, laparams);
}

}  // namespace vantrel::layout
