// The owned layout records of a page: placed characters, virtual
// characters, lines, rectangles, curves, images, figures, text lines, text
// boxes, text groups and the page. Every record owns its data, copies
// deeply and may move to another thread. Items are plain variants; the few
// operations that differ by kind dispatch on the variant.
//
// Figures, pages and text groups nest to any depth; their copies and
// destructors walk the nesting with a work list, never by recursion.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "layout/shared_value.h"
#include "utils/matrix.h"
#include "utils/path.h"

namespace vantrel::layout {

using utils::DashingStyle;
using utils::Matrix;
using utils::OriginalPath;
using utils::PathOp;
using utils::Point;
using utils::Rect;

using Color = std::vector<double>;
using SrcSize = std::pair<std::optional<std::int32_t>, std::optional<std::int32_t>>;

// An owning pointer that copies what it points to. Null only once moved from.
template <class T>
class Owned {
 public:
  explicit Owned(T value) : p_(std::make_unique<T>(std::move(value))) {}
  explicit Owned(std::unique_ptr<T> p) noexcept : p_(std::move(p)) {}
  Owned(const Owned& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  Owned(Owned&&) noexcept = default;
  Owned& operator=(const Owned& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<T>(*o.p_) : nullptr;
    return *this;
  }
  Owned& operator=(Owned&&) noexcept = default;
  ~Owned() = default;

  T& operator*() const noexcept { return *p_; }
  T* operator->() const noexcept { return p_.get(); }
  T* get() const noexcept { return p_.get(); }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  std::unique_ptr<T> p_;
};

// The box of every item but LTAnno. Nothing keeps x0 <= x1 or y0 <= y1.
struct LTComponent {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;

  constexpr LTComponent() = default;
  constexpr LTComponent(double ax0, double ay0, double ax1, double ay1) : x0(ax0), y0(ay0), x1(ax1), y1(ay1) {}
  constexpr explicit LTComponent(const Rect& r) : x0(r[0]), y0(r[1]), x1(r[2]), y1(r[3]) {}

  double width() const noexcept { return x1 - x0; }
  double height() const noexcept { return y1 - y0; }
  // A NaN extent does not count as empty.
  bool is_empty() const noexcept { return width() <= 0 || height() <= 0; }
  Rect bbox() const noexcept { return {x0, y0, x1, y1}; }
  void set_bbox(const Rect& r) noexcept { *this = LTComponent(r); }

  bool is_hoverlap(const LTComponent& b) const noexcept { return b.x0 <= x1 && x0 <= b.x1; }
  double hdistance(const LTComponent& b) const noexcept;
  double hoverlap(const LTComponent& b) const noexcept;
  bool is_voverlap(const LTComponent& b) const noexcept { return b.y0 <= y1 && y0 <= b.y1; }
  double vdistance(const LTComponent& b) const noexcept;
  double voverlap(const LTComponent& b) const noexcept;

  friend bool operator==(const LTComponent&, const LTComponent&) = default;
};

// The box accessors shared by every record with a component; the record
// says where its component is with component_ref().
template <class D>
struct BBoxAccess {
  double x0() const noexcept { return c().x0; }
  double y0() const noexcept { return c().y0; }
  double x1() const noexcept { return c().x1; }
  double y1() const noexcept { return c().y1; }
  double width() const noexcept { return c().width(); }
  double height() const noexcept { return c().height(); }
  Rect bbox() const noexcept { return c().bbox(); }
  bool is_empty() const noexcept { return c().is_empty(); }

 private:
  const LTComponent& c() const noexcept { return static_cast<const D&>(*this).component_ref(); }
};

// An optional 32-bit number that reads like std::optional<std::int32_t>,
// held in five bytes without alignment, so that a flag after it shares its
// word (characters are the most numerous record).
class PackedOptionalInt32 {
 public:
  PackedOptionalInt32() noexcept = default;
  PackedOptionalInt32(std::nullopt_t) noexcept {}
  PackedOptionalInt32(std::int32_t v) noexcept { set(v); }
  PackedOptionalInt32(const std::optional<std::int32_t>& v) noexcept {
    if (v) set(*v);
  }

