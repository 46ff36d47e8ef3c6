/*
 * Converts pages and items recorded in the arena into owned LTPage and LTItem trees. A per-call
 * Shares cache turns each string id and colour id into a single shared value, so characters and
 * paths that name the same font, text or colour share it. fill walks nested figures with an
 * explicit work list. It builds characters directly in their slot and every other item through
 * leaf. Each template is instantiated for const and non-const sources, and take<Src> decides
 * whether point lists, original paths and dash styles are copied or moved.
 */
#include "layout/materialize.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantrel::layout {

namespace {

using arena::ArenaItem;
using arena::ArenaList;
using arena::ArenaLookup;
using arena::StringId;

// A fresh, unshared copy, used for image and figure names and for image colour-space names.
std::string str(const ArenaLookup& lk, StringId id) { return std::string(lk.resolve(id)); }

Color color(const ArenaLookup& lk, arena::ColorId id) {
  const std::span<const double> c = lk.color(id);
  return Color(c.begin(), c.end());
}

// One shared copy of each name and colour a character refers to, per
// materialised page (keys are dense per page: a vector is the map).
class Shares {
 public:
  explicit Shares(const ArenaLookup& lk) : lk_(lk) {}

  // An empty slot means not yet resolved. Example: three characters with text id 7 resize the
  // vector to 8 once and build one string, which all three share. The returned reference lasts
  // only until a later lookup grows the vector, so callers copy it at once.
  const SharedValue<std::string>& str(StringId id) {
    SharedValue<std::string>& slot = slot_of(strings_, id.value);
    if (!slot) slot = SharedValue<std::string>(std::string(lk_.resolve(id)));
    return slot;
  }
  // An absent id gives an empty SharedValue, not an empty string.
  SharedValue<std::string> opt_str(const std::optional<StringId>& id) {
    return id ? str(*id) : SharedValue<std::string>();
  }
  const SharedValue<Color>& color(arena::ColorId id) {
    SharedValue<Color>& slot = slot_of(colors_, id);
    if (!slot) slot = SharedValue<Color>(layout::color(lk_, id));
    return slot;
  }
  const ArenaLookup& lookup() const noexcept { return lk_; }

 private:
  template <class T>
  static T& slot_of(std::vector<T>& v, std::size_t i) {
    // Grows to cover the index and leaves default, empty slots in between.
    if (i >= v.size()) v.resize(i + 1);
    return v[i];
  }

  const ArenaLookup& lk_;
  std::vector<SharedValue<std::string>> strings_;
  std::vector<SharedValue<Color>> colors_;
};

// Takes a field by move when the source is movable, else copies it.
template <class Src, class T>
std::remove_const_t<T> take(T& field) {
  // Src is the possibly-const item type: from a const source the field is copied, from a mutable
  // one it is moved, leaving the arena field moved-from.
  if constexpr (std::is_const_v<Src>) {
    return field;
  } else {
    return std::move(field);
  }
}

// The fields of LTChar::with_colors_matrix, then the colour-space names.
void fill_char(LTChar& c, const arena::ArenaChar& v, Shares& shares) {
  // Text and font name are always resolved; tag and colour-space names stay empty when their ids
  // are absent.
  c.component = LTComponent(v.bbox);
  c.text = Shared<std::string>(shares.str(v.text));
  c.fontname = Shared<std::string>(shares.str(v.fontname));
  c.size = v.size;
  c.upright = v.upright;
  c.adv = v.adv;
  c.matrix = v.matrix;
  c.mcid = v.mcid;
  c.tag = shares.opt_str(v.tag);
  c.non_stroking_color = shares.color(v.ncolor);
  c.stroking_color = shares.color(v.scolor);
  c.ncs = shares.opt_str(v.ncs_name);
  c.scs = shares.opt_str(v.scs_name);
}

// A path's colours and marked-content tag: the page's shared copies.
template <class Shape>
void share_style(LTCurve& c, const Shape& v, Shares& shares) {
  // Paths draw on the same cache as characters, so a path and a character of one colour share a
  // single value.
  c.stroking_color = shares.color(v.stroking_color);
  c.non_stroking_color = shares.color(v.non_stroking_color);
  c.mcid = v.mcid;
  c.tag = shares.opt_str(v.tag);
}

// Converts one item without descending into it. A figure comes back with an empty container.
template <class Src>
LTItem leaf(Src& item, Shares& shares) {
  using S = std::remove_reference_t<Src>;
  const ArenaLookup& lk = shares.lookup();
  return std::visit(
      [&lk, &shares](auto& v) -> LTItem {
        using V = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<V, arena::ArenaChar>) {
          // An empty LTChar is constructed inside the variant and then filled field by field.
          LTItem out{std::in_place_type<LTChar>};
          fill_char(std::get<LTChar>(out), v, shares);
          return out;
        } else if constexpr (std::is_same_v<V, arena::ArenaLine>) {
          LTLine l = LTLine::new_with_dashing(v.linewidth, v.p0, v.p1, v.stroke, v.fill, v.evenodd, std::nullopt,
                                              std::nullopt, take<S>(v.original_path), take<S>(v.dashing_style));
          share_style(l.curve, v, shares);
          return l;
        } else if constexpr (std::is_same_v<V, arena::ArenaRect>) {
          LTRect r = LTRect::new_with_dashing(v.linewidth, v.bbox, v.stroke, v.fill, v.evenodd, std::nullopt,
                                              std::nullopt, take<S>(v.original_path), take<S>(v.dashing_style));
          share_style(r.curve, v, shares);
          return r;
        } else if constexpr (std::is_same_v<V, arena::ArenaCurve>) {
          LTCurve c = LTCurve::new_with_dashing(v.linewidth, take<S>(v.pts), v.stroke, v.fill, v.evenodd,
                                                std::nullopt, std::nullopt, take<S>(v.original_path),
                                                take<S>(v.dashing_style));
          share_style(c, v, shares);
          return c;
        } else if constexpr (std::is_same_v<V, arena::ArenaImage>) {
          // Each colour-space name becomes its own string copy, in recorded order.
          std::vector<std::string> cs;
          cs.reserve(v.colorspace.size());
          for (StringId id : v.colorspace) cs.push_back(str(lk, id));
          return LTImage(str(lk, v.name), v.bbox, v.srcsize, v.imagemask, v.bits, std::move(cs));
        } else {
          static_assert(std::is_same_v<V, arena::ArenaFigure>);
          // Only the figure itself; its items are filled in by the walk.
          return LTFigure(str(lk, v.name), v.bbox, v.matrix);
        }
      },
      static_cast<std::conditional_t<std::is_const_v<S>, const ArenaItem::variant&, ArenaItem::variant&>>(item));
}

