/*
 * Renders a cell's characters as a text grid in which each word sits at the row and column its
 * coordinates fall on, counted from the cell box's starting edge. Words are grouped into lines by
 * clustering their line-direction keys; each line is preceded by enough newlines, and each word by
 * enough spaces, to reach its rounded position, and lines and the whole block are padded to the
 * cell's width and height. Whenever the grid would exceed the layout cell limit, the chars' plain
 * text is returned instead.
 */
#include "layout/table/layout_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "error/input_limits.h"
#include "layout/table/axis_clusters.h"
#include "layout/table/float_key.h"
#include "layout/table/words.h"
#include "utils/saturate.h"

namespace vantrel::table {

namespace {

using i64 = std::int64_t;

// Round half away from zero, saturating, NaN to 0.
i64 round_i64(double v) noexcept { return utils::saturating_cast<i64>(std::round(v)); }

// On overflow the true difference lies past the side b pushes it to: below the minimum when b is
// positive, above the maximum otherwise.
i64 sat_sub(i64 a, i64 b) noexcept {
  i64 r;
  if (__builtin_sub_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<i64>::min() : std::numeric_limits<i64>::max();
  return r;
}

std::size_t count_code_points(std::string_view s) {
  std::size_t n = 0;
  // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte character counts
  // once.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// These directions measure from the box's far edge, so distances get their sign flipped.
bool reversed(TextDir d) { return d == TextDir::Btt || d == TextDir::Rtl; }

void append_spaces(std::string& out, i64 n) {
  if (n > 0) out.append(static_cast<std::size_t>(n), ' ');
}

}  // namespace

double bbox_origin(const BBox& b, TextDir dir) noexcept {
  switch (dir) {
    case TextDir::Ttb: return b.top;
    case TextDir::Btt: return b.bottom;
    case TextDir::Ltr: return b.x0;
    case TextDir::Rtl: return b.x1;
  }
  return b.top;
}

double word_position(const WordObj& w, TextDir dir) noexcept {
  switch (dir) {
    case TextDir::Ttb: return w.top;
    case TextDir::Btt: return w.bottom;
    case TextDir::Ltr: return w.x0;
    case TextDir::Rtl: return w.x1;
  }
  return w.top;
}

std::string extract_text_layout_refs(std::span<const CharRef> chars, const TextSettings& s,
                                     const BBox& layout_bbox, const arena::ArenaLookup& arena) {
  std::vector<WordWithChars> word_map = extract_word_map(chars, s, arena);
  if (word_map.empty()) return {};
  const TextDir line_dir = s.line_dir, char_dir = s.char_dir;
  // Example: a box 72.5 wide and 130 high gives 10 columns and 10 rows.
  const i64 width_chars = round_i64((layout_bbox.x1 - layout_bbox.x0) / kLayoutColumnWidth);
  const i64 height_chars = round_i64((layout_bbox.bottom - layout_bbox.top) / kLayoutRowHeight);

  // The output is at most about (columns + 1) x (rows + words + 2) characters;
  // a cell whose coordinates ask for more gets its plain text instead.
  {
    // Computed in double so the product cannot overflow.
    const double cols = static_cast<double>(std::max<i64>(width_chars, 0)) + 1.0;
    const double rows = static_cast<double>(std::max<i64>(height_chars, 0)) + static_cast<double>(word_map.size()) + 2.0;
    if (cols * rows > static_cast<double>(limits::kMaxTableLayoutGridCells)) return extract_text_refs(chars, s, arena);
  }

  const double tolerance = (line_dir == TextDir::Ttb || line_dir == TextDir::Btt) ? s.y_tolerance : s.x_tolerance;
  if (!s.use_text_flow) {
    std::stable_sort(word_map.begin(), word_map.end(), [&](const WordWithChars& a, const WordWithChars& b) {
      return total_key(line_cluster_key(a.word, line_dir)) < total_key(line_cluster_key(b.word, line_dir));
    });
  }
  std::vector<double> keys;
  keys.reserve(word_map.size());
  for (const auto& t : word_map) keys.push_back(line_cluster_key(t.word, line_dir));
  const auto lines = cluster_indices(keys, tolerance, s.use_text_flow);

  const double y_origin = bbox_origin(layout_bbox, line_dir);
  const double x_origin = bbox_origin(layout_bbox, char_dir);
  const double y_adj = reversed(line_dir) ? -1.0 : 1.0;
  const double x_adj = reversed(char_dir) ? -1.0 : 1.0;

  std::string out;
  i64 num_newlines = 0;
  std::vector<std::size_t> line_sorted;
  for (std::size_t line_idx = 0; line_idx < lines.size(); ++line_idx) {
    const auto& line = lines[line_idx];
    const double line_position = word_position(word_map[line.front()].word, line_dir);
    const double y_dist = (line_position - y_origin) * y_adj / kLayoutRowHeight;
    const i64 prepend = std::max<i64>(line_idx > 0 ? 1 : 0, sat_sub(round_i64(y_dist), num_newlines));
    // Words of cell chars lie within the cell, so this holds unless the
    // chars were not the cell's: their plain text then.
    if (static_cast<double>(prepend) * (static_cast<double>(std::max<i64>(width_chars, 0)) + 1.0) >
        static_cast<double>(limits::kMaxTableLayoutGridCells)) {
      return extract_text_refs(chars, s, arena);
    }
    for (i64 i = 0; i < prepend; ++i) {
      // Blank rows are padded to the cell width; the newline ending a text line adds none, as that
      // line was already padded.
      if ((out.empty() || out.back() == '\n') && width_chars > 0) append_spaces(out, width_chars);
      out += '\n';
    }
    num_newlines += prepend;
    i64 line_len = 0;
    line_sorted.assign(line.begin(), line.end());
    if (!s.use_text_flow) {
      std::stable_sort(line_sorted.begin(), line_sorted.end(), [&](std::size_t a, std::size_t b) {
        return total_key(line_cluster_key(word_map[a].word, char_dir)) <
               total_key(line_cluster_key(word_map[b].word, char_dir));
      });
    }
    for (std::size_t wi : line_sorted) {
      const WordWithChars& t = word_map[wi];
      const double x_dist = (word_position(t.word, char_dir) - x_origin) * x_adj / kLayoutColumnWidth;
      const i64 min_space = line_len > 0 ? 1 : 0;
      // At least one space between words. Example: a word 72.5 units from the origin, after a
      // 3-character word placed at column 4, gets 10 - 7 = 3 spaces.
      const i64 spaces = std::max<i64>(min_space, sat_sub(round_i64(x_dist), line_len));
      if (spaces > static_cast<i64>(limits::kMaxTableLayoutGridCells)) return extract_text_refs(chars, s, arena);
      append_spaces(out, spaces);
      line_len += spaces;
      for (CharRef c : t.chars) {
        const std::string text = expand_ligature(char_text(*c, arena), s.expand_ligatures);
        out += text;
        // Columns count code points of the expanded text, not bytes.
        line_len += static_cast<i64>(count_code_points(text));
      }
    }
    if (width_chars > 0 && width_chars - line_len > 0) append_spaces(out, width_chars - line_len);
  }
  if (height_chars > 0) {
    // Fills out to height_chars rows: with height 10 and 3 newlines so far, 6 more are added and
    // the last removed, leaving 9 newlines, hence 10 rows.
    const i64 append = sat_sub(height_chars, num_newlines + 1);
    for (i64 i = 0; i < append; ++i) {
      if (i > 0 && width_chars > 0) append_spaces(out, width_chars);
      out += '\n';
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
  }
  return maybe_reorder_bidi_default(std::move(out), s);
}

std::string extract_text_from_char_ids_layout(const std::vector<CharObj>& chars, std::span<const CharId> ids,
                                              const TextSettings& settings, const BBox& layout_bbox,
                                              const arena::ArenaLookup& arena) {
  if (ids.empty()) return {};
  std::vector<CharRef> refs;
  refs.reserve(ids.size());
  // Each id must be a valid index into chars; the pointers are used only during the call.
  for (CharId id : ids) refs.push_back(&chars[id]);
  return extract_text_layout_refs(refs, settings, layout_bbox, arena);
}

}  // namespace vantrel::table
