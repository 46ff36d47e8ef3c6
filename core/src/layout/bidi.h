// Output order of right-to-left text. Characters reach the layout in
// content-stream order, which for Hebrew and Arabic is usually logical
// order; text is put into display order line by line with the Unicode
// Bidirectional Algorithm before it is handed out, and Arabic stored as
// presentation forms is composed back into ordinary letters.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::layout {

// Every line (line feeds separate lines and stay in place) in display
// order: rules L1 and L2 only, so nothing is mirrored and no control
// character is dropped. Text without a character at or above U+0590 comes
// back unchanged without calling the bidi library.
std::string reorder_text_per_line(std::string_view text);

// NFKC of the whole text when it holds an Arabic presentation form
// (U+FB50-U+FDFF, U+FE70-U+FEFF), otherwise an unchanged copy.
std::string normalize_presentation_forms_for_output(std::string_view text);

// normalize_presentation_forms_for_output(reorder_text_per_line(text)).
std::string reorder_text_for_output(std::string_view text);

}  // namespace vantrel::layout
