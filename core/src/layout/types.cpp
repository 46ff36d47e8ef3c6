/*
 * Builds the layout records and gives them their geometry, text and ownership behaviour.
 * Characters, shapes, lines and boxes are filled field by field from their arguments. Text is
 * joined from elements and passed through the bidi reordering and presentation-form normalisation
 * of bidi.h. Text groups and layout containers (behind figures and pages) nest through Owned
 * pointers. Their copy constructors make empty shells and fill them from a work list, while move
 * assignment and destructors hand nested lists to teardown, which empties the tree with no
 * recursion and no allocation; copy assignment builds a full copy first and then moves it in.
 */
#include "layout/types.h"

#include <cmath>
#include <optional>
#include <type_traits>
#include <vector>

#include "layout/bidi.h"
#include "utils/numeric.h"

namespace vantrel::layout {

using utils::max_num;
using utils::min_num;

namespace {

// Empties a tree of nested lists (`nested(item)` is the list an item holds,
// or null) without recursion and without allocating: teardown runs in
// destructors, where an allocation failure could only end the process. A
// list loses items from its back. An item holding a non-empty list leaves
// its slot, takes the rest of the list it sat in (with the holder of that
// list appended in the room it left, so no list grows past its capacity)
// and has its own list emptied next; once that is empty the rest comes back.
template <class Item, class Nested>
void teardown(std::vector<Item>& items, Nested nested) noexcept {
  // The whole function is noexcept, so no move of an item may be able to throw.
  static_assert(std::is_nothrow_move_constructible_v<Item>);
  std::vector<Item> cur = std::move(items);
  std::optional<Item> top;  // holds the rest of the list above `cur`
  std::size_t depth = 0;
  for (;;) {
    while (!cur.empty()) {
      std::vector<Item>* kids = nested(cur.back());
      // An item with nothing below it can be destroyed in place, because its destructor finds no
      // nested list to walk.
      if (kids == nullptr || kids->empty()) {
        cur.pop_back();
        continue;
      }
      Item holder = std::move(cur.back());
      cur.pop_back();
      // The item above was moved out of its own list earlier. It goes into the slot just freed, so
      // the size returns to what it was and the push cannot reallocate.
      if (top) cur.push_back(std::move(*top));
      // After the swap the holder keeps the rest of the outer list and cur walks the holder's
      // children. Example: cur [B, C], with C holding [D] and A in top, leaves C holding [B, A]
      // and cur [D].
      std::swap(*nested(holder), cur);
      top.emplace(std::move(holder));
      ++depth;
    }
    if (depth == 0) return;
    // cur is empty here, so the swap gives the holder back an empty list and gives cur the rest of
    // the outer list. While depth stays above one, the back of that list is the previous holder.
    std::swap(*nested(*top), cur);
    // At depth zero the holder was taken from the caller's list itself, so nothing sits above it,
    // and dropping it frees only an empty list.
    if (--depth == 0) {
      top.reset();
    } else {
      // Continuing the example: cur [B, A] loses A to top, C dies with an empty list, and B is
      // popped on the next pass.
      Item above = std::move(cur.back());
      cur.pop_back();
      top.emplace(std::move(above));
    }
  }
}

// Null both for a box and for a moved-from group, so teardown treats either as a leaf.
std::vector<TextGroupElement>* nested_group(TextGroupElement& e) noexcept {
  auto* g = std::get_if<Owned<LTTextGroup>>(&e);
  return g != nullptr && *g ? &(*g)->elements : nullptr;
}

}  // namespace

// The gap between two boxes that do not overlap horizontally, taken from the nearer pair of facing
// edges. Example: x ranges [0,10] and [15,20] give min(|0−20|, |10−15|) = 5. Touching edges count
// as overlap and give 0.
double LTComponent::hdistance(const LTComponent& b) const noexcept {
  if (is_hoverlap(b)) return 0.0;
  return min_num(std::fabs(x0 - b.x1), std::fabs(x1 - b.x0));
}

// Uses the same edge distances, but only when the ranges overlap: [0,10] and [5,20] give min(20,
// 5) = 5, and disjoint ranges give 0.
double LTComponent::hoverlap(const LTComponent& b) const noexcept {
  if (!is_hoverlap(b)) return 0.0;
  return min_num(std::fabs(x0 - b.x1), std::fabs(x1 - b.x0));
}

// The vertical counterparts of hdistance and hoverlap work on y0 and y1, with the same overlap
// test that counts touching edges.
double LTComponent::vdistance(const LTComponent& b) const noexcept {
  if (is_voverlap(b)) return 0.0;
  return min_num(std::fabs(y0 - b.y1), std::fabs(y1 - b.y0));
}

double LTComponent::voverlap(const LTComponent& b) const noexcept {
  if (!is_voverlap(b)) return 0.0;
  return min_num(std::fabs(y0 - b.y1), std::fabs(y1 - b.y0));
}

// ---- characters

LTChar LTChar::with_colors_matrix(const Rect& bbox, std::string text, std::string fontname, double size,
                                  bool upright, double adv, const Matrix& matrix, std::optional<std::int32_t> mcid,
                                  std::optional<std::string> tag, std::optional<Color> non_stroking_color,
                                  std::optional<Color> stroking_color) {
  // ncs and scs keep their empty defaults. Every other field comes from the arguments, with the
  // strings and colours moved in.
  LTChar c;
  c.component = LTComponent(bbox);
  c.text = std::move(text);
  c.fontname = std::move(fontname);
  c.size = size;
  c.upright = upright;
  c.adv = adv;
  c.matrix = matrix;
  c.mcid = mcid;
  c.tag = std::move(tag);
  c.non_stroking_color = std::move(non_stroking_color);
  c.stroking_color = std::move(stroking_color);
  return c;
}

LTCharBuilder LTChar::builder(const Rect& bbox, std::string text, std::string fontname, double size) {
  return LTCharBuilder(bbox, std::move(text), std::move(fontname), size);
}

// Fields not set here keep LTChar's defaults until the chained setters change them. build() &&
// moves the character out, which leaves the builder holding a moved-from character.
LTCharBuilder::LTCharBuilder(const Rect& bbox, std::string text, std::string fontname, double size) {
  c_.component = LTComponent(bbox);
  c_.text = std::move(text);
  c_.fontname = std::move(fontname);
  c_.size = size;
}

// ---- shapes

LTCurve::LTCurve(double lw, std::vector<Point> points, bool s, bool f, bool eo, std::optional<Color> sc,
                 std::optional<Color> nsc)
    : component(utils::get_bound(points)),
      pts(std::move(points)),
      linewidth(lw),
      stroke(s),
      fill(f),
      evenodd(eo),
      stroking_color(std::move(sc)),
      non_stroking_color(std::move(nsc)) {}

// Builds the plain curve, then sets the two optional extras; the LTLine and LTRect versions do the
// same on their inner curve.
LTCurve LTCurve::new_with_dashing(double lw, std::vector<Point> pts, bool s, bool f, bool eo,
                                  std::optional<Color> sc, std::optional<Color> nsc,
                                  std::optional<OriginalPath> original_path,
                                  std::optional<DashingStyle> dashing_style) {
  LTCurve c(lw, std::move(pts), s, f, eo, std::move(sc), std::move(nsc));
  c.original_path = std::move(original_path);
  c.dashing_style = std::move(dashing_style);
  return c;
}

// The reserve is only an estimate of sixteen characters per point. Example: points (1,2) and
// (3.5,4) give "1.000,2.000,3.500,4.000", and no points give an empty string.
std::string LTCurve::get_pts() const {
  std::string out;
  out.reserve(pts.size() * 16);
  for (const Point& p : pts) {
    // A comma goes before every point but the first and another between its x and y, so the string
    // never starts or ends with one.
    if (!out.empty()) out.push_back(',');
    utils::append_fixed3(out, p[0]);
    out.push_back(',');
    utils::append_fixed3(out, p[1]);
  }
  return out;
}

LTLine::LTLine(double lw, const Point& p0, const Point& p1, bool s, bool f, bool eo, std::optional<Color> sc,
               std::optional<Color> nsc)
    : curve(lw, std::vector<Point>{p0, p1}, s, f, eo, std::move(sc), std::move(nsc)) {}

LTLine LTLine::new_with_dashing(double lw, const Point& p0, const Point& p1, bool s, bool f, bool eo,
                                std::optional<Color> sc, std::optional<Color> nsc,
                                std::optional<OriginalPath> original_path,
                                std::optional<DashingStyle> dashing_style) {
  LTLine l(lw, p0, p1, s, f, eo, std::move(sc), std::move(nsc));
  l.curve.original_path = std::move(original_path);
  l.curve.dashing_style = std::move(dashing_style);
  return l;
}

namespace {

// Example: the box (0,0,2,1) gives (0,0), (2,0), (2,1), (0,1). The curve's box is then get_bound
// of these corners, not the rectangle as passed.
std::vector<Point> rect_points(const Rect& r) {
  const auto [x0, y0, x1, y1] = r;
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

}  // namespace

LTRect::LTRect(double lw, const Rect& bbox, bool s, bool f, bool eo, std::optional<Color> sc,
               std::optional<Color> nsc)
    : curve(lw, rect_points(bbox), s, f, eo, std::move(sc), std::move(nsc)) {}

LTRect LTRect::new_with_dashing(double lw, const Rect& bbox, bool s, bool f, bool eo, std::optional<Color> sc,
                                std::optional<Color> nsc, std::optional<OriginalPath> original_path,
                                std::optional<DashingStyle> dashing_style) {
  LTRect r(lw, bbox, s, f, eo, std::move(sc), std::move(nsc));
  r.curve.original_path = std::move(original_path);
  r.curve.dashing_style = std::move(dashing_style);
  return r;
}

LTImage::LTImage(std::string n, const Rect& bbox, SrcSize size, bool mask, std::int32_t b,
                 std::vector<std::string> cs)
    : component(bbox), name(std::move(n)), srcsize(size), imagemask(mask), bits(b), colorspace(std::move(cs)) {}

// ---- text lines and boxes

const std::string& TextLineElement::get_text() const noexcept {
  // A character element reads its text through the shared pointer; any other element is an LTAnno.
  if (const auto* c = std::get_if<Shared<LTChar>>(this)) return (*c)->text;
  return std::get<LTAnno>(*this).text;
}

namespace {

void append_joined(std::string& out, std::span<const TextLineElement> elements) {
  for (const TextLineElement& e : elements) out += e.get_text();
}

}  // namespace

// All element texts are joined first. The joined string then goes through reorder_text_per_line
// and then normalize_presentation_forms_for_output, in that order.
std::string collect_reordered_text(std::span<const TextLineElement> elements) {
  std::string joined;
  append_joined(joined, elements);
  return normalize_presentation_forms_for_output(reorder_text_per_line(joined));
}

// Both line kinds start with the inverted EMPTY_BBOX and a tracker at the opposite extreme.
// add_element only appends, so the box and tracker change only through set_bbox or direct writes.
LTTextLineHorizontal::LTTextLineHorizontal(double wm)
    : component(utils::EMPTY_BBOX), word_margin(wm), x1_tracker(utils::kFloatMax) {}

LTTextLineVertical::LTTextLineVertical(double wm)
    : component(utils::EMPTY_BBOX), word_margin(wm), y0_tracker(-utils::kFloatMax) {}

void LTTextLineHorizontal::add_element(TextLineElement e) { elements.push_back(std::move(e)); }
void LTTextLineVertical::add_element(TextLineElement e) { elements.push_back(std::move(e)); }

// Each accessor below dispatches with std::visit to the line kind held; both kinds expose the same
// member names.
std::string TextLineType::get_text() const {
  return std::visit([](const auto& l) { return l.get_text(); }, static_cast<const variant&>(*this));
}

const LTComponent& TextLineType::component_ref() const noexcept {
  return std::visit([](const auto& l) -> const LTComponent& { return l.component; },
                    static_cast<const variant&>(*this));
}

LTComponent& TextLineType::component_mut() noexcept {
  return std::visit([](auto& l) -> LTComponent& { return l.component; }, static_cast<variant&>(*this));
}

const std::vector<TextLineElement>& TextLineType::elements() const noexcept {
  return std::visit([](const auto& l) -> const std::vector<TextLineElement>& { return l.elements; },
                    static_cast<const variant&>(*this));
}

namespace {

// Takes the union with the line's box using min_num and max_num. Example: from the inverted empty
// box, a line (10,20,50,30) makes the box (10,20,50,30), and a second line (5,0,40,12) widens it
// to (5,0,50,30).
template <class Box, class Line>
void add_line(Box& box, Line&& line) {
  LTComponent& c = box.component;
  c.x0 = min_num(c.x0, line.component.x0);
  c.y0 = min_num(c.y0, line.component.y0);
  c.x1 = max_num(c.x1, line.component.x1);
  c.y1 = max_num(c.y1, line.component.y1);
  box.lines.push_back(std::forward<Line>(line));
}

// Lines are reordered one by one: each line's own text, never the joined
// text of the box, goes through the bidi step.
template <class Lines>
std::string box_text(const Lines& lines) {
  std::string out;
  // No separator is added between lines.
  for (const auto& l : lines) out += l.get_text();
  return out;
}

}  // namespace

LTTextBoxHorizontal::LTTextBoxHorizontal() : component(utils::EMPTY_BBOX) {}
void LTTextBoxHorizontal::add(LTTextLineHorizontal line) { add_line(*this, std::move(line)); }
std::string LTTextBoxHorizontal::get_text() const { return box_text(lines); }

LTTextBoxVertical::LTTextBoxVertical() : component(utils::EMPTY_BBOX) {}
void LTTextBoxVertical::add(LTTextLineVertical line) { add_line(*this, std::move(line)); }
std::string LTTextBoxVertical::get_text() const { return box_text(lines); }

std::string TextBoxType::get_text() const {
  return std::visit([](const auto& b) { return b.get_text(); }, static_cast<const variant&>(*this));
}

const LTComponent& TextBoxType::component_ref() const noexcept {
  return std::visit([](const auto& b) -> const LTComponent& { return b.component; },
                    static_cast<const variant&>(*this));
}

LTComponent& TextBoxType::component_mut() noexcept {
  return std::visit([](auto& b) -> LTComponent& { return b.component; }, static_cast<variant&>(*this));
}

std::int32_t TextBoxType::box_index() const noexcept {
  return std::visit([](const auto& b) { return b.index; }, static_cast<const variant&>(*this));
}

void TextBoxType::set_box_index(std::int32_t i) noexcept {
  std::visit([i](auto& b) { b.index = i; }, static_cast<variant&>(*this));
}

// ---- groups

const LTComponent& TextGroupElement::component_ref() const noexcept {
  if (const auto* b = std::get_if<TextBoxType>(this)) return b->component_ref();
  return std::get<Owned<LTTextGroup>>(*this)->component;
}

LTTextGroup::LTTextGroup(std::vector<TextGroupElement> e, bool v)
    : component(utils::EMPTY_BBOX), elements(std::move(e)), vertical(v) {
  // With no elements the box stays the inverted EMPTY_BBOX, whose width and height are negative,
  // so is_empty reports true.
  for (const TextGroupElement& el : elements) {
    const LTComponent& c = el.component_ref();
    component.x0 = min_num(component.x0, c.x0);
    component.y0 = min_num(component.y0, c.y0);
    component.x1 = max_num(component.x1, c.x1);
    component.y1 = max_num(component.y1, c.y1);
  }
}

std::vector<TextBoxType> LTTextGroup::collect_textboxes() const {
  std::vector<TextBoxType> out;
  // (group, next element) frames keep the walk off the call stack.
  std::vector<std::pair<const LTTextGroup*, std::size_t>> stack{{this, 0}};
  while (!stack.empty()) {
    // These bindings point into the stack, so they are used only before anything is pushed onto
    // it.
    auto& [g, i] = stack.back();
    if (i == g->elements.size()) {
      stack.pop_back();
      continue;
    }
    // The frame's counter advances before a child frame is pushed, because the push may reallocate
    // the stack and leave g and i dangling.
    const TextGroupElement& e = g->elements[i++];
    if (const auto* b = std::get_if<TextBoxType>(&e)) {
      out.push_back(*b);
    } else if (const auto& sub = std::get<Owned<LTTextGroup>>(e)) {
      stack.emplace_back(sub.get(), 0);
    }
  }
  return out;
}

LTTextGroup::LTTextGroup(const LTTextGroup& o) : component(o.component), vertical(o.vertical) {
  // Nested groups are copied as empty shells first and filled from the
  // work list, so the depth of the tree never reaches the call stack.
  std::vector<std::pair<const std::vector<TextGroupElement>*, std::vector<TextGroupElement>*>> work;
  work.emplace_back(&o.elements, &elements);
  while (!work.empty()) {
    const auto [src, dst] = work.back();
    work.pop_back();
    dst->reserve(src->size());
    for (const TextGroupElement& e : *src) {
      const auto* g = std::get_if<Owned<LTTextGroup>>(&e);
      // Boxes and null group pointers are copied as they are; only live groups become shells.
      if (g == nullptr || !*g) {
        dst->push_back(e);
        continue;
      }
      // The shell sits behind its own heap allocation, so the pointer to its element list stays
      // valid after the Owned moves into dst and dst grows.
      Owned<LTTextGroup> copy(LTTextGroup(WithoutElements{}, **g));
      work.emplace_back(&(*g)->elements, &copy->elements);
      dst->emplace_back(std::move(copy));
    }
  }
}

// Copying first leaves *this untouched if the copy throws; the move assignment then takes the
// result.
LTTextGroup& LTTextGroup::operator=(const LTTextGroup& o) {
  if (this != &o) {
    LTTextGroup copy(o);
    *this = std::move(copy);
  }
  return *this;
}

LTTextGroup& LTTextGroup::operator=(LTTextGroup&& o) noexcept {
  if (this != &o) {
    component = o.component;
    vertical = o.vertical;
    std::vector<TextGroupElement> old = std::exchange(elements, std::move(o.elements));
    // A local group takes the old elements so that its destructor, not the vector's, releases
    // them, through teardown when they nest.
    LTTextGroup dying;
    dying.elements = std::move(old);  // torn down by ~LTTextGroup's loop
  }
  return *this;
}

LTTextGroup::~LTTextGroup() {
  bool nested = false;
  // A scan first lets groups that hold only boxes skip teardown.
  for (const TextGroupElement& e : elements) nested = nested || std::holds_alternative<Owned<LTTextGroup>>(e);
  if (nested) teardown(elements, nested_group);
}

// ---- containers

namespace {

using ItemList = std::vector<LTItem>;

template <class Holder>
bool push_shell(const LTItem& item, ItemList& dst, std::vector<std::pair<const ItemList*, ItemList*>>& work) {
  // Returns false for any other item kind and for a null pointer, so the caller copies such items
  // as they are.
  const auto* h = std::get_if<Owned<Holder>>(&item);
  if (h == nullptr || !*h) return false;
  Owned<Holder> copy(Holder(LTLayoutContainer::WithoutItems{}, **h));
  work.emplace_back(&(*h)->container.items, &copy->container.items);
  dst.emplace_back(std::move(copy));
  return true;
}

void copy_items(const ItemList& from, ItemList& to) {
  std::vector<std::pair<const ItemList*, ItemList*>> work;
  work.emplace_back(&from, &to);
  while (!work.empty()) {
    const auto [src, dst] = work.back();
    work.pop_back();
    dst->reserve(src->size());
    for (const LTItem& it : *src) {
      // Figures and pages are the two item kinds that nest; every other item is copied directly.
      if (push_shell<LTFigure>(it, *dst, work) || push_shell<LTPage>(it, *dst, work)) continue;
      dst->push_back(it);
    }
  }
}

ItemList* nested_items(LTItem& item) noexcept {
  if (auto* f = std::get_if<Owned<LTFigure>>(&item); f != nullptr && *f) return &(*f)->container.items;
  if (auto* p = std::get_if<Owned<LTPage>>(&item); p != nullptr && *p) return &(*p)->container.items;
  return nullptr;
}

// Also true for a null figure or page. nested_items then returns null, and teardown drops the item
// as a leaf.
bool is_nesting(const LTItem& it) noexcept {
  return std::holds_alternative<Owned<LTFigure>>(it) || std::holds_alternative<Owned<LTPage>>(it);
}

// Empties every nested item list before its holder dies, so no destructor
// below finds anything deep to walk.
void drain(ItemList& items) noexcept {
  bool nested = false;
  // Lists with no figure or page skip teardown and are freed by the vector alone.
  for (const LTItem& it : items) nested = nested || is_nesting(it);
  if (nested) teardown(items, nested_items);
}

}  // namespace

// Groups are copied by LTTextGroup's own work-list copy constructor, and items go through
// copy_items.
LTLayoutContainer::LTLayoutContainer(const LTLayoutContainer& o) : component(o.component), groups(o.groups) {
  copy_items(o.items, items);
}

// Out of line: inlined into every caller, GCC's sanitizer builds warn that
// the moved optional may be uninitialised.
LTLayoutContainer::LTLayoutContainer(LTLayoutContainer&& o) noexcept
    : component(o.component), items(std::move(o.items)), groups(std::move(o.groups)) {}

LTLayoutContainer& LTLayoutContainer::operator=(const LTLayoutContainer& o) {
  if (this != &o) {
    LTLayoutContainer copy(o);
    *this = std::move(copy);
  }
  return *this;
}

// The old items are taken out and replaced by o's before they are drained, so this container's
// list is never half torn down.
LTLayoutContainer& LTLayoutContainer::operator=(LTLayoutContainer&& o) noexcept {
  if (this != &o) {
    component = o.component;
    groups = std::move(o.groups);
    ItemList old = std::exchange(items, std::move(o.items));
    drain(old);
  }
  return *this;
}

// drain leaves nothing nested for the vector's own destructor to walk.
LTLayoutContainer::~LTLayoutContainer() { drain(items); }

// Example: bbox (10, 20, 100, 50) under the identity matrix gives the box (10, 20, 110, 70). Under
// any other matrix, apply_matrix_rect maps the rectangle.
LTFigure::LTFigure(std::string n, const Rect& bbox, const Matrix& m)
    : container(utils::apply_matrix_rect(m, Rect{bbox[0], bbox[1], bbox[0] + bbox[2], bbox[1] + bbox[3]})),
      name(std::move(n)),
      matrix(m) {}

}  // namespace vantrel::layout
