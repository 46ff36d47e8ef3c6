// Pieces of XObject and inline-image handling that need no interpreter:
// the form's bounding box, the stream of an inline image with its keys
// expanded, image names, and the form trace on standard error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "interp/device.h"
#include "model/objects.h"
#include "model/resolver.h"
#include "parser/ps_token.h"

namespace vantrel::interp {

// The box and matrix of every image figure.
inline constexpr Rect kUnitSquare{0.0, 0.0, 1.0, 1.0};
inline constexpr Matrix kIdentityMatrix{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

// An array whose first four elements are numbers, in the array's order (not
// sorted); none for anything else. The array and its elements are read
// through `resolver` (model/resolver.h): without one a reference reads as
// absent.
std::optional<Rect> parse_bbox(const model::PDFObject* bbox, const model::ValueResolver* resolver = nullptr);

// The stream of an inline image: its dictionary's keys expanded (BPC, CS,
// IM, DP, F, H, W; exact case), values converted one level deep, and the
// data as they are (not decoded, not decrypted).
model::PDFStream inline_image_stream(const parser::PSToken::Dict& dict, std::string data);
// "inline" followed by the number.
std::string inline_image_name(std::size_t id);

// True when VANTREL_DEBUG_XOBJ is exactly "1"; read afresh on every call.
bool debug_xobj_enabled();
// Writes `line` and a line feed to standard error when tracing is on.
void trace_xobj(std::string_view line);

}  // namespace vantrel::interp
