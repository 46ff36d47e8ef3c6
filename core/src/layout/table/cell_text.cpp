/*
 * Turns table characters into one string. extract_text_refs clusters the words by their line key
 * within the x or y tolerance to form lines, then orders each line's words along the character
 * direction. It puts left-to-right lines that contain right-to-left words into reading order and
 * joins the words with single spaces. textmap_to_string then lays the lines out. All text is
 * walked as UTF-8 code points.
 */
#include "layout/table/cell_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "error/input_limits.h"
#include "layout/table/axis_clusters.h"
#include "layout/table/float_key.h"
#include "layout/table/words.h"
#include "utils/text.h"

namespace vantrel::table {

namespace {

template <class F>
void for_each_code_point(std::string_view text, F&& f) {
  std::int32_t i = 0;
  const auto n = static_cast<std::int32_t>(text.size());
  while (i < n) {
    UChar32 c;
    U8_NEXT(text.data(), i, n, c);
    // U8_NEXT gives a negative value for ill-formed UTF-8. Replacing it with U+FFFD keeps
    // malformed input producing characters instead of ending the walk.
    if (c < 0) c = 0xFFFD;
    // The callback returns false to stop early, so the RTL and alphabetic scans end at their first
    // hit.
    if (!f(static_cast<char32_t>(c))) return;
  }
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for_each_code_point(text, [&](char32_t c) {
    out.push_back(c);
    return true;
  });
  return out;
}

bool is_rtl_code_point(char32_t c) {
  return (c >= 0x0590 && c <= 0x05FF) || (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
         (c >= 0x0870 && c <= 0x089F) || (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10E60 && c <= 0x10E7F) || (c >= 0x1EE00 && c <= 0x1EEFF);
}

// Ascending keys follow the reading direction. Btt negates bottom so the word with the largest
// bottom comes first, and Rtl negates x1 so the largest x1 comes first.
std::uint64_t word_sort_key(const WordObj& w, TextDir dir) {
  switch (dir) {
    case TextDir::Ttb: return total_key(w.top);
    case TextDir::Btt: return total_key(-w.bottom);
    case TextDir::Ltr: return total_key(w.x0);
    case TextDir::Rtl: return total_key(-w.x1);
  }
  return 0;
}

}  // namespace

bool contains_rtl_script(std::string_view text) {
  bool found = false;
  for_each_code_point(text, [&](char32_t c) {
    found = is_rtl_code_point(c);
    return !found;
  });
  return found;
}

WordBidiClass word_bidi_class(std::string_view text) {
  // Any right-to-left code point decides the class. Otherwise one ICU-alphabetic code point makes
  // the word Ltr, and words of only digits or punctuation are Neutral.
  if (contains_rtl_script(text)) return WordBidiClass::Rtl;
  bool alpha = false;
  for_each_code_point(text, [&](char32_t c) {
    alpha = u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
    return !alpha;
  });
  return alpha ? WordBidiClass::Ltr : WordBidiClass::Neutral;
}

std::vector<WordObj> reorder_visual_words_for_rtl_line(std::vector<WordObj> words) {
  std::vector<std::vector<WordObj>> runs;
  WordBidiClass run_class = WordBidiClass::Neutral;
  for (WordObj& w : words) {
    const WordBidiClass c = word_bidi_class(w.text);
    if (runs.empty() || c != run_class) {
      runs.emplace_back();
      run_class = c;
    }
    runs.back().push_back(std::move(w));
  }
  std::vector<WordObj> out;
  out.reserve(words.size());
  // Runs are emitted last first, with only Rtl runs reversed inside. Example: A B (Ltr), x y
  // (Rtl), 5 (Neutral) in left-to-right order form runs [A B] [x y] [5] and come out as 5, y, x,
  // A, B.
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    const bool rtl = word_bidi_class(run->front().text) == WordBidiClass::Rtl;
    if (rtl) std::reverse(run->begin(), run->end());
    for (WordObj& w : *run) out.push_back(std::move(w));
  }
  return out;
}

std::string textmap_to_string(std::vector<std::string> lines, TextDir line_dir, TextDir char_dir) {
  // Reversal works on code points, not bytes, so multi-byte characters stay intact.
  if (line_dir == TextDir::Btt || line_dir == TextDir::Rtl) std::reverse(lines.begin(), lines.end());
  std::vector<std::vector<char32_t>> cps;
  cps.reserve(lines.size());
  for (const std::string& l : lines) {
    cps.push_back(code_points(l));
    if (char_dir == TextDir::Rtl) std::reverse(cps.back().begin(), cps.back().end());
  }
  std::string out;
  if (line_dir == TextDir::Ttb || line_dir == TextDir::Btt) {
    for (std::size_t i = 0; i < cps.size(); ++i) {
      if (i > 0) out += '\n';
      for (char32_t c : cps[i]) utils::append_utf8(out, c);
    }
    return out;
  }
  // Horizontal line directions make the lines columns, and the output is their transpose. With
  // char_dir Ttb, lines "ab" and "c" pad to "ab" and "c " and give the rows "ac" and "b ". Btt
  // pads at the front instead.
  std::size_t max_len = 0;
  for (const auto& l : cps) max_len = std::max(max_len, l.size());
  // One long line among many short ones would make a grid of their product;
  // past the cap the lines are given one per row instead.
  if (static_cast<double>(max_len) * static_cast<double>(cps.size()) >
      static_cast<double>(limits::kMaxTableLayoutGridCells)) {
    for (std::size_t i = 0; i < cps.size(); ++i) {
      if (i > 0) out += '\n';
      for (char32_t c : cps[i]) utils::append_utf8(out, c);
    }
    return out;
  }
  for (auto& l : cps) {
    const std::size_t pad = max_len - l.size();
    if (char_dir == TextDir::Btt) l.insert(l.begin(), pad, U' ');
    else l.insert(l.end(), pad, U' ');
  }
  for (std::size_t i = 0; i < max_len; ++i) {
    if (i > 0) out += '\n';
    for (const auto& l : cps) utils::append_utf8(out, l[i]);
  }
  return out;
}

std::string extract_text_refs(std::span<const CharRef> chars, const TextSettings& settings,
                              const arena::ArenaLookup& arena) {
  if (chars.empty()) return {};
  std::vector<WordObj> words = extract_words_refs(chars, settings, arena);
  const TextDir line_dir = settings.line_dir;
  const TextDir char_dir = settings.char_dir;
  // Stacked lines differ in y, so their keys cluster with y_tolerance; side-by-side lines use
  // x_tolerance.
  const double tolerance =
      (line_dir == TextDir::Ttb || line_dir == TextDir::Btt) ? settings.y_tolerance : settings.x_tolerance;
  std::vector<double> keys;
  keys.reserve(words.size());
  for (const WordObj& w : words) keys.push_back(line_cluster_key(w, line_dir));
  std::vector<std::string> lines;
  // Without preserve_order the lines come in ascending key order, and each line's words keep their
  // extract_words_refs order before the stable sort.
  for (const auto& cluster : cluster_indices(keys, tolerance, false)) {
    std::vector<WordObj> line;
    line.reserve(cluster.size());
    for (std::size_t i : cluster) line.push_back(words[i]);
    std::stable_sort(line.begin(), line.end(), [&](const WordObj& a, const WordObj& b) {
      return word_sort_key(a, char_dir) < word_sort_key(b, char_dir);
    });
    // The bidi reordering applies only to left-to-right lines and only when some word holds a
    // right-to-left code point.
    if (char_dir == TextDir::Ltr &&
        std::any_of(line.begin(), line.end(), [](const WordObj& w) { return contains_rtl_script(w.text); })) {
      line = reorder_visual_words_for_rtl_line(std::move(line));
    }
    std::string s;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (i > 0) s += ' ';
      s += line[i].text;
    }
    lines.push_back(std::move(s));
  }
  return textmap_to_string(std::move(lines), line_dir, char_dir);
}

std::string extract_text_from_char_ids(const std::vector<CharObj>& chars, std::span<const CharId> ids,
                                       const TextSettings& settings, const arena::ArenaLookup& arena) {
  // Each id indexes chars through operator[], which does no bounds check, so every id must be
  // below chars.size().
  if (ids.empty()) return {};
  std::vector<CharRef> refs;
  refs.reserve(ids.size());
  for (CharId id : ids) refs.push_back(&chars[id]);
  return extract_text_refs(refs, settings, arena);
}

}  // namespace vantrel::table