  bool has_value() const noexcept { return engaged_; }
  explicit operator bool() const noexcept { return engaged_; }
  std::int32_t operator*() const noexcept {
    std::int32_t v;
    std::memcpy(&v, bytes_, sizeof v);
    return v;
  }
  std::int32_t value() const {
    if (!engaged_) throw std::bad_optional_access();
    return **this;
  }
  std::optional<std::int32_t> get() const noexcept {
    return engaged_ ? std::optional<std::int32_t>(**this) : std::nullopt;
  }
  operator std::optional<std::int32_t>() const noexcept { return get(); }

  friend bool operator==(const PackedOptionalInt32& a, const PackedOptionalInt32& b) noexcept {
    return a.get() == b.get();
  }
  friend bool operator==(const PackedOptionalInt32& a, std::int32_t b) noexcept { return a.get() == b; }
  friend bool operator==(const PackedOptionalInt32& a, std::nullopt_t) noexcept { return !a.engaged_; }

 private:
  void set(std::int32_t v) noexcept {
    std::memcpy(bytes_, &v, sizeof v);
    engaged_ = true;
  }

  unsigned char bytes_[4] = {};
  bool engaged_ = false;
};

class LTCharBuilder;

// A placed glyph.
//
// Texts, names and colours repeat on most characters of a page: they are
// shared, immutable copies (see shared_value.h), made once per page where
// the page is materialised, so a character owns no heap memory of its own.
struct LTChar : BBoxAccess<LTChar> {
  LTComponent component;
  Shared<std::string> text;
  Shared<std::string> fontname;
  double size = 0.0;
  double adv = 0.0;
  Matrix matrix = utils::MATRIX_IDENTITY;
  SharedValue<std::string> tag;
  SharedValue<std::string> ncs;
  SharedValue<std::string> scs;
  SharedValue<Color> non_stroking_color;
  SharedValue<Color> stroking_color;
  // Last, and packed: the two share one word.
  PackedOptionalInt32 mcid;
  bool upright = true;

  LTChar() = default;
  // Every field from the arguments; ncs and scs absent.
  static LTChar with_colors_matrix(const Rect& bbox, std::string text, std::string fontname, double size,
                                   bool upright, double adv, const Matrix& matrix, std::optional<std::int32_t> mcid,
                                   std::optional<std::string> tag, std::optional<Color> non_stroking_color,
                                   std::optional<Color> stroking_color);
  static LTCharBuilder builder(const Rect& bbox, std::string text, std::string fontname, double size);

  const std::string& get_text() const noexcept { return text.get(); }
  const LTComponent& component_ref() const noexcept { return component; }
};

class LTCharBuilder {
 public:
  // upright, adv 0, the identity matrix, nothing optional set.
  LTCharBuilder(const Rect& bbox, std::string text, std::string fontname, double size);
  LTCharBuilder& tag(std::optional<std::string> v) { c_.tag = std::move(v); return *this; }
  LTCharBuilder& ncs(std::optional<std::string> v) { c_.ncs = std::move(v); return *this; }
  LTCharBuilder& scs(std::optional<std::string> v) { c_.scs = std::move(v); return *this; }
  LTCharBuilder& non_stroking_color(std::optional<Color> v) { c_.non_stroking_color = std::move(v); return *this; }
  LTCharBuilder& stroking_color(std::optional<Color> v) { c_.stroking_color = std::move(v); return *this; }
  LTCharBuilder& upright(bool v) { c_.upright = v; return *this; }
  LTChar build() && { return std::move(c_); }
  LTChar build() const& { return c_; }

 private:
  LTChar c_;
};

// A virtual character of layout analysis: " " between words, "\n" at the
// end of a line. It has no box. Its text is shared: analysis gives every
// virtual character one of two process-wide copies, and text lines (and
// their copies in the text groups) hold one element per character.
struct LTAnno {
  Shared<std::string> text;
  LTAnno() = default;
  explicit LTAnno(Shared<std::string> t) : text(std::move(t)) {}
  const std::string& get_text() const noexcept { return text.get(); }
};

// A painted path. Its box is get_bound of its points.
struct LTCurve : BBoxAccess<LTCurve> {
  LTComponent component;
  std::vector<Point> pts;
  double linewidth = 0.0;
  bool stroke = false;
  bool fill = false;
  bool evenodd = false;
  // Shared like a character's (most paths of a page repeat a few colours),
  // which also keeps every item of a page's list small.
  SharedValue<Color> stroking_color;
  SharedValue<Color> non_stroking_color;
  std::optional<OriginalPath> original_path;
  // Rare, and held apart so that it costs the paths without one a pointer.
  SharedValue<DashingStyle> dashing_style;
  std::optional<std::int32_t> mcid;
  SharedValue<std::string> tag;

