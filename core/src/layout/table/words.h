// Words and text lines from characters: chars split by orientation, each
// group cut into lines along the line direction, each line into words along
// the character direction, each word's chars merged into one WordObj.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/table/table_objects.h"

namespace vantrel::arena {
class ArenaLookup;
}

namespace vantrel::table {

std::vector<WordObj> extract_words(const std::vector<CharObj>& chars, const TextSettings& settings,
                                   const arena::ArenaLookup& arena);

std::vector<WordObj> extract_words_refs(std::span<const CharRef> chars, const TextSettings& settings,
                                        const arena::ArenaLookup& arena);

// A word together with its chars (the layout text builds its grid from them).
struct WordWithChars {
  WordObj word;
  std::vector<CharRef> chars;
};
std::vector<WordWithChars> extract_word_map(std::span<const CharRef> chars, const TextSettings& settings,
                                            const arena::ArenaLookup& arena);

struct CharLine {
  std::vector<CharRef> chars;
  TextDir direction;
};
std::vector<CharLine> iter_chars_to_lines(std::span<const CharRef> chars, const TextSettings& settings);

std::vector<std::vector<CharRef>> iter_chars_to_words(std::span<const CharRef> ordered, TextDir direction,
                                                      const TextSettings& settings,
                                                      const arena::ArenaLookup& arena);

bool char_begins_new_word(const CharObj& prev, const CharObj& curr, TextDir direction, double x_tolerance,
                          double y_tolerance) noexcept;

WordObj merge_chars(std::span<const CharRef> ordered, const TextSettings& settings,
                    const arena::ArenaLookup& arena);

TextDir get_char_dir(bool upright, const TextSettings& settings) noexcept;

std::string expand_ligature(std::string_view text, bool expand);

std::string_view char_text(const CharObj& c, const arena::ArenaLookup& arena);

// Line key of a direction: Ttb top, Btt -bottom, Ltr x0, Rtl -x1.
double line_cluster_key(double x0, double top, double x1, double bottom, TextDir dir) noexcept;
template <class T>
double line_cluster_key(const T& o, TextDir dir) noexcept {
  return line_cluster_key(o.x0, o.top, o.x1, o.bottom, dir);
}

// Under the default directions (horizontal_ltr, line_dir Ttb, char_dir Ltr)
// the text in visual order with presentation forms normalised; otherwise unchanged.
std::string maybe_reorder_bidi_default(std::string text, const TextSettings& settings);

}  // namespace vantrel::table
