// A simple font's code map from its /Encoding value: a base encoding name, or
// a dictionary with BaseEncoding and Differences.
#pragma once

#include <optional>
#include <vector>

#include "font/encoding_db.h"
#include "model/objects.h"

namespace vantrel::font {

// The entries of a Differences array in order: integers 0..255 become codes,
// names become glyph names, everything else is skipped. Nothing when `diffs`
// is null or not an array.
std::vector<DiffEntry> parse_differences(const model::PDFObject* diffs);

// A name gives that encoding; a dictionary its BaseEncoding (when a name,
// else StandardEncoding) with its Differences; any other kind gives nothing.
std::optional<EncodingMap> build_font_encoding(const model::PDFObject& encoding);

}  // namespace vantrel::font