  LTCurve() = default;
  LTCurve(double linewidth, std::vector<Point> pts, bool stroke, bool fill, bool evenodd,
          std::optional<Color> stroking_color, std::optional<Color> non_stroking_color);
  static LTCurve new_with_dashing(double linewidth, std::vector<Point> pts, bool stroke, bool fill, bool evenodd,
                                  std::optional<Color> stroking_color, std::optional<Color> non_stroking_color,
                                  std::optional<OriginalPath> original_path,
                                  std::optional<DashingStyle> dashing_style);

  void set_marked_content(std::optional<std::int32_t> id, std::optional<std::string> t) {
    mcid = id;
    tag = std::move(t);
  }
  // "x,y,x,y,..." with three decimals each (the XML form).
  std::string get_pts() const;
  const LTComponent& component_ref() const noexcept { return component; }
};

// A straight line: its points are the two ends, in the given order.
struct LTLine : BBoxAccess<LTLine> {
  LTCurve curve;

  LTLine() = default;
  LTLine(double linewidth, const Point& p0, const Point& p1, bool stroke, bool fill, bool evenodd,
         std::optional<Color> stroking_color, std::optional<Color> non_stroking_color);
  static LTLine new_with_dashing(double linewidth, const Point& p0, const Point& p1, bool stroke, bool fill,
                                 bool evenodd, std::optional<Color> stroking_color,
                                 std::optional<Color> non_stroking_color, std::optional<OriginalPath> original_path,
                                 std::optional<DashingStyle> dashing_style);

  Point p0() const noexcept { return curve.pts[0]; }
  Point p1() const noexcept { return curve.pts[1]; }
  void set_marked_content(std::optional<std::int32_t> id, std::optional<std::string> t) {
    curve.set_marked_content(id, std::move(t));
  }
  const LTComponent& component_ref() const noexcept { return curve.component; }
};

// A rectangle: its points are (x0, y0), (x1, y0), (x1, y1), (x0, y1) as
// given, its box is ordered.
struct LTRect : BBoxAccess<LTRect> {
  LTCurve curve;

  LTRect() = default;
  LTRect(double linewidth, const Rect& bbox, bool stroke, bool fill, bool evenodd,
         std::optional<Color> stroking_color, std::optional<Color> non_stroking_color);
  static LTRect new_with_dashing(double linewidth, const Rect& bbox, bool stroke, bool fill, bool evenodd,
                                 std::optional<Color> stroking_color, std::optional<Color> non_stroking_color,
                                 std::optional<OriginalPath> original_path,
                                 std::optional<DashingStyle> dashing_style);

  void set_marked_content(std::optional<std::int32_t> id, std::optional<std::string> t) {
    curve.set_marked_content(id, std::move(t));
  }
  const LTComponent& component_ref() const noexcept { return curve.component; }
};

struct LTImage : BBoxAccess<LTImage> {
  LTComponent component;
  std::string name;
  SrcSize srcsize;
  bool imagemask = false;
  std::int32_t bits = 0;
  std::vector<std::string> colorspace;

  LTImage() = default;
  LTImage(std::string name, const Rect& bbox, SrcSize srcsize, bool imagemask, std::int32_t bits,
          std::vector<std::string> colorspace);
  const LTComponent& component_ref() const noexcept { return component; }
};

// One element of a text line. A character placed in a line never changes
// again, so copies of the line (the text groups hold copies of every box)
// share it instead of copying it.
struct TextLineElement : std::variant<Shared<LTChar>, LTAnno> {
  using variant::variant;
  TextLineElement(LTChar c) : variant(Shared<LTChar>(std::move(c))) {}
  const std::string& get_text() const noexcept;
};

// The concatenated element texts, each line put into display order and
// Arabic presentation forms composed (see bidi.h).
std::string collect_reordered_text(std::span<const TextLineElement> elements);

struct LTTextLineHorizontal : BBoxAccess<LTTextLineHorizontal> {
  LTComponent component;
  double word_margin = 0.0;
  // Right edge of the last character added.
  double x1_tracker = 0.0;
  std::vector<TextLineElement> elements;

