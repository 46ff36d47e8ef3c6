// The image writer's decoding chain: reads an image stream's filter list,
// decodes the filters it knows in order (names in any letter case, with their
// abbreviations), undoes PNG and TIFF predictors, and stops in front of the
// filters whose data are written out as they stand (DCT, JPX, JBIG2).
// CCITT fax data are decoded when they are Group 4 (K < 0) and otherwise
// left as they are.
// Separate from the document's own stream decoding, which inflates
// FlateDecode alone and recovers damaged data instead of failing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects.h"

namespace vantrel::codec {

// One filter of a stream and the parameters paired with it.
struct FilterEntry {
  std::string name;
  std::optional<model::Dict> params;
};
using FilterList = std::vector<FilterEntry>;

// "Filter" and "DecodeParms" as stored (references are not followed), paired
// by position; a single parameter entry serves every filter. Filter elements
// that are not names are left out but still count for the pairing.
FilterList get_filters(const model::PDFStream& stream);

bool is_dct_decode(std::string_view name);
bool is_jpx_decode(std::string_view name);
bool is_jbig2_decode(std::string_view name);
bool is_ccitt_fax_decode(std::string_view name);
// Whether CCITTFaxDecode parameters select Group 4 coding (an integer K < 0).
bool decodes_ccitt_g4(const model::Dict& params);

// Decodes the stream's stored bytes (already decrypted) through `filters`.
// With a limit, a step whose output exceeds it fails with
// PdfError::decode("decoded data exceeds expected size (n > limit)"); the
// limit is lowered to limits::kMaxDecodedStream when above it. Without one,
// every step's output is cut at limits::kMaxDecodedStream. Damaged Flate
// data, a PNG row type above 4 and CCITT Columns below 1 or above
// limits::kMaxCcittWidth fail too (PdfError::decode). Group 4 output is cut
// at the limit (or the cap) and at "Rows" instead of failing.
std::string decode_stream_data_limited(const model::PDFStream& stream, const FilterList& filters,
                                       std::optional<std::size_t> limit);
// The same over bytes given apart from their stream (already decrypted).
std::string decode_data_limited(std::string data, const FilterList& filters, std::optional<std::size_t> limit);

// Whether a "Predictor" parameter selects a predictor step (2, or 10 and up).
bool selects_predictor(const model::Dict& params);

}  // namespace vantrel::codec
