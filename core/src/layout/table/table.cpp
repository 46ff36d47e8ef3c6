/*
 * Table geometry and cell text. bbox folds the cells' extents into one box. rows groups cells by
 * equal top and slots them by the distinct x0 values. extract numbers the present cells, matches
 * them with chars and turns each cell's char ids into text. assign_chars_to_cells sweeps down the
 * page: cell tops and bottoms become sorted Add/Remove events, and char centres are visited by
 * ascending height. Each centre is tested only against the cells active at that height, kept in
 * ActiveCells. Above kMinCells active cells, an XIndex built from them narrows the test to cells
 * near the centre horizontally.
 */
#include "layout/table/table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

#include "layout/table/cell_text.h"
#include "layout/table/float_key.h"
#include "layout/table/layout_text.h"

namespace vantrel::table {

namespace {

// Add sorts before Remove at an equal y, so a zero-height cell is added and removed in the same
// sweep step and never holds a char.
enum class CellEventKind : std::uint8_t { Add = 0, Remove = 1 };

struct CellEvent {
  double y;
  CellEventKind kind;
  std::uint32_t cell_id;
};

// Active cells as parallel arrays; removal swaps the last one into the hole.
struct ActiveCells {
  std::vector<std::uint32_t> ids;
  std::vector<double> x0, x1, top, bottom;
  std::vector<std::uint32_t> slot;  // per cell: position in the arrays, or kNone

  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  // slot is sized to the full cell count so cell ids index it directly; every id passed to add or
  // remove must be below n.
  explicit ActiveCells(std::size_t n) : slot(n, kNone) {}

  void add(std::uint32_t id, const BBox& b) {
    // A second Add of an active id is ignored, so the arrays hold each cell at most once.
    if (slot[id] != kNone) return;
    slot[id] = static_cast<std::uint32_t>(ids.size());
    ids.push_back(id);
    x0.push_back(b.x0);
    x1.push_back(b.x1);
    top.push_back(b.top);
    bottom.push_back(b.bottom);
  }

  void remove(std::uint32_t id) {
    const std::uint32_t s = slot[id];
    // Removing an id that is not active does nothing.
    if (s == kNone) return;
    const std::size_t last = ids.size() - 1;
    // The last entry fills the hole. Example: ids [4, 7, 9], removing 4 moves 9 to position 0 and
    // sets slot[9] = 0, leaving [9, 7]; array order is therefore not insertion order.
    if (s != last) {
      ids[s] = ids[last];
      x0[s] = x0[last];
      x1[s] = x1[last];
      top[s] = top[last];
      bottom[s] = bottom[last];
      slot[ids[s]] = s;
    }
    ids.pop_back();
    x0.pop_back();
    x1.pop_back();
    top.pop_back();
    bottom.pop_back();
    slot[id] = kNone;
  }
};

inline bool char_in_bbox_mid(double l, double r, double t, double b, double hmid, double vmid) {
  // Half-open: a centre on a shared side lands in only one of the two neighbouring cells, and any
  // NaN makes every comparison false.
  return l <= hmid && hmid < r && t <= vmid && vmid < b;
}

// Hit mask of four active cells starting at `k`.
inline unsigned char_in_bboxes_simd4(const ActiveCells& a, std::size_t k, double hmid, double vmid) {
  // Positions k to k+3 must exist; each lane's hit sets bit `lane`, e.g. hits in cells k and k+2
  // give 0b0101.
  unsigned m = 0;
  for (unsigned lane = 0; lane < 4; ++lane) {
    const std::size_t i = k + lane;
    m |= static_cast<unsigned>(char_in_bbox_mid(a.x0[i], a.x1[i], a.top[i], a.bottom[i], hmid, vmid)) << lane;
  }
  return m;
}

// The active cells ordered by x0, rebuilt when the active set changed:
// a char's centre can only lie in cells whose x0 is at most the centre and
// more than (widest cell) left of it. Results are those of testing every
// active cell; only the work differs.
struct XIndex {
  // At or below this many active cells the plain scan is used and the index is never built.
  static constexpr std::size_t kMinCells = 64;
  bool dirty = true;
  std::vector<std::uint32_t> order;  // positions in the active arrays
  std::vector<double> x0;            // their x0, ascending
  // The largest finite width; infinity when any width is not finite, which widens the window to
  // every cell at or left of the centre.
  double max_width = 0.0;