  // Inverted box of the largest finite doubles; x1_tracker +MAX.
  explicit LTTextLineHorizontal(double word_margin);
  void add_element(TextLineElement e);
  void set_bbox(const Rect& r) noexcept { component.set_bbox(r); }
  std::string get_text() const { return collect_reordered_text(elements); }
  const LTComponent& component_ref() const noexcept { return component; }
};

struct LTTextLineVertical : BBoxAccess<LTTextLineVertical> {
  LTComponent component;
  double word_margin = 0.0;
  // Bottom edge of the last character added.
  double y0_tracker = 0.0;
  std::vector<TextLineElement> elements;

  // Inverted box of the largest finite doubles; y0_tracker -MAX.
  explicit LTTextLineVertical(double word_margin);
  void add_element(TextLineElement e);
  void set_bbox(const Rect& r) noexcept { component.set_bbox(r); }
  std::string get_text() const { return collect_reordered_text(elements); }
  const LTComponent& component_ref() const noexcept { return component; }
};

struct TextLineType : std::variant<LTTextLineHorizontal, LTTextLineVertical>, BBoxAccess<TextLineType> {
  using variant::variant;
  std::string get_text() const;
  const LTComponent& component_ref() const noexcept;
  LTComponent& component_mut() noexcept;
  const std::vector<TextLineElement>& elements() const noexcept;
  bool is_vertical() const noexcept { return index() == 1; }
};

struct LTTextBoxHorizontal : BBoxAccess<LTTextBoxHorizontal> {
  LTComponent component;
  std::vector<LTTextLineHorizontal> lines;
  // Reading-order number; -1 until layout analysis sets it.
  std::int32_t index = -1;

  LTTextBoxHorizontal();
  // Grows the box to the union with the line's, then appends it.
  void add(LTTextLineHorizontal line);
  std::string get_text() const;
  const LTComponent& component_ref() const noexcept { return component; }
};

struct LTTextBoxVertical : BBoxAccess<LTTextBoxVertical> {
  LTComponent component;
  std::vector<LTTextLineVertical> lines;
  std::int32_t index = -1;

  LTTextBoxVertical();
  void add(LTTextLineVertical line);
  std::string get_text() const;
  const LTComponent& component_ref() const noexcept { return component; }
};

struct TextBoxType : std::variant<LTTextBoxHorizontal, LTTextBoxVertical>, BBoxAccess<TextBoxType> {
  using variant::variant;
  std::string get_text() const;
  const LTComponent& component_ref() const noexcept;
  LTComponent& component_mut() noexcept;
  // The reading-order number of the box held (index() is the variant's).
  std::int32_t box_index() const noexcept;
  void set_box_index(std::int32_t i) noexcept;
  bool is_vertical() const noexcept { return index() == 1; }
};

struct LTTextGroup;

struct TextGroupElement : std::variant<TextBoxType, Owned<LTTextGroup>>, BBoxAccess<TextGroupElement> {
  using variant::variant;
  TextGroupElement(LTTextGroup g);
  const LTComponent& component_ref() const noexcept;
  // A box when it is a vertical one; a group when its flag is set.
  bool is_vertical() const noexcept;
};

// A node of the hierarchical grouping of text boxes.
struct LTTextGroup : BBoxAccess<LTTextGroup> {
  LTComponent component;
  std::vector<TextGroupElement> elements;
  bool vertical = false;

  LTTextGroup() = default;
  LTTextGroup(const LTComponent& c, std::vector<TextGroupElement> e, bool v)
      : component(c), elements(std::move(e)), vertical(v) {}
  // The box is the union of the elements' boxes, folded from the inverted
  // box of the largest finite doubles with NaN-ignoring min and max.
  LTTextGroup(std::vector<TextGroupElement> e, bool v);
  struct WithoutElements {};
  // Box and orientation of `o`, no elements.
  LTTextGroup(WithoutElements, const LTTextGroup& o) : component(o.component), vertical(o.vertical) {}
  LTTextGroup(const LTTextGroup& o);
  LTTextGroup(LTTextGroup&&) noexcept = default;
  LTTextGroup& operator=(const LTTextGroup& o);
  LTTextGroup& operator=(LTTextGroup&&) noexcept;
  ~LTTextGroup();

