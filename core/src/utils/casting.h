// Lenient casts from PDF values to numbers, tuples, colours, rectangles and
// matrices: an unsuitable value gives an absent result, never an error.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/objects.h"

namespace vantrel::utils::casting {

using model::PDFObject;

// Int (converted), Real, or a String holding a complete decimal literal.
std::optional<double> safe_float(const PDFObject& o);
// Int only; nothing is converted or truncated.
std::optional<std::int64_t> safe_int(const PDFObject& o);

std::optional<std::array<double, 3>> safe_float_triple(const PDFObject& a, const PDFObject& b,
                                                       const PDFObject& c);
std::optional<std::array<double, 4>> safe_float_quadruple(const PDFObject& a, const PDFObject& b,
                                                          const PDFObject& c, const PDFObject& d);
inline std::optional<std::array<double, 3>> safe_rgb(const PDFObject& r, const PDFObject& g,
                                                     const PDFObject& b) {
  return safe_float_triple(r, g, b);
}
inline std::optional<std::array<double, 4>> safe_cmyk(const PDFObject& c, const PDFObject& m,
                                                      const PDFObject& y, const PDFObject& k) {
  return safe_float_quadruple(c, m, y, k);
}
// Corners kept in the given order.
inline std::optional<std::array<double, 4>> safe_rect(const PDFObject& x0, const PDFObject& y0,
                                                      const PDFObject& x1, const PDFObject& y1) {
  return safe_float_quadruple(x0, y0, x1, y1);
}
// The first four elements of an array of at least four.
std::optional<std::array<double, 4>> safe_rect_list(const PDFObject& o);
std::optional<std::array<double, 6>> safe_matrix(const PDFObject& a, const PDFObject& b,
                                                 const PDFObject& c, const PDFObject& d,
                                                 const PDFObject& e, const PDFObject& f);

// The text-number rule of safe_float on raw bytes: optional sign, digits with
// an optional point (digits may be missing on one side), optional exponent,
// or inf/infinity/nan in any case; no white space. Infinite values (also by
// overflow) give absent, nan a NaN, underflow a zero of the literal's sign.
std::optional<double> parse_float_text(std::string_view s);

}  // namespace vantrel::utils::casting