  void rebuild(const ActiveCells& a) {
    const std::size_t n = a.ids.size();
    order.resize(n);
    std::iota(order.begin(), order.end(), 0u);
    // Ordered by total_key, the same order the binary searches in window use.
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t p, std::uint32_t q) { return total_key(a.x0[p]) < total_key(a.x0[q]); });
    x0.resize(n);
    max_width = 0.0;
    bool bounded = true;
    for (std::size_t i = 0; i < n; ++i) {
      x0[i] = a.x0[order[i]];
      const double w = a.x1[order[i]] - a.x0[order[i]];
      if (!std::isfinite(w)) bounded = false;
      else max_width = std::max(max_width, w);
    }
    if (!bounded) max_width = std::numeric_limits<double>::infinity();
    // Cleared only here; the sweep sets dirty on every event it applies.
    dirty = false;
  }

  // Candidates for a centre at h: x0 in (h - max_width, h], widened a little
  // against rounding (extra candidates are tested exactly anyway).
  std::pair<const std::uint32_t*, const std::uint32_t*> window(double h) const {
    // Example: h = 100 and max_width = 20 give a margin of about 1.2e-7, so cells with x0 from
    // just under 80 up to 100 are candidates; the 1e-300 keeps the margin positive when both are
    // zero.
    const double margin = (std::abs(h) + max_width) * 1e-9 + 1e-300;
    const double lo = h - max_width - margin;
    const auto key_less = [](double a, double b) { return total_key(a) < total_key(b); };
    const auto first = std::lower_bound(x0.begin(), x0.end(), lo, key_less);
    const auto last = std::upper_bound(first, x0.end(), h, key_less);
    // The range lies in `order`, so callers receive positions in the active arrays, not cell ids.
    return {order.data() + (first - x0.begin()), order.data() + (last - x0.begin())};
  }
};

}  // namespace

BBox Table::bbox() const noexcept {
  constexpr double inf = std::numeric_limits<double>::infinity();
  BBox b{inf, inf, -inf, -inf};
  for (const BBox& c : cells) {
    // fmin and fmax return the numeric operand when the other is NaN, so a NaN side never replaces
    // a number.
    b.x0 = std::fmin(b.x0, c.x0);
    b.top = std::fmin(b.top, c.top);
    b.x1 = std::fmax(b.x1, c.x1);
    b.bottom = std::fmax(b.bottom, c.bottom);
  }
  return b;
}

std::vector<CellGroup> Table::rows() const {
  std::vector<BBox> sorted = cells;
  // Sorted by (top, x0); equal keys keep input order, which decides which duplicate the row keeps.
  std::stable_sort(sorted.begin(), sorted.end(), [](const BBox& a, const BBox& b) {
    return std::pair(total_key(a.top), total_key(a.x0)) < std::pair(total_key(b.top), total_key(b.x0));
  });
  std::vector<double> xs;
  xs.reserve(sorted.size());
  for (const BBox& c : sorted) xs.push_back(c.x0);
  std::stable_sort(xs.begin(), xs.end(), [](double a, double b) { return total_key(a) < total_key(b); });
  std::vector<double> columns;
  for (double x : xs) {
    // Keeps the distinct x0 values ascending; a NaN difference is not 0, so NaN values are kept.
    if (columns.empty() || x - columns.back() != 0.0) columns.push_back(x);
  }
  std::vector<CellGroup> rows;
  constexpr double eps = std::numeric_limits<double>::epsilon();
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i + 1;
    while (j < sorted.size() && !(std::abs(sorted[j].top - sorted[j - 1].top) >= eps)) ++j;
    // A later cell with the same x0 replaces an earlier one.
    CellGroup& row = rows.emplace_back();
    row.cells.resize(columns.size());
    for (std::size_t k = i; k < j; ++k) {
      const std::uint64_t xk = total_key(sorted[k].x0);
      auto it = std::lower_bound(columns.begin(), columns.end(), xk,
                                 [](double c, std::uint64_t key) { return total_key(c) < key; });
      // The slot is filled only on an exact total_key match.
      if (it != columns.end() && total_key(*it) == xk) row.cells[static_cast<std::size_t>(it - columns.begin())] = sorted[k];
    }
    i = j;
  }
  return rows;
}

