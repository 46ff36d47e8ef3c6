/*
 * Turns chars into words. Chars are split into upright and rotated groups, and each group is
 * clustered into lines on the line direction's key and sorted along the char direction. Lines are
 * cut into runs at blanks, punctuation and gaps, and each run is merged into a WordObj with box,
 * doctop, direction and text. With use_text_flow the line step is skipped and each group is cut in
 * its given order along char_dir. directions() derives the line and char directions from
 * TextSettings for clustering, sorting and merging alike.
 */
#include "layout/table/words.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "arena/page_arena.h"
#include "layout/table/axis_clusters.h"
#include "layout/table/float_key.h"
#include "layout/bidi.h"
#include "layout/white_space.h"

namespace vantrel::table {

namespace {

struct Dirs {
  TextDir line;
  TextDir chars;
};

// Upright chars use line_dir and char_dir, or Rtl when horizontal_ltr is false. Rotated chars use
// line_dir_rotated, defaulting to char_dir, and char_dir_rotated, defaulting to line_dir, or Btt
// when vertical_ttb is false. The defaults give upright (Ttb, Ltr) and rotated (Ltr, Ttb).
Dirs directions(bool upright, const TextSettings& s) noexcept {
  if (upright) return {s.line_dir, s.horizontal_ltr ? s.char_dir : TextDir::Rtl};
  return {s.line_dir_rotated.value_or(s.char_dir),
          s.vertical_ttb ? s.char_dir_rotated.value_or(s.line_dir) : TextDir::Btt};
}

std::pair<std::uint64_t, std::uint64_t> char_sort_key(const CharObj& c, TextDir dir) noexcept {
  // Pairs that ascend in reading order: Btt and Rtl negate coordinates so the lowest or rightmost
  // char comes first. Ltr repeats x0, so equal x0 keeps cluster order through the stable sort.
  switch (dir) {
    case TextDir::Ttb: return {total_key(c.top), total_key(c.bottom)};
    case TextDir::Btt: return {total_key(-(c.top + c.height)), total_key(-c.top)};
    case TextDir::Ltr: return {total_key(c.x0), total_key(c.x0)};
    case TextDir::Rtl: return {total_key(-c.x1), total_key(-c.x0)};
  }
  return {0, 0};
}

// Upright chars first, then the others, each in input order. Always in this
// order, so a page gives the same words on every run.
std::pair<std::vector<CharRef>, std::vector<CharRef>> split_by_orientation(std::span<const CharRef> chars) {
  std::pair<std::vector<CharRef>, std::vector<CharRef>> g;
  for (CharRef c : chars) (c->upright ? g.first : g.second).push_back(c);
  return g;
}

// Words of the chars, each with its chars, in the extraction order.
template <class Emit>
void for_each_word(std::span<const CharRef> chars, const TextSettings& s, const arena::ArenaLookup& arena,
                   Emit&& emit) {
  auto [upright, rotated] = split_by_orientation(chars);
  for (const std::vector<CharRef>* group : {&upright, &rotated}) {
    if (group->empty()) continue;
    // Text flow ignores the rotated directions and cuts the whole group along char_dir.
    if (s.use_text_flow) {
      for (auto& w : iter_chars_to_words(*group, s.char_dir, s, arena)) emit(std::move(w));
      continue;
    }
    for (const CharLine& line : iter_chars_to_lines(*group, s)) {
      for (auto& w : iter_chars_to_words(line.chars, line.direction, s, arena)) emit(std::move(w));
    }
  }
}

}  // namespace

std::string_view char_text(const CharObj& c, const arena::ArenaLookup& arena) {
  return arena.resolve(c.text);
}

double line_cluster_key(double x0, double top, double x1, double bottom, TextDir dir) noexcept {
  switch (dir) {
    case TextDir::Ttb: return top;
    case TextDir::Btt: return -bottom;
    case TextDir::Ltr: return x0;
    case TextDir::Rtl: return -x1;
  }
  return top;
}

TextDir get_char_dir(bool upright, const TextSettings& settings) noexcept {
  return directions(upright, settings).chars;
}

std::string expand_ligature(std::string_view text, bool expand) {
  // Only a three-byte text whose first two bytes match is replaced, with the third byte choosing
  // the letters; any other text, or expand false, comes back unchanged.
  if (expand && text.size() == 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xAC) {
    switch (static_cast<unsigned char>(text[2])) {
      case 0x80: return "ff";
      case 0x81: return "fi";
      case 0x82: return "fl";
      case 0x83: return "ffi";
      case 0x84: return "ffl";
      case 0x85:
      case 0x86: return "st";
      default: break;
    }
  }
  return std::string(text);
}

bool char_begins_new_word(const CharObj& prev, const CharObj& curr, TextDir direction, double x_tolerance,
                          double y_tolerance) noexcept {
  // A word breaks when the char steps backwards, when it lies beyond the tolerance past the
  // previous char's end, or when it drifts off the line. Example Ltr, x_tolerance 3, previous char
  // from 10 to 15: x0 17 joins, x0 19 starts a word.
  switch (direction) {
    case TextDir::Ltr:
      return curr.x0 < prev.x0 || curr.x0 > prev.x1 + x_tolerance || std::abs(curr.top - prev.top) > y_tolerance;
    case TextDir::Rtl:
      return curr.x1 > prev.x1 || prev.x0 - curr.x1 > x_tolerance || std::abs(curr.top - prev.top) > y_tolerance;
    case TextDir::Ttb:
      return curr.top < prev.top || curr.top > prev.bottom + y_tolerance ||
             std::abs(curr.x0 - prev.x0) > x_tolerance;
    case TextDir::Btt:
      return curr.bottom > prev.bottom || prev.top - curr.bottom > y_tolerance ||
             std::abs(curr.x0 - prev.x0) > x_tolerance;
  }
  return false;
}

std::vector<CharLine> iter_chars_to_lines(std::span<const CharRef> chars, const TextSettings& s) {
  // The orientation is read from the first char, since for_each_word passes single-orientation
  // groups. Vertical line directions (Ttb, Btt) cluster with y_tolerance, horizontal ones with
  // x_tolerance.
  const bool upright = chars.empty() || chars.front()->upright;
  const Dirs d = directions(upright, s);
  const double tolerance = (d.line == TextDir::Ttb || d.line == TextDir::Btt) ? s.y_tolerance : s.x_tolerance;
  std::vector<double> keys;
  keys.reserve(chars.size());
  for (CharRef c : chars) keys.push_back(line_cluster_key(*c, d.line));
  std::vector<CharLine> lines;
  // Each cluster from cluster_indices becomes one line, its chars stably sorted along the char
  // direction.
  for (const auto& cluster : cluster_indices(keys, tolerance, false)) {
    CharLine& line = lines.emplace_back();
    line.direction = d.chars;
    line.chars.reserve(cluster.size());
    for (std::size_t i : cluster) line.chars.push_back(chars[i]);
    std::stable_sort(line.chars.begin(), line.chars.end(), [&](CharRef a, CharRef b) {
      return char_sort_key(*a, d.chars) < char_sort_key(*b, d.chars);
    });
  }
  return lines;
}

std::vector<std::vector<CharRef>> iter_chars_to_words(std::span<const CharRef> ordered, TextDir direction,
                                                      const TextSettings& s, const arena::ArenaLookup& arena) {
  std::vector<std::vector<CharRef>> words;
  std::vector<CharRef> current;
  auto close = [&] {
    if (!current.empty()) words.push_back(std::move(current));
    current.clear();
  };
  for (CharRef c : ordered) {
    const std::string_view text = char_text(*c, arena);
    // Blank chars end the current word and are dropped unless keep_blank_chars is set.
    if (!s.keep_blank_chars && layout::all_white_space(text)) {
      close();
      continue;
    }
    // A char whose text is found in split_at_punctuation ends the current word and becomes a word
    // by itself.
    if (std::string_view(s.split_at_punctuation).find(text) != std::string_view::npos) {
      close();
      words.push_back({c});
      continue;
    }
    if (!current.empty()) {
      const CharObj& prev = *current.back();
      // A ratio scales the tolerance by the previous char's size: ratio 0.5 with size 12 gives 6.
      const double xt = s.x_tolerance_ratio ? *s.x_tolerance_ratio * prev.size : s.x_tolerance;
      const double yt = s.y_tolerance_ratio ? *s.y_tolerance_ratio * prev.size : s.y_tolerance;
      if (!char_begins_new_word(prev, *c, direction, xt, yt)) {
        current.push_back(c);
        continue;
      }
    }
    close();
    current.push_back(c);
  }
  close();
  return words;
}

WordObj merge_chars(std::span<const CharRef> ordered, const TextSettings& s, const arena::ArenaLookup& arena) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  WordObj w;
  // Empty input leaves infinite sides and doctop 0.
  double x0 = inf, top = inf, x1 = -inf, bottom = -inf;
  for (CharRef c : ordered) {
    x0 = std::fmin(x0, c->x0);
    top = std::fmin(top, c->top);
    x1 = std::fmax(x1, c->x1);
    bottom = std::fmax(bottom, c->bottom);
  }
  w.x0 = x0;
  w.top = top;
  w.x1 = x1;
  w.bottom = bottom;
  if (!ordered.empty()) {
    const CharObj& first = *ordered.front();
    // The first char's doctop offset is applied to the merged top: first top 100, doctop 892 and
    // merged top 98 give 890.
    w.doctop = top + (first.doctop - first.top);
    w.upright = first.upright;
  }
  w.direction = get_char_dir(w.upright, s);
  // Text is joined in the given order, then reordered only under the default directions.
  for (CharRef c : ordered) w.text += expand_ligature(char_text(*c, arena), s.expand_ligatures);
  w.text = maybe_reorder_bidi_default(std::move(w.text), s);
  w.width = x1 - x0;
  w.height = bottom - top;
  return w;
}

