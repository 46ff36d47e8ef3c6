#include "layout/analysis/grouping.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "error/input_limits.h"
#include "utils/matrix.h"

namespace vantrel::layout {

namespace {

using utils::max_num;
using utils::min_num;

constexpr double kMax = std::numeric_limits<double>::max();

double w_of(const LTChar& c) noexcept { return c.component.x1 - c.component.x0; }
double h_of(const LTChar& c) noexcept { return c.component.y1 - c.component.y0; }

// Candidates for one horizontal line (obj0 = the earlier character).
bool halign(const LAParams& lp, const LTComponent& a, const LTComponent& b) noexcept {
  const bool voverlapping = b.y0 <= a.y1 && a.y0 <= b.y1;
  if (!voverlapping) return false;
  const double voverlap = min_num(std::fabs(a.y0 - b.y1), std::fabs(a.y1 - b.y0));
  if (!(lp.line_overlap * min_num(a.y1 - a.y0, b.y1 - b.y0) < voverlap)) return false;
  const bool hoverlapping = b.x0 <= a.x1 && a.x0 <= b.x1;
  const double hdist = hoverlapping ? 0.0 : min_num(std::fabs(a.x0 - b.x1), std::fabs(a.x1 - b.x0));
  return hdist < lp.char_margin * max_num(a.x1 - a.x0, b.x1 - b.x0);
}

bool valign(const LAParams& lp, const LTComponent& a, const LTComponent& b) noexcept {
  if (!lp.detect_vertical) return false;
  const bool hoverlapping = b.x0 <= a.x1 && a.x0 <= b.x1;
  if (!hoverlapping) return false;
  const double hoverlap = min_num(std::fabs(a.x0 - b.x1), std::fabs(a.x1 - b.x0));
  if (!(lp.line_overlap * min_num(a.x1 - a.x0, b.x1 - b.x0) < hoverlap)) return false;
  const bool voverlapping = b.y0 <= a.y1 && a.y0 <= b.y1;
  const double vdist = voverlapping ? 0.0 : min_num(std::fabs(a.y0 - b.y1), std::fabs(a.y1 - b.y0));
  return vdist < lp.char_margin * max_num(a.y1 - a.y0, b.y1 - b.y0);
}

void grow(LTComponent& box, const LTComponent& c) noexcept {
  box.x0 = min_num(box.x0, c.x0);
  box.y0 = min_num(box.y0, c.y0);
  box.x1 = max_num(box.x1, c.x1);
  box.y1 = max_num(box.y1, c.y1);
}

// The texts of virtual characters, made once per process and never
// destroyed (detached threads may outlive static destructors).
const Shared<std::string>& space_text() {
  static const auto* text = new Shared<std::string>(std::string(" "));
  return *text;
}
const Shared<std::string>& newline_text() {
  static const auto* text = new Shared<std::string>(std::string("\n"));
  return *text;
}

AnnoId push_anno(std::vector<LTAnno>& annos, const Shared<std::string>& text) {
  annos.emplace_back(text);
  return AnnoId{static_cast<std::uint32_t>(annos.size() - 1)};
}

// A line of one character, closed at once.
LineId single_line(LineBoxStore& arena, const LAParams& lp, std::uint32_t i) {
  ArenaTextLineHorizontal line(lp.word_margin);
  add_char_to_horizontal_line_arena(arena.annos, line, arena.chars[i], CharId{i}, lp.word_margin);
  const LineId id = arena.push_line(std::move(line));
  analyze_line(arena.annos, arena.lines, id);
  return id;
}

}  // namespace

void add_char_to_horizontal_line_arena(std::vector<LTAnno>& annos, ArenaTextLineHorizontal& line, const LTChar& ch,
                                       CharId id, double word_margin) {
  const double size = max_num(w_of(ch), h_of(ch));
  if (line.x1_tracker != kMax && line.x1_tracker < ch.component.x0 - word_margin * size)
    line.elements.emplace_back(push_anno(annos, space_text()));
  line.x1_tracker = ch.component.x1;
  grow(line.component, ch.component);
  line.elements.emplace_back(id);
}

void add_char_to_vertical_line_arena(std::vector<LTAnno>& annos, ArenaTextLineVertical& line, const LTChar& ch,
                                     CharId id, double word_margin) {
  const double size = max_num(w_of(ch), h_of(ch));
  if (line.y0_tracker != -kMax && ch.component.y1 + word_margin * size < line.y0_tracker)
    line.elements.emplace_back(push_anno(annos, space_text()));
  line.y0_tracker = ch.component.y0;
  grow(line.component, ch.component);
  line.elements.emplace_back(id);
}

void analyze_line(std::vector<LTAnno>& annos, std::vector<ArenaTextLine>& lines, LineId id) {
  const AnnoId nl = push_anno(annos, newline_text());
  std::visit([&](auto& l) { l.elements.emplace_back(nl); }, lines[id.value]);
}

std::vector<LineId> group_objects_arena(const LAParams& lp, LineBoxStore& arena) {
  std::vector<LineId> out;
  const std::size_t n = arena.chars.size();
  if (n == 0) return out;
  if (n == 1) {
    out.push_back(single_line(arena, lp, 0));
    return out;
  }
  const double wm = lp.word_margin;
  // The open line, if any (a plain flag: an optional id trips a false
  // maybe-uninitialized warning in g++ 12).
  bool is_open = false;
  LineId open{0};
  for (std::uint32_t i = 1; i < n; ++i) {
    const LTComponent& c0 = arena.chars[i - 1].component;
    const LTComponent& c1 = arena.chars[i].component;
    const bool h = halign(lp, c0, c1);
    const bool v = valign(lp, c0, c1);
    if (is_open) {
      ArenaTextLine& line = arena.lines[open.value];
      if (auto* hl = std::get_if<ArenaTextLineHorizontal>(&line); hl && h) {
        add_char_to_horizontal_line_arena(arena.annos, *hl, arena.chars[i], CharId{i}, wm);
      } else if (auto* vl = std::get_if<ArenaTextLineVertical>(&line); vl && v) {
        add_char_to_vertical_line_arena(arena.annos, *vl, arena.chars[i], CharId{i}, wm);
      } else {
        analyze_line(arena.annos, arena.lines, open);
        out.push_back(open);
        is_open = false;
      }
      continue;
    }
    if (v && !h) {
      ArenaTextLineVertical line(wm);
      add_char_to_vertical_line_arena(arena.annos, line, arena.chars[i - 1], CharId{i - 1}, wm);
      add_char_to_vertical_line_arena(arena.annos, line, arena.chars[i], CharId{i}, wm);
      open = arena.push_line(std::move(line));
      is_open = true;
    } else if (h && !v) {
      ArenaTextLineHorizontal line(wm);
      add_char_to_horizontal_line_arena(arena.annos, line, arena.chars[i - 1], CharId{i - 1}, wm);
      add_char_to_horizontal_line_arena(arena.annos, line, arena.chars[i], CharId{i}, wm);
      open = arena.push_line(std::move(line));
      is_open = true;
    } else {
      out.push_back(single_line(arena, lp, i - 1));
    }
  }
  if (is_open) {
    analyze_line(arena.annos, arena.lines, open);
    out.push_back(open);
  } else {
    out.push_back(single_line(arena, lp, static_cast<std::uint32_t>(n - 1)));
  }
  return out;
}

namespace {

// Whether candidate c belongs with line l, measured with l's tolerance t.
bool lines_aligned(const SoABox& l, bool l_vertical, const SoABox& c, bool c_vertical, double t) noexcept {
  if (l_vertical != c_vertical) return false;
  if (!l_vertical) {
    if (!(std::fabs((c[3] - c[1]) - (l[3] - l[1])) <= t)) return false;
    return std::fabs(c[0] - l[0]) <= t || std::fabs(c[2] - l[2]) <= t ||
           std::fabs((c[0] + c[2]) * 0.5 - (l[0] + l[2]) * 0.5) <= t;
  }
  if (!(std::fabs((c[2] - c[0]) - (l[2] - l[0])) <= t)) return false;
  return std::fabs(c[1] - l[1]) <= t || std::fabs(c[3] - l[3]) <= t ||
         std::fabs((c[1] + c[3]) * 0.5 - (l[1] + l[3]) * 0.5) <= t;
}

constexpr std::uint32_t kNone = ~std::uint32_t{0};
constexpr std::uint32_t kGroupRef = std::uint32_t{1} << 31;

}  // namespace

// A group's member list is kept as written (its line, then each aligned
// neighbour followed by a reference to the group that neighbour brought
// along) and spelled out, de-duplicated keeping first occurrences, only
// at the end. Taking a group in costs O(1) instead of copying its members,
// so a column of n lines that each take in the group above no longer costs
// n^2; de-duplicating once at the end keeps exactly the order that
// de-duplicating after every step gives.
std::vector<std::vector<std::uint32_t>> cluster_textlines(std::span<const SoABox> bboxes,
                                                          std::span<const std::uint8_t> vertical, double line_margin,
                                                          std::size_t max_candidates) {
  const std::size_t n = bboxes.size();
  std::vector<std::vector<std::uint32_t>> result;
  if (n == 0) return result;
  const LineIndex index(bboxes);
  // group_of[p]: the group p joined last (stale once that group is taken
  // in; owner[] then leads to the live one).
  std::vector<std::uint32_t> group_of(n, kNone);
  std::vector<std::uint32_t> owner(n, kNone);  // per group: the group that took it in, or kNone
  std::vector<std::uint8_t> taken(n, 0);
  std::vector<std::vector<std::uint32_t>> content(n);
  std::vector<std::uint32_t> candidates;

  auto live_group = [&](std::uint32_t p) -> std::uint32_t {
    std::uint32_t g = group_of[p];
    if (g == kNone) return kNone;
    std::uint32_t root = g;
    while (owner[root] != kNone) root = owner[root];
    while (owner[g] != kNone) {  // path compression
      const std::uint32_t next = owner[g];
      owner[g] = root;
      g = next;
    }
    group_of[p] = root;
    return root;
  };

  std::vector<std::uint32_t> absorbed;
  std::size_t budget = max_candidates;
  for (std::uint32_t idx = 0; idx < n; ++idx) {
    const SoABox& l = bboxes[idx];
    const bool lv = vertical[idx] != 0;
    const double t = line_margin * (lv ? (l[2] - l[0]) : (l[3] - l[1]));
    const SoABox query = lv ? SoABox{l[0] - t, l[1], l[2] + t, l[3]} : SoABox{l[0], l[1] - t, l[2], l[3] + t};
    // Past the budget a line sees only itself: it still takes in the box it
    // already belongs to, so every line stays in exactly one box. The search
    // itself stops there, so lines piled on a spot cost the budget, not the
    // square of the pile.
    if (!index.overlap_into(query, candidates, budget)) candidates.assign(1, idx);
    budget -= std::min(budget, candidates.size());
    std::vector<std::uint32_t>& members = content[idx];
    members.push_back(idx);
    absorbed.clear();
    for (std::uint32_t c : candidates) {
      if (!lines_aligned(l, lv, bboxes[c], vertical[c] != 0, t)) continue;
      members.push_back(c);
      const std::uint32_t g = live_group(c);
      if (g != kNone && !taken[g]) {
        taken[g] = 1;
        members.push_back(g | kGroupRef);
        absorbed.push_back(g);
      }
    }
    // Every member now belongs to group idx: direct members directly, the
    // members of the groups taken in through their group.
    for (std::uint32_t g : absorbed) owner[g] = idx;
    for (std::uint32_t m : members)
      if (!(m & kGroupRef)) group_of[m] = idx;
  }

  // Spell out the live groups in the order of their first position. One
  // seen set for all groups also keeps a line from ever reaching two boxes.
  std::vector<std::uint8_t> seen(n, 0), emitted(n, 0);
  std::vector<std::pair<std::uint32_t, std::size_t>> stack;
  for (std::uint32_t p = 0; p < n; ++p) {
    const std::uint32_t g = live_group(p);
    if (g == kNone || taken[g] || emitted[g]) continue;
    emitted[g] = 1;
    std::vector<std::uint32_t> lines;
    stack.assign(1, {g, 0});
    while (!stack.empty()) {
      auto& [grp, pos] = stack.back();
      if (pos == content[grp].size()) {
        stack.pop_back();
        continue;
      }
      const std::uint32_t m = content[grp][pos++];
      if (m & kGroupRef) {
        stack.emplace_back(m & ~kGroupRef, 0);
      } else if (!seen[m]) {
        seen[m] = 1;
        lines.push_back(m);
      }
    }
    if (!lines.empty()) result.push_back(std::move(lines));
  }
  return result;
}

std::vector<BoxId> group_textlines_arena(const LAParams& lp, LineBoxStore& arena, std::span<const LineId> lines) {
  std::vector<BoxId> out;
  if (lines.empty()) return out;
  std::vector<SoABox> bboxes;
  std::vector<std::uint8_t> vertical;
  bboxes.reserve(lines.size());
  vertical.reserve(lines.size());
  for (LineId id : lines) {
    bboxes.push_back(arena.line_bbox(id));
    vertical.push_back(arena.line_is_vertical(id) ? 1 : 0);
  }
  for (const auto& members : cluster_textlines(bboxes, vertical, lp.line_margin, limits::kMaxLineNeighbourCandidates)) {
    ArenaTextBox box;
    box.kind = vertical[members.front()] ? ArenaTextBox::Kind::Vertical : ArenaTextBox::Kind::Horizontal;
    box.lines.reserve(members.size());
    for (std::uint32_t m : members) box.lines.push_back(lines[m]);
    out.push_back(arena.push_box(std::move(box)));
  }
  return out;
}

}  // namespace vantrel::layout