  bool is_vertical() const noexcept { return vertical; }
  // Copies of all boxes below the group, depth-first in element order.
  std::vector<TextBoxType> collect_textboxes() const;
  const LTComponent& component_ref() const noexcept { return component; }
};

inline bool TextGroupElement::is_vertical() const noexcept {
  if (const auto* b = std::get_if<TextBoxType>(this)) return b->is_vertical();
  const auto& g = std::get<Owned<LTTextGroup>>(*this);
  return g && g->vertical;
}
inline TextGroupElement::TextGroupElement(LTTextGroup g) : variant(Owned<LTTextGroup>(std::move(g))) {}

// Groups that order their elements left-right, top-bottom and top-bottom,
// right-left respectively.
struct LTTextGroupLRTB {
  LTTextGroup group;
};
struct LTTextGroupTBRL {
  LTTextGroup group;
};

struct LTFigure;
struct LTPage;

// Variants in this order; the index is part of the contract.
struct LTItem : std::variant<LTChar, LTAnno, LTCurve, LTLine, LTRect, LTImage, TextLineType, TextBoxType,
                             Owned<LTFigure>, Owned<LTPage>> {
  using variant::variant;
  LTItem(LTFigure f);
  LTItem(LTPage p);
};

// What pages and figures share: a box, items in order, and the groups of
// hierarchical grouping once it ran. Adding never changes the box.
struct LTLayoutContainer : BBoxAccess<LTLayoutContainer> {
  LTComponent component;
  std::vector<LTItem> items;
  // The groups of an analysed page show where its boxes went: each box in
  // them holds its box and reading-order number only, its lines are those of
  // the page's box with that number.
  std::optional<std::vector<LTTextGroup>> groups;

  LTLayoutContainer() = default;
  explicit LTLayoutContainer(const Rect& bbox) : component(bbox) {}
  struct WithoutItems {};
  // Box and groups of `o`, no items.
  LTLayoutContainer(WithoutItems, const LTLayoutContainer& o) : component(o.component), groups(o.groups) {}
  LTLayoutContainer(const LTLayoutContainer& o);
  LTLayoutContainer(LTLayoutContainer&&) noexcept;
  LTLayoutContainer& operator=(const LTLayoutContainer& o);
  LTLayoutContainer& operator=(LTLayoutContainer&& o) noexcept;
  ~LTLayoutContainer();

  void add(LTItem item) { items.push_back(std::move(item)); }
  const std::vector<LTItem>& iter() const noexcept { return items; }
  const LTComponent& component_ref() const noexcept { return component; }
};

// A Form XObject or image frame.
struct LTFigure : BBoxAccess<LTFigure> {
  LTLayoutContainer container;
  std::string name;
  Matrix matrix = utils::MATRIX_IDENTITY;

  // `bbox` is read as (x, y, width, height): the box is the rectangle
  // (x, y, x + width, y + height) mapped by `matrix`.
  LTFigure(std::string name, const Rect& bbox, const Matrix& matrix);
  LTFigure(LTLayoutContainer::WithoutItems w, const LTFigure& o)
      : container(w, o.container), name(o.name), matrix(o.matrix) {}

  void add(LTItem item) { container.add(std::move(item)); }
  const std::vector<LTItem>& iter() const noexcept { return container.items; }
  const LTComponent& component_ref() const noexcept { return container.component; }
};

struct LTPage : BBoxAccess<LTPage> {
  LTLayoutContainer container;
  // 1-based page number.
  std::int32_t pageid = 0;
  double rotate = 0.0;

  LTPage(std::int32_t pageid, const Rect& bbox, double rotate)
      : container(bbox), pageid(pageid), rotate(rotate) {}
  LTPage(LTLayoutContainer::WithoutItems w, const LTPage& o)
      : container(w, o.container), pageid(o.pageid), rotate(o.rotate) {}

  void add(LTItem item) { container.add(std::move(item)); }
  const std::vector<LTItem>& iter() const noexcept { return container.items; }
  const std::optional<std::vector<LTTextGroup>>& groups() const noexcept { return container.groups; }
  const LTComponent& component_ref() const noexcept { return container.component; }
};

inline LTItem::LTItem(LTFigure f) : variant(Owned<LTFigure>(std::move(f))) {}
inline LTItem::LTItem(LTPage p) : variant(Owned<LTPage>(std::move(p))) {}

}  // namespace vantrel::layout
