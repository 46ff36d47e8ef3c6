// The binding values of the Python layout classes: plain copies of the core
// items' fields, except characters (by far the most numerous), text lines and
// text boxes, which refer to their core record, and pages, which keep their
// core page; and the variant that holds one of them.
//
// Children lists are immutable once made and shared between the values that
// hold them (a copy of a figure shares its children instead of copying
// them): nothing can change a list after its conversion, so sharing cannot
// be told from the deep copies it stands for, and iterating a container
// costs no copy of its subtree.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "layout/types.h"
#include "binding/py/borrow.h"
#include "binding/py/classes.h"

namespace vantrel::py {

using LBox = std::array<double, 4>;
using LPoint = std::array<double, 2>;
using LMatrix = std::array<double, 6>;
using LColor = std::vector<double>;

// A path segment as Python gives and reads it: a command of one code point
// and its points (the core keeps commands as bytes; every command it makes
// is ASCII).
using PySegment = std::pair<char32_t, std::vector<LPoint>>;
using PyOriginalPath = std::vector<PySegment>;

// A core record kept alive by the page (or figure) that holds it.
template <class Core>
using CoreRef = std::shared_ptr<const Core>;
template <class T>
using Boxed = std::shared_ptr<const T>;

struct PyLTItem;
using PyLTItemList = std::shared_ptr<const std::vector<PyLTItem>>;

// A character reads every field from the core record it came from; `core`
// shares ownership of the page (or figure) that holds the record, so a
// kept page costs one record per character, not one per view of it.
struct PyLTChar {
  std::shared_ptr<const layout::LTChar> core;

  const layout::LTChar& c() const noexcept { return *core; }
  // `owner` keeps `c` alive (the page that holds it).
  static PyLTChar from_core(const std::shared_ptr<const void>& owner, const layout::LTChar& c) {
    return PyLTChar{std::shared_ptr<const layout::LTChar>(owner, &c)};
  }
  static ClassSpec class_spec();
};

struct PyLTAnno {
  std::string text;
  static ClassSpec class_spec();
};

// What the three shape classes share.
struct PyShapeCommon {
  LBox bbox{};
  double linewidth = 0.0;
  bool stroke = false;
  bool fill = false;
  std::optional<LColor> stroking_color;
  std::optional<LColor> non_stroking_color;
  std::optional<PyOriginalPath> original_path;
  std::optional<layout::DashingStyle> dashing_style;
  std::optional<std::int32_t> mcid;
  std::optional<std::string> tag;
};

struct PyLTCurve : PyShapeCommon {
  std::vector<LPoint> pts;
  bool evenodd = false;
  static PyLTCurve from_core(const layout::LTCurve& c);
  static ClassSpec class_spec();
};

struct PyLTRect : PyShapeCommon {
  static PyLTRect from_core(const layout::LTRect& r);
  static ClassSpec class_spec();
};

struct PyLTLine : PyShapeCommon {
  LPoint p0{};
  LPoint p1{};
  static PyLTLine from_core(const layout::LTLine& l);
  static ClassSpec class_spec();
};

struct PyLTImage {
  LBox bbox{};
  std::string name;
  layout::SrcSize srcsize;
  bool imagemask = false;
  std::int32_t bits = 0;
  std::vector<std::string> colorspace;
  static ClassSpec class_spec();
};

struct PyLTFigure {
  LBox bbox{};
  std::string name;
  LMatrix matrix{};
  PyLTItemList items;
  static ClassSpec class_spec();
};

// Text lines and boxes refer to their core record (sharing ownership of the
// page or figure that holds it) instead of holding converted children: their
// children are converted when they are iterated, so a walked page keeps no
// second list per line and box besides the core's own.
struct PyLTTextLineHorizontal {
  LBox bbox{};
  CoreRef<layout::LTTextLineHorizontal> core;
  static ClassSpec class_spec();
};
struct PyLTTextLineVertical {
  LBox bbox{};
  CoreRef<layout::LTTextLineVertical> core;
  static ClassSpec class_spec();
};
struct PyLTTextBoxHorizontal {
  LBox bbox{};
  CoreRef<layout::LTTextBoxHorizontal> core;
  static ClassSpec class_spec();
};
struct PyLTTextBoxVertical {
  LBox bbox{};
  CoreRef<layout::LTTextBoxVertical> core;
  static ClassSpec class_spec();
};

// A page: its own fields, the core page it came from (shared, immutable) and
// its top-level items once first iterated. The items are converted at most
// once and the list never changes afterwards; the count is kept apart so
// that the length never converts anything.
struct PyLTPage {
  static constexpr std::size_t kNotCounted = std::numeric_limits<std::size_t>::max();

  std::int32_t pageid = 0;
  double rotate = 0.0;
  LBox bbox{};
  std::shared_ptr<const layout::LTPage> core;
  mutable std::mutex items_mutex;  // guards `items`; no Python code runs while it is held
  PyLTItemList items;              // null until the first iteration stored one
  std::atomic<std::size_t> items_len{kNotCounted};

  PyLTPage() = default;
  PyLTPage(const PyLTPage& o);
  PyLTPage& operator=(const PyLTPage&) = delete;

  // The stored list (null when not converted yet).
  PyLTItemList stored_items() const;
  static ClassSpec class_spec();
};

// Images, figures and nested pages are held behind a shared pointer, so
// that an entry costs what a character's does: lists of characters are most
// of a kept page. Shapes, virtual characters, text lines and text boxes stay
// the core's records (sharing the page that holds them) until Python asks
// for their object: paths are the bulk of a drawing's memory, and a line's
// or box's children are converted only while they are iterated.
struct PyLTItem : std::variant<PyLTChar, CoreRef<layout::LTRect>, CoreRef<layout::LTLine>,
                               CoreRef<layout::LTCurve>, CoreRef<layout::LTAnno>,
                               CoreRef<layout::LTTextLineHorizontal>, CoreRef<layout::LTTextLineVertical>,
                               CoreRef<layout::LTTextBoxHorizontal>, CoreRef<layout::LTTextBoxVertical>,
                               Boxed<PyLTImage>, Boxed<PyLTFigure>, Boxed<PyLTPage>> {
  using variant::variant;
};

// The iterator of pages and containers: a shared, immutable list and the
// next position.
struct PyLTPageIter {
  PyLTItemList items;
  std::size_t index = 0;
  BorrowFlag borrow;

  explicit PyLTPageIter(PyLTItemList list) : items(std::move(list)) {}
  static ClassSpec class_spec();
};

}  // namespace vantrel::py
