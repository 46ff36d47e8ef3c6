#include "layout/analysis/clustering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "error/error.h"
#include "utils/matrix.h"
#include "utils/plane.h"

namespace vantrel::layout {

namespace {

using utils::max_num;
using utils::min_num;

struct PlaneElem {
  BBox bbox;
  std::uint32_t idx;
  double x0() const noexcept { return bbox[0]; }
  double y0() const noexcept { return bbox[1]; }
  double x1() const noexcept { return bbox[2]; }
  double y1() const noexcept { return bbox[3]; }
};

// Total order of doubles with -0 and +0 equal, so that equal keys keep their
// order as plain comparison would, and NaN has a place.
std::int64_t sort_key(double x) noexcept { return f64_total_key(x + 0.0); }

template <class Elem, class Key>
void stable_sort_by(std::vector<Elem>& v, Key key) {
  if (v.size() < 2) return;
  std::vector<std::pair<std::int64_t, std::uint32_t>> keyed(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) keyed[i] = {key(v[i]), static_cast<std::uint32_t>(i)};
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  bool same = true;
  for (std::size_t i = 0; i < keyed.size() && same; ++i) same = keyed[i].second == i;
  if (same) return;
  std::vector<Elem> out;
  out.reserve(v.size());
  for (const auto& k : keyed) out.push_back(std::move(v[k.second]));
  v = std::move(out);
}

}  // namespace

std::optional<std::vector<std::pair<std::uint32_t, std::uint32_t>>> hierarchical_merges(std::span<const BBox> boxes,
                                                                                       std::size_t max_queue_entries) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> merges;
  const std::size_t n = boxes.size();
  if (n < 2) return merges;
  if (n >= kMaxBestQueueBoxes) return std::nullopt;
  merges.reserve(n - 1);

