// LineBoxStore: the store in which one layout analysis builds its text lines
// and boxes. Characters are moved in once, in input order; lines and boxes
// hold plain ids, so grouping moves no character data, and characters leave
// the arena only when lines or boxes are turned into owned records. It has
// nothing to do with arena::PageArena, the per-page allocator of the devices.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "layout/types.h"

namespace vantrel::layout {

// Indexes into one of the arena's lists, in distinct types so that they
// cannot be mixed. Valid for the arena that issued them, for its whole life.
struct CharId {
  std::uint32_t value;
  friend bool operator==(CharId, CharId) = default;
};
struct AnnoId {
  std::uint32_t value;
  friend bool operator==(AnnoId, AnnoId) = default;
};
struct LineId {
  std::uint32_t value;
  friend bool operator==(LineId, LineId) = default;
};
struct BoxId {
  std::uint32_t value;
  friend bool operator==(BoxId, BoxId) = default;
};

using ArenaElem = std::variant<CharId, AnnoId>;

struct ArenaTextLineHorizontal {
  LTComponent component;
  double word_margin = 0.0;
  double x1_tracker = 0.0;  // right edge of the last character added
  std::vector<ArenaElem> elements;

  // Inverted box of the largest finite doubles; the tracker at +MAX.
  explicit ArenaTextLineHorizontal(double word_margin);
};

struct ArenaTextLineVertical {
  LTComponent component;
  double word_margin = 0.0;
  double y0_tracker = 0.0;  // bottom edge of the last character added
  std::vector<ArenaElem> elements;

  // Inverted box of the largest finite doubles; the tracker at -MAX.
  explicit ArenaTextLineVertical(double word_margin);
};

using ArenaTextLine = std::variant<ArenaTextLineHorizontal, ArenaTextLineVertical>;

struct ArenaTextBox {
  enum class Kind : std::uint8_t { Horizontal, Vertical } kind = Kind::Horizontal;
  std::vector<LineId> lines;
};

class LineBoxStore {
 public:
  std::vector<LTChar> chars;
  std::vector<LTAnno> annos;
  std::vector<ArenaTextLine> lines;
  std::vector<ArenaTextBox> boxes;

  LineBoxStore() = default;

  CharId push_char(LTChar&& c);
  LineId push_line(ArenaTextLine line);
  BoxId push_box(ArenaTextBox box);

  // Zero or negative width or height, or a non-empty text made only of
  // white space (closed lines end with "\n", so blank lines are empty).
  bool line_is_empty(LineId id) const;

  Rect line_bbox(LineId id) const noexcept;
  bool line_is_vertical(LineId id) const noexcept { return lines[id.value].index() == 1; }

  // Owned copies; the arena is unchanged.
  TextLineType materialize_line(LineId id) const;
  std::vector<TextBoxType> materialize_boxes(std::span<const BoxId> ids) const;

  // The same, moving the characters out instead of copying them: for the
  // analysis driver, which turns every line into a record exactly once.
  // Characters taken are left moved-from.
  std::vector<TextLineType> take_lines(std::span<const LineId> ids);
  std::vector<TextBoxType> take_boxes(std::span<const BoxId> ids);
};

}  // namespace vantrel::layout
