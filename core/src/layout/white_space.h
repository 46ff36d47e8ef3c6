// The Unicode White_Space property, as layout analysis, the converters and
// table extraction test characters and texts with it.
#pragma once

#include <string_view>

namespace vantrel::layout {

bool is_white_space(char32_t c) noexcept;

// True when every character of `text` is white space; the empty text
// passes too (callers that treat it otherwise test emptiness first).
bool all_white_space(std::string_view text) noexcept;

// `text` without its leading and trailing white space.
std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace vantrel::layout
