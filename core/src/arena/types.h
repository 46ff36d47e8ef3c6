// Compact records of one page's objects as the devices record them while a
// page is interpreted: strings and colours are held as keys into the page
// arena that recorded them (page_arena.h), and item lists live in the arena's
// bump memory. Table extraction reads these fields directly.
//
// Every key and every list is valid only until the arena's next reset: an
// ArenaPage must be materialised or consumed (and dropped) before then.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "utils/matrix.h"
#include "utils/path.h"

namespace vantrel::arena {

using utils::DashingStyle;
using utils::Matrix;
using utils::OriginalPath;
using utils::Point;
using utils::Rect;

// Key of an interned string: the n-th distinct string since the arena was
// made or reset has key n, so a valid key is never 0.
struct StringId {
  std::uint32_t value = 0;
  friend constexpr auto operator<=>(StringId, StringId) = default;
};

// Index into the arena's colour table, issued 0, 1, 2, ... per page.
using ColorId = std::size_t;

// A list whose storage comes from the arena's bump memory.
template <class T>
using ArenaList = std::pmr::vector<T>;

struct ArenaChar {
  Rect bbox{};
  StringId text;
  StringId fontname;
  double size = 0.0;
  bool upright = true;
  double adv = 0.0;
  Matrix matrix = utils::MATRIX_IDENTITY;
  std::optional<std::int32_t> mcid;
  std::optional<StringId> tag;
  std::optional<StringId> ncs_name;
  std::optional<StringId> scs_name;
  ColorId ncolor = 0;
  ColorId scolor = 0;
};

struct ArenaLine {
  double linewidth = 0.0;
  Point p0{};
  Point p1{};
  bool stroke = false;
  bool fill = false;
  bool evenodd = false;
  ColorId stroking_color = 0;
  ColorId non_stroking_color = 0;
  std::optional<OriginalPath> original_path;
  std::optional<DashingStyle> dashing_style;
  std::optional<std::int32_t> mcid;
  std::optional<StringId> tag;
};

struct ArenaRect {
  double linewidth = 0.0;
  Rect bbox{};
  bool stroke = false;
  bool fill = false;
  bool evenodd = false;
  ColorId stroking_color = 0;
  ColorId non_stroking_color = 0;
  std::optional<OriginalPath> original_path;
  std::optional<DashingStyle> dashing_style;
  std::optional<std::int32_t> mcid;
  std::optional<StringId> tag;
};

struct ArenaCurve {
  double linewidth = 0.0;
  std::vector<Point> pts;
  bool stroke = false;
  bool fill = false;
  bool evenodd = false;
  ColorId stroking_color = 0;
  ColorId non_stroking_color = 0;
  std::optional<OriginalPath> original_path;
  std::optional<DashingStyle> dashing_style;
  std::optional<std::int32_t> mcid;
  std::optional<StringId> tag;
};

struct ArenaImage {
  StringId name;
  Rect bbox{};
  std::pair<std::optional<std::int32_t>, std::optional<std::int32_t>> srcsize;
  bool imagemask = false;
  std::int32_t bits = 0;
  ArenaList<StringId> colorspace;
};

struct ArenaItem;

// A Form XObject or image frame. `bbox` is the interpreter's argument read
// as (x, y, width, height), untransformed; `matrix` already includes the CTM
// in force when the figure began. The box on the page is that rectangle
// mapped by `matrix` (as LTFigure's constructor does).
struct ArenaFigure {
  StringId name;
  Rect bbox{};
  Matrix matrix = utils::MATRIX_IDENTITY;
  ArenaList<ArenaItem> items;

  // Defined below ArenaItem: building the list needs the complete element
  // type (clang with libstdc++ refuses it here).
  explicit ArenaFigure(std::pmr::memory_resource* mem);
  ArenaFigure(StringId n, const Rect& b, const Matrix& m, std::pmr::memory_resource* mem);
  // Takes over a closed container's list.
  ArenaFigure(StringId n, const Rect& b, const Matrix& m, ArenaList<ArenaItem>&& list);
  ArenaFigure(ArenaFigure&&) noexcept = default;
  ArenaFigure& operator=(ArenaFigure&&) noexcept = default;
  ArenaFigure(const ArenaFigure&) = delete;
  ArenaFigure& operator=(const ArenaFigure&) = delete;
  // Figures nest to any depth: the nested lists are torn down by a walk
  // that keeps its way back in the figures themselves, neither recursing
  // nor allocating (teardown runs where an allocation failure could only
  // end the process).
  ~ArenaFigure();

  // The walk's way back up: the figure whose list holds this one and this
  // one's position in it. Meaningful only during clear_items.
  ArenaFigure* teardown_parent = nullptr;
  std::size_t teardown_index = 0;
};

// Variants in this order; the index is part of the contract.
struct ArenaItem : std::variant<ArenaChar, ArenaLine, ArenaRect, ArenaCurve, ArenaImage, ArenaFigure> {
  using variant::variant;
};

inline ArenaFigure::ArenaFigure(std::pmr::memory_resource* mem) : items(mem) {}
inline ArenaFigure::ArenaFigure(StringId n, const Rect& b, const Matrix& m, std::pmr::memory_resource* mem)
    : name(n), bbox(b), matrix(m), items(mem) {}
inline ArenaFigure::ArenaFigure(StringId n, const Rect& b, const Matrix& m, ArenaList<ArenaItem>&& list)
    : name(n), bbox(b), matrix(m), items(std::move(list)) {}

struct ArenaPage {
  std::int32_t pageid = 0;
  Rect bbox{};
  double rotate = 0.0;
  ArenaList<ArenaItem> items;

  explicit ArenaPage(std::pmr::memory_resource* mem) : items(mem) {}
  ArenaPage(std::int32_t id, const Rect& b, double rot, std::pmr::memory_resource* mem)
      : pageid(id), bbox(b), rotate(rot), items(mem) {}
  ArenaPage(std::int32_t id, const Rect& b, double rot, ArenaList<ArenaItem>&& list)
      : pageid(id), bbox(b), rotate(rot), items(std::move(list)) {}
  ArenaPage(ArenaPage&&) noexcept = default;
  ArenaPage& operator=(ArenaPage&&) noexcept = default;
  ArenaPage(const ArenaPage&) = delete;
  ArenaPage& operator=(const ArenaPage&) = delete;
  ~ArenaPage();

  void add(ArenaItem item) { items.push_back(std::move(item)); }
};

// Empties `items`, nested figures included, without recursion and without
// allocating.
void clear_items(ArenaList<ArenaItem>& items) noexcept;

}  // namespace vantrel::arena