std::vector<std::vector<CharId>> assign_chars_to_cells(const std::vector<BBox>& cells,
                                                       const std::vector<CharObj>& chars) {
  std::vector<std::vector<CharId>> out(cells.size());
  // Either list empty: one empty id list per cell.
  if (cells.empty() || chars.empty()) return out;
  std::vector<CellEvent> events;
  events.reserve(2 * cells.size());
  // Each cell gives an Add at its top and a Remove at its bottom; ties sort by kind, then cell id,
  // so the sweep is deterministic.
  for (std::uint32_t i = 0; i < cells.size(); ++i) {
    events.push_back({cells[i].top, CellEventKind::Add, i});
    events.push_back({cells[i].bottom, CellEventKind::Remove, i});
  }
  std::stable_sort(events.begin(), events.end(), [](const CellEvent& a, const CellEvent& b) {
    return std::tuple(total_key(a.y), a.kind, a.cell_id) < std::tuple(total_key(b.y), b.kind, b.cell_id);
  });
  struct Mid {
    std::uint64_t key;  // total-order key of v
    CharId id;
    double v, h;
  };
  std::vector<Mid> mids;
  mids.reserve(chars.size());
  for (CharId i = 0; i < chars.size(); ++i) {
    const CharObj& c = chars[i];
    const double v = (c.top + c.bottom) * 0.5;
    mids.push_back({total_key(v), i, v, (c.x0 + c.x1) * 0.5});
  }
  // Centres are visited by ascending height, ties by char id; the events apply in step with them.
  std::sort(mids.begin(), mids.end(),
            [](const Mid& a, const Mid& b) { return a.key != b.key ? a.key < b.key : a.id < b.id; });
  ActiveCells active(cells.size());
  XIndex by_x;
  std::size_t cursor = 0;
  for (const Mid& m : mids) {
    // NaN middles sort last and pass no test; events at NaN never apply.
    while (cursor < events.size() && events[cursor].y <= m.v) {
      const CellEvent& ev = events[cursor++];
      if (ev.kind == CellEventKind::Add) active.add(ev.cell_id, cells[ev.cell_id]);
      else active.remove(ev.cell_id);
      by_x.dirty = true;
    }
    if (std::isnan(m.h) || std::isnan(m.v)) continue;
    const std::size_t n = active.ids.size();
    // Both paths give the same hits; the index only cuts the number of tests when many cells are
    // active.
    if (n > XIndex::kMinCells) {
      // Many cells side by side (a wide row): only those whose x0 lies
      // within the widest active cell's width left of the centre can hold it.
      if (by_x.dirty) by_x.rebuild(active);
      auto [first, last] = by_x.window(m.h);
      for (; first != last; ++first) {
        const std::size_t k = *first;
        if (char_in_bbox_mid(active.x0[k], active.x1[k], active.top[k], active.bottom[k], m.h, m.v)) {
          out[active.ids[k]].push_back(m.id);
        }
      }
      continue;
    }
    // Blocks of four, then the remaining cells one at a time. Example: n = 10 tests 0–3, 4–7, then
    // 8 and 9.
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4) {
      unsigned hits = char_in_bboxes_simd4(active, k, m.h, m.v);
      // Takes the lowest bit first and stops once no hits remain.
      for (unsigned lane = 0; hits != 0; ++lane, hits >>= 1) {
        if (hits & 1u) out[active.ids[k + lane]].push_back(m.id);
      }
    }
    for (; k < n; ++k) {
      if (char_in_bbox_mid(active.x0[k], active.x1[k], active.top[k], active.bottom[k], m.h, m.v)) {
        out[active.ids[k]].push_back(m.id);
      }
    }
  }
  // Ids were pushed in sweep order (by centre height), so each list is sorted here to ascend by
  // char id.
  for (auto& ids : out) std::sort(ids.begin(), ids.end());
  return out;
}

ExtractedTable Table::extract(const std::vector<CharObj>& chars, const TextSettings& settings,
                              const arena::ArenaLookup& arena) const {
  // Every row from rows() has one slot per column. Present cells are numbered row by row, so
  // numbered, slots and the char lists share indices.
  const std::vector<CellGroup> table_rows = rows();
  std::vector<BBox> numbered;
  std::vector<std::vector<std::optional<std::uint32_t>>> slots(table_rows.size());
  for (std::size_t r = 0; r < table_rows.size(); ++r) {
    for (const auto& cell : table_rows[r].cells) {
      if (cell) {
        slots[r].push_back(static_cast<std::uint32_t>(numbered.size()));
        numbered.push_back(*cell);
      } else {
        slots[r].push_back(std::nullopt);
      }
    }
  }
  const auto ids = assign_chars_to_cells(numbered, chars);
  ExtractedTable result;
  result.reserve(slots.size());
  for (const auto& row : slots) {
    ExtractedRow& out = result.emplace_back();
    out.reserve(row.size());
    for (const auto& id : row) {
      if (!id) {
        out.emplace_back(std::nullopt);
      } else if (ids[*id].empty()) {
        out.emplace_back(std::string());
      } else if (!settings.layout) {
        out.emplace_back(extract_text_from_char_ids(chars, ids[*id], settings, arena));
      } else {
        // Only the layout builder receives the cell's box.
        out.emplace_back(extract_text_from_char_ids_layout(chars, ids[*id], settings, numbered[*id], arena));
      }
    }
  }
  return result;
}

}  // namespace vantrel::table
