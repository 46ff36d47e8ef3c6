/*
 * Implements LineBoxStore's appends, its line queries, and the conversion of id-based lines and
 * boxes into owned layout records. Each push appends and returns the new index as an id. line_bbox
 * and line_is_empty read a line through its component and elements. materialize_* copy characters,
 * take_* move them, and both go through the same helpers, chosen by the compile-time Move flag.
 * Annotations are copied in every case.
 */
#include "layout/line_box_store.h"

#include <limits>
#include <type_traits>
#include <memory>
#include <utility>

#include "layout/white_space.h"

namespace vantrel::layout {

namespace {

// Bound used for a new line's inverted starting box and for its starting trackers.
constexpr double kMax = std::numeric_limits<double>::max();

// Both line alternatives carry a `component` field, so one generic lambda reads it for either
// orientation.
const LTComponent& component_of(const ArenaTextLine& l) noexcept {
  return std::visit([](const auto& x) -> const LTComponent& { return x.component; }, l);
}

// With Move true, the arena's character is moved into a Shared<LTChar>; with Move false, it is
// copied into a plain LTChar. An element holds either a CharId or an AnnoId, so the std::get on
// AnnoId below is reached only for annotations.
template <bool Move, class Arena>
TextLineElement element_record(Arena& arena, const ArenaElem& e) {
  if (const auto* c = std::get_if<CharId>(&e)) {
    if constexpr (Move)  // one move of the character, straight onto the heap
      return TextLineElement(Shared<LTChar>(std::move(arena.chars[c->value])));
    else
      return TextLineElement(LTChar(arena.chars[c->value]));
  }
  return TextLineElement(arena.annos[std::get<AnnoId>(e).value]);
}

template <bool Move, class Arena>
TextLineType line_record(Arena& arena, LineId id) {
  // The box, word margin and tracker are copied first, then each element is converted in the arena
  // line's order.
  const ArenaTextLine& l = arena.lines[id.value];
  if (const auto* h = std::get_if<ArenaTextLineHorizontal>(&l)) {
    LTTextLineHorizontal out(h->word_margin);
    out.component = h->component;
    out.x1_tracker = h->x1_tracker;
    out.elements.reserve(h->elements.size());
    for (const ArenaElem& e : h->elements) out.elements.push_back(element_record<Move>(arena, e));
    return TextLineType(std::move(out));
  }
  // Any line that is not horizontal is the vertical alternative.
  const auto& v = std::get<ArenaTextLineVertical>(l);
  LTTextLineVertical out(v.word_margin);
  out.component = v.component;
  out.y0_tracker = v.y0_tracker;
  out.elements.reserve(v.elements.size());
  for (const ArenaElem& e : v.elements) out.elements.push_back(element_record<Move>(arena, e));
  return TextLineType(std::move(out));
}

template <bool Move, class Arena>
std::vector<TextBoxType> box_records(Arena& arena, std::span<const BoxId> ids) {
  std::vector<TextBoxType> out;
  out.reserve(ids.size());
  for (BoxId id : ids) {
    const ArenaTextBox& b = arena.boxes[id.value];
    if (b.kind == ArenaTextBox::Kind::Vertical) {
      LTTextBoxVertical box;
      box.lines.reserve(b.lines.size());  // a kept page carries no room to grow
      for (LineId l : b.lines) {
        // The line is converted before its orientation is checked. With Move set, a horizontal
        // line that is discarded here has already had its characters moved out.
        TextLineType line = line_record<Move>(arena, l);
        // A line of the other orientation cannot be added to this box.
        if (auto* v = std::get_if<LTTextLineVertical>(&line)) box.add(std::move(*v));
      }
      out.emplace_back(std::move(box));
    } else {
      LTTextBoxHorizontal box;
      box.lines.reserve(b.lines.size());
      for (LineId l : b.lines) {
        TextLineType line = line_record<Move>(arena, l);
        if (auto* h = std::get_if<LTTextLineHorizontal>(&line)) box.add(std::move(*h));
      }
      out.emplace_back(std::move(box));
    }
  }
  return out;
}

}  // namespace

// Width and height of this box are negative, so a line with nothing added counts as empty in
// line_is_empty.
ArenaTextLineHorizontal::ArenaTextLineHorizontal(double wm)
    : component(kMax, kMax, -kMax, -kMax), word_margin(wm), x1_tracker(kMax) {}

ArenaTextLineVertical::ArenaTextLineVertical(double wm)
    : component(kMax, kMax, -kMax, -kMax), word_margin(wm), y0_tracker(-kMax) {}

// The id is the index the character landed at, narrowed to 32 bits.
CharId LineBoxStore::push_char(LTChar&& c) {
  chars.push_back(std::move(c));
  return CharId{static_cast<std::uint32_t>(chars.size() - 1)};
}

LineId LineBoxStore::push_line(ArenaTextLine line) {
  lines.push_back(std::move(line));
  return LineId{static_cast<std::uint32_t>(lines.size() - 1)};
}

BoxId LineBoxStore::push_box(ArenaTextBox box) {
  boxes.push_back(std::move(box));
  return BoxId{static_cast<std::uint32_t>(boxes.size() - 1)};
}

Rect LineBoxStore::line_bbox(LineId id) const noexcept { return component_of(lines[id.value]).bbox(); }

// Empty when the box is empty, or when there is at least one non-empty text and every non-empty
// text is white space. For example, elements " " and "\n" give true, and "a" returns false at
// once. A line with no elements, or only empty texts, gives false unless its box is empty.
bool LineBoxStore::line_is_empty(LineId id) const {
  const ArenaTextLine& l = lines[id.value];
  if (component_of(l).is_empty()) return true;
  const auto& elements = std::visit([](const auto& x) -> const std::vector<ArenaElem>& { return x.elements; }, l);
  bool any_text = false;
  for (const ArenaElem& e : elements) {
    const std::string& t = std::holds_alternative<CharId>(e) ? chars[std::get<CharId>(e).value].text.get()
                                                              : annos[std::get<AnnoId>(e).value].text.get();
    if (t.empty()) continue;
    if (!all_white_space(t)) return false;
    any_text = true;
  }
  return any_text;
}

// The store is passed as const, so Move=false can only copy.
TextLineType LineBoxStore::materialize_line(LineId id) const { return line_record<false>(*this, id); }

std::vector<TextBoxType> LineBoxStore::materialize_boxes(std::span<const BoxId> ids) const {
  return box_records<false>(*this, ids);
}

// Characters are moved per id, so a line taken twice comes back the second time with moved-from
// characters.
std::vector<TextLineType> LineBoxStore::take_lines(std::span<const LineId> ids) {
  std::vector<TextLineType> out;
  out.reserve(ids.size());
  for (LineId id : ids) out.push_back(line_record<true>(*this, id));
  return out;
}

std::vector<TextBoxType> LineBoxStore::take_boxes(std::span<const BoxId> ids) { return box_records<true>(*this, ids); }

}  // namespace vantrel::layout