std::string maybe_reorder_bidi_default(std::string text, const TextSettings& s) {
  if (s.horizontal_ltr && s.line_dir == TextDir::Ttb && s.char_dir == TextDir::Ltr) {
    return layout::reorder_text_for_output(text);
  }
  return text;
}

std::vector<WordObj> extract_words_refs(std::span<const CharRef> chars, const TextSettings& s,
                                        const arena::ArenaLookup& arena) {
  std::vector<WordObj> words;
  // Each run of chars is merged at once; only the WordObj is kept.
  for_each_word(chars, s, arena, [&](std::vector<CharRef>&& w) { words.push_back(merge_chars(w, s, arena)); });
  return words;
}

std::vector<WordObj> extract_words(const std::vector<CharObj>& chars, const TextSettings& s,
                                   const arena::ArenaLookup& arena) {
  std::vector<CharRef> refs;
  refs.reserve(chars.size());
  // The refs borrow chars only during this call, and the returned words own their text.
  for (const CharObj& c : chars) refs.push_back(&c);
  return extract_words_refs(refs, s, arena);
}

std::vector<WordWithChars> extract_word_map(std::span<const CharRef> chars, const TextSettings& s,
                                            const arena::ArenaLookup& arena) {
  std::vector<WordWithChars> out;
  // The kept refs point into the caller's chars, which must outlive the result.
  for_each_word(chars, s, arena, [&](std::vector<CharRef>&& w) {
    WordObj word = merge_chars(w, s, arena);
    out.push_back({std::move(word), std::move(w)});
  });
  return out;
}

}  // namespace vantrel::table