// Materialises `items` into `root` in order, nested figures included,
// with a work list of (recorded list, container to fill).
template <class List>
void fill(List& items, LTLayoutContainer& root, Shares& shares) {
  // Depth-first: the last entry pushed is filled first. Each container still receives its source
  // items in order; only sibling figures are filled last-first.
  std::vector<std::pair<List*, LTLayoutContainer*>> work;
  work.emplace_back(&items, &root);
  while (!work.empty()) {
    const auto [src, dst] = work.back();
    work.pop_back();
    // Reserves for the whole source list at once, since each container is filled by exactly one
    // entry.
    dst->items.reserve(dst->items.size() + src->size());
    for (auto& item : *src) {
      if (const auto* ch = std::get_if<arena::ArenaChar>(&item)) {
        // Built in its slot: a character is a large record, and most items are characters.
        fill_char(std::get<LTChar>(dst->items.emplace_back(std::in_place_type<LTChar>)), *ch, shares);
        continue;
      }
      dst->items.push_back(leaf(item, shares));
      // A figure with items queues its list against the container of the LTFigure just appended.
      // Empty figures need no entry.
      if (auto* f = std::get_if<arena::ArenaFigure>(&item); f != nullptr && !f->items.empty()) {
        auto& fig = std::get<Owned<LTFigure>>(dst->items.back());
        work.emplace_back(&f->items, &fig->container);
      }
    }
  }
}

template <class Page>
LTPage materialize_page(Page& page, const ArenaLookup& lk) {
  // One cache per page, so shared values never span pages.
  LTPage out(page.pageid, page.bbox, page.rotate);
  Shares shares(lk);
  fill(page.items, out.container, shares);
  return out;
}

template <class Item>
LTItem materialize_one(Item& item, const ArenaLookup& lk) {
  // A fresh cache per call: two items materialised separately share no strings or colours.
  Shares shares(lk);
  LTItem out = leaf(item, shares);
  // The item's own children, and any figures nested within them, go through the same walk into the
  // new figure's container.
  if (auto* f = std::get_if<arena::ArenaFigure>(&item); f != nullptr && !f->items.empty()) {
    fill(f->items, std::get<Owned<LTFigure>>(out)->container, shares);
  }
  return out;
}

}  // namespace

// Page deduces as const ArenaPage here, so take copies every movable field.
LTPage materialize(const arena::ArenaPage& page, const ArenaLookup& lookup) {
  return materialize_page(page, lookup);
}

// Inside, the rvalue is a mutable lvalue, so take moves the fields and the caller's page is left
// moved-from.
LTPage materialize(arena::ArenaPage&& page, const ArenaLookup& lookup) { return materialize_page(page, lookup); }

LTItem materialize_item(const ArenaItem& item, const ArenaLookup& lookup) { return materialize_one(item, lookup); }

LTItem materialize_item(ArenaItem&& item, const ArenaLookup& lookup) { return materialize_one(item, lookup); }

}  // namespace vantrel::layout