  std::vector<BBox> bboxes(boxes.begin(), boxes.end());
  std::vector<double> areas;
  std::vector<std::uint64_t> py_ids;
  std::vector<std::uint8_t> done(n, 0);
  bboxes.reserve(2 * n);
  areas.reserve(2 * n);
  py_ids.reserve(2 * n);
  done.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    areas.push_back((bboxes[i][2] - bboxes[i][0]) * (bboxes[i][3] - bboxes[i][1]));
    py_ids.push_back(i);
  }
  std::uint64_t next_id = n;

  utils::Plane<PlaneElem> plane;
  {
    std::vector<PlaneElem> elems;
    elems.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) elems.push_back({bboxes[i], i});
    plane.extend(std::move(elems));
  }
  std::vector<SpatialNode> initial;
  const std::uint32_t root = SpatialNode::build(initial, bboxes, py_ids);
  DynamicSpatialTree dynamic = DynamicSpatialTree::build(bboxes, py_ids);
  BestHeap heap;
  if (initial[root].stats.second_min_py_id != kNoId)
    heap.push(FrontierEntry::new_initial(initial, root, root, TreeKind::Initial));

  // Live boxes under each node of the initial tree. That tree never changes
  // and its boxes only die, so an entry of it over a node pair without a live
  // pair can only ever yield pairs that are dropped: it is dropped at once.
  // (Entries of the dynamic tree are always expanded: boxes and groups that
  // arrive under their nodes later are paired when they are reached.)
  std::vector<std::uint32_t> initial_parent(initial.size(), kNoNode), box_leaf(n, kNoNode), live_under(initial.size());
  for (std::uint32_t k = 0; k < initial.size(); ++k) {
    live_under[k] = static_cast<std::uint32_t>(initial[k].count);
    if (initial[k].is_leaf()) {
      for (std::uint32_t e : initial[k].element_indices) box_leaf[e] = k;
    } else {
      initial_parent[initial[k].left_child] = k;
      initial_parent[initial[k].right_child] = k;
    }
  }
  auto kill_box = [&](std::uint32_t e) {
    if (e >= n) return;
    for (std::uint32_t k = box_leaf[e]; k != kNoNode; k = initial_parent[k]) --live_under[k];
  };
  // A group's entries pair only that group, so once it is merged into
  // another they can yield nothing.
  auto frontier_dead = [&](const BestEntry& f) {
    if (f.tag & BestEntry::kDynamic) return (f.tag & BestEntry::kGroupOther) && done[f.group_idx];
    if (f.a == f.b) return live_under[f.a] < 2;
    return live_under[f.a] == 0 || live_under[f.b] == 0;
  };
  auto entry_dead = [&](const BestEntry& e) { return e.is_frontier() ? frontier_dead(e) : done[e.a] || done[e.b]; };
  // Sweeping out entries that can only be dropped each time the queue has
  // grown by half costs a pass over it, paid for by the pushes that grew it,
  // and spares every later pop the levels they fill.
  std::size_t purge_at = 256;
  heap.watch_done(&done);
  std::size_t live = n;

  std::size_t visits = 0;
  // Once one element is left nothing can merge: what the queue still holds
  // would only be expanded and dropped.
  while (!heap.empty() && live > 1) {
    // Every entry pushed so far counts, whether popped, queued or dropped
    // unseen. The elements the in-between tests visited count too, sixteen to an entry
    // (a visit is a few comparisons, an entry a trip through the heap);
    // merged elements stay in the plane, so a test late in a big page can
    // pass over many.
    if (heap.pushed() + visits / 16 > max_queue_entries) return std::nullopt;
    if (heap.size() > purge_at) {
      heap.remove_if(entry_dead);
      purge_at = std::max(purge_at, heap.size() + heap.size() / 2);
    }
    const BestEntry top = heap.top();
    heap.pop();
    if (top.is_frontier()) {
      if (frontier_dead(top)) continue;
      FrontierBestParams params{initial, dynamic, bboxes, areas, py_ids, done, heap};
      expand_frontier_best(params, top.frontier());
      continue;
    }
    GroupHeapEntry p = top.pair();
    const std::uint32_t e1 = p.elem1_idx, e2 = p.elem2_idx;
    if (done[e1] || done[e2]) continue;
    const BBox u = bbox_union(bboxes[e1], bboxes[e2]);
    if (!p.skip_isany) {
      const bool between = plane.any_with_indices(u, [&](std::size_t, const PlaneElem& pe) {
        ++visits;
        return pe.idx != e1 && pe.idx != e2 && !done[pe.idx];
      });
      if (between) {
        p.skip_isany = true;
        heap.push(p);
        continue;
      }
    }
    done[e1] = done[e2] = 1;
    kill_box(e1);
    kill_box(e2);
    --live;
    const auto g = static_cast<std::uint32_t>(bboxes.size());
    merges.emplace_back(e1, e2);
    plane.add(PlaneElem{u, g});
    bboxes.push_back(u);
    areas.push_back((u[2] - u[0]) * (u[3] - u[1]));
    py_ids.push_back(next_id++);
    done.push_back(0);
    const std::uint32_t leaf = dynamic.insert(g, u, py_ids[g], bboxes, py_ids);
    heap.push(FrontierEntry::new_group_other(dynamic.nodes, leaf, dynamic.root, py_ids[g], g));
  }
  return merges;
}

std::vector<LTTextGroup> group_textboxes_exact_impl(std::vector<TextGroupElement> elements) {
  std::vector<LTTextGroup> out;
  const std::size_t n = elements.size();
  if (n == 0) return out;
  std::vector<BBox> boxes;
  boxes.reserve(n);
  for (const TextGroupElement& e : elements) boxes.push_back(e.bbox());
  return build_groups(std::move(elements), *hierarchical_merges(boxes));
}

