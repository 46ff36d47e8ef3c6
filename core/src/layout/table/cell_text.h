// Plain text of a table cell from the characters assigned to it: words
// gathered into lines along the line direction, lines joined (or, for
// vertical lines, read as a character grid).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/table/table_objects.h"

namespace vantrel::arena {
class ArenaLookup;
}

namespace vantrel::table {

enum class WordBidiClass : std::uint8_t { Rtl, Ltr, Neutral };

std::string extract_text_from_char_ids(const std::vector<CharObj>& chars, std::span<const CharId> ids,
                                       const TextSettings& settings, const arena::ArenaLookup& arena);

std::string extract_text_refs(std::span<const CharRef> chars, const TextSettings& settings,
                              const arena::ArenaLookup& arena);

// Whether the text holds a code point of a right-to-left script.
bool contains_rtl_script(std::string_view text);

WordBidiClass word_bidi_class(std::string_view text);

// Words of one visual left-to-right line in reading order: runs of one bidi
// class, right-to-left runs reversed inside, then the runs reversed.
std::vector<WordObj> reorder_visual_words_for_rtl_line(std::vector<WordObj> words);

std::string textmap_to_string(std::vector<std::string> lines, TextDir line_dir, TextDir char_dir);

}  // namespace vantrel::table
