// PNG and TIFF predictors of stream parameters (DecodeParms /Predictor).
//
// One PNG implementation serves the two readings of the filter chain
// (codec/filter_chain.h) through `PredictorMode`:
// - the complete chain (Strict): a row type above 4 is an error and more
//   output than allowed is an error;
// - the recovering reading (Lenient): a row type above 4 is copied as it
//   stands and the output stops quietly at the cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "error/input_limits.h"

namespace vantrel::codec {

enum class PredictorMode : std::uint8_t {
  // Row type above 4: PdfError::decode("invalid PNG predictor").
  // Output above `max_output`: PdfError::decode("decoded data exceeds
  // expected size (n > max_output)"), before any row is decoded (a bad row
  // type anywhere is still reported first).
  Strict,
  // Row type above 4: the row is copied unchanged (as type 0).
  // Output stops after the last whole row that fits in `max_output`.
  Lenient,
};

// Undoes the PNG filter types 0..4 row by row. The data are read as pieces of
// row length + 1 bytes (a type byte, then the row), where the row length is
// ceil(colors * bits_per_component * columns / 8); an incomplete last piece is
// dropped, and a row length that does not fit in 64 bits gives an empty result.
// Parameters are unsigned sizes: callers pass a file's negative integers as
// they wrap (a very large value). Never throws in Lenient mode.
std::string apply_png_predictor(std::string_view data, std::uint64_t columns, std::uint64_t colors,
                                std::uint64_t bits_per_component, PredictorMode mode,
                                std::size_t max_output = limits::kMaxDecodedStream);

// Bytes of predicted data apply_png_predictor reads to give its first
// `output` bytes: the whole pieces that cover them (0 when every result is
// empty), UINT64_MAX when that does not fit in 64 bits. A stream read only
// in part is decoded no further.
std::uint64_t png_predictor_input_for(std::uint64_t output, std::uint64_t columns, std::uint64_t colors,
                                      std::uint64_t bits_per_component);

// The Paeth choice of PNG (ISO/IEC 15948): left, above or upper left,
// whichever is nearest to left + above - upper left; ties prefer left, then above.
std::uint8_t paeth_predictor(std::uint8_t left, std::uint8_t above, std::uint8_t upper_left);

// Undoes TIFF predictor 2 for 8-bit samples: rows of colors * columns bytes
// (the last may be shorter); byte j >= colors of a row adds the decoded byte
// j - colors, modulo 256. A row length of 0 leaves the data unchanged; one
// longer than the data (or beyond 64 bits) makes the data one short row. The
// output has the input's length.
std::string apply_tiff_predictor(std::uint64_t colors, std::uint64_t columns, std::string_view data);

}  // namespace vantrel::codec