std::vector<LTTextGroup> build_groups(std::vector<TextGroupElement> elements,
                                      std::span<const std::pair<std::uint32_t, std::uint32_t>> merges) {
  std::vector<LTTextGroup> out;
  const std::size_t n = elements.size();
  std::vector<std::optional<TextGroupElement>> slots;
  slots.reserve(n + merges.size());
  for (TextGroupElement& e : elements) slots.emplace_back(std::move(e));
  for (const auto& [e1, e2] : merges) {
    if (!slots[e1]) throw std::logic_error("missing elem1");
    if (!slots[e2]) throw std::logic_error("missing elem2");
    std::vector<TextGroupElement> pair;
    pair.reserve(2);
    pair.push_back(std::move(*slots[e1]));
    pair.push_back(std::move(*slots[e2]));
    slots[e1].reset();
    slots[e2].reset();
    const bool vertical = pair[0].is_vertical() || pair[1].is_vertical();
    slots.emplace_back(TextGroupElement(LTTextGroup(std::move(pair), vertical)));
  }
  for (auto& s : slots) {
    if (!s) continue;
    if (auto* g = std::get_if<Owned<LTTextGroup>>(&*s)) {
      out.push_back(std::move(**g));
    } else {
      // Only a single box is never merged.
      const Rect bb = s->bbox();
      std::vector<TextGroupElement> one;
      one.push_back(std::move(*s));
      out.emplace_back(LTComponent(bb), std::move(one), false);
    }
  }
  return out;
}

std::vector<LTTextGroup> group_textboxes_exact_owned(std::vector<TextBoxType> boxes) {
  std::vector<TextGroupElement> elements;
  elements.reserve(boxes.size());
  for (TextBoxType& b : boxes) elements.emplace_back(std::move(b));
  return group_textboxes_exact_impl(std::move(elements));
}

void analyze_box(LTTextBoxHorizontal& box) {
  stable_sort_by(box.lines, [](const LTTextLineHorizontal& l) { return sort_key(-l.component.y1); });
}

void analyze_box(LTTextBoxVertical& box) {
  stable_sort_by(box.lines, [](const LTTextLineVertical& l) { return sort_key(-l.component.x1); });
}

void analyze_box(TextBoxType& box) {
  std::visit([](auto& b) { analyze_box(b); }, static_cast<std::variant<LTTextBoxHorizontal, LTTextBoxVertical>&>(box));
}

void analyze_group(LTTextGroup& root, const LAParams& lp) {
  const double bf = lp.boxes_flow.value_or(0.5);
  std::vector<LTTextGroup*> todo{&root};
  while (!todo.empty()) {
    LTTextGroup& g = *todo.back();
    todo.pop_back();
    for (TextGroupElement& e : g.elements)
      if (auto* b = std::get_if<TextBoxType>(&e)) analyze_box(*b);
    if (g.vertical) {
      stable_sort_by(g.elements, [bf](const TextGroupElement& e) {
        return sort_key(std::fma(-(1 + bf), e.x0() + e.x1(), -(e.y1() * (1 - bf))));
      });
    } else {
      stable_sort_by(g.elements, [bf](const TextGroupElement& e) {
        return sort_key(std::fma(1 - bf, e.x0(), -((e.y0() + e.y1()) * (bf + 1))));
      });
    }
    // Children are ordered after the parent here; their keys do not depend
    // on their own order, so the result is that of a bottom-up pass.
    for (TextGroupElement& e : g.elements)
      if (auto* sub = std::get_if<Owned<LTTextGroup>>(&e)) todo.push_back(sub->get());
  }
}

void IndexAssigner::run(LTTextGroup& root) {
  std::vector<std::pair<LTTextGroup*, std::size_t>> stack{{&root, 0}};
  while (!stack.empty()) {
    auto& [g, pos] = stack.back();
    if (pos == g->elements.size()) {
      stack.pop_back();
      continue;
    }
    TextGroupElement& e = g->elements[pos++];
    if (auto* b = std::get_if<TextBoxType>(&e))
      b->set_box_index(index++);
    else
      stack.emplace_back(std::get<Owned<LTTextGroup>>(e).get(), 0);
  }
}

}  // namespace vantrel::layout
