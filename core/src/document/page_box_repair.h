// Page-box repair on raw bytes: every /MediaBox and /CropBox array written out
// in the file gets its corners in order (x0 <= x1, y0 <= y1) by swapping the
// number texts in place. Nothing is parsed and the length never changes, so
// every byte offset of the file stays valid.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vantrel::document::page_box_repair {

// A repaired copy of `input` (identical when nothing needed repair). Never fails.
std::string repair_bytes(std::string_view input);

// One pass over `data` for the arrays after `key` ("/MediaBox", "/CropBox").
void fix_box(std::string& data, std::string_view key);

// The content of an array split into tokens (maximal runs of non-white bytes)
// and the white-space runs before each, plus the trailing white space; the
// pieces put together give the content back.
std::tuple<std::vector<std::string>, std::vector<std::string>, std::string> parse_tokens(std::string_view content);

// The content with its corners in order, or nothing unless it is exactly four
// numbers. Token texts move unchanged, so the length is kept.
std::optional<std::string> reorder_box_content(std::string_view content);

}  // namespace vantrel::document::page_box_repair
