/*
 * Reads PDF values as doubles or as fixed-size groups of doubles, giving nullopt instead of
 * failing. safe_float takes integers, reals and strings, reading strings through parse_float_text.
 * That function checks the decimal grammar by hand, hands the text to std::from_chars, and settles
 * out-of-range results itself. The tuple, colour, rectangle and matrix readers all go through
 * cast_all, which gives up at the first element that is not a number.
 */
#include "utils/casting.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "utils/char_class.h"

namespace vantrel::utils::casting {

namespace {

using chars::equals_ignoring_case;

bool is_digit(char c) { return chars::is(c, chars::kDigit); }

}  // namespace

std::optional<double> parse_float_text(std::string_view s) {
  bool negative = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const std::string_view body = s.substr(i);
  // Infinity in any spelling is refused, while NaN is accepted and keeps the literal's sign.
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) return std::nullopt;
  if (equals_ignoring_case(body, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), negative ? -1.0 : 1.0);

  // Check the grammar ourselves: std::from_chars takes no "+" and knows
  // forms ("nan(...)", hexadecimal in some modes) that are refused here.
  std::size_t int_digits = 0, frac_digits = 0;
  std::size_t p = i;
  while (p < s.size() && is_digit(s[p])) ++p, ++int_digits;
  if (p < s.size() && s[p] == '.') {
    ++p;
    while (p < s.size() && is_digit(s[p])) ++p, ++frac_digits;
  }
  // A lone point, a bare sign or an empty string has no digits and is refused; ".5" and "5." both
  // pass.
  if (int_digits + frac_digits == 0) return std::nullopt;
  const std::size_t mantissa_end = p;
  long long exp10 = 0;
  if (p < s.size() && (s[p] == 'e' || s[p] == 'E')) {
    ++p;
    bool eneg = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) eneg = s[p++] == '-';
    std::size_t edigits = 0;
    while (p < s.size() && is_digit(s[p])) {
      // Saturate: only the sign and rough size matter once it is this large.
      if (exp10 < 1'000'000'000) exp10 = exp10 * 10 + (s[p] - '0');
      ++p, ++edigits;
    }
    // An exponent marker needs digits, so "1e" and "1e+" are refused.
    if (edigits == 0) return std::nullopt;
    if (eneg) exp10 = -exp10;
  }
  // Anything left over, such as white space or a second point, refuses the whole text.
  if (p != s.size()) return std::nullopt;

  double value = 0.0;
  // The sign was consumed above, so parsing starts after it and the sign is applied to the result.
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc() && ptr == last) {
    // A text that converts to infinity counts as overflow.
    if (std::isinf(value)) return std::nullopt;
    return negative ? -value : value;
  }
  if (ec != std::errc::result_out_of_range) return std::nullopt;

  // Out of range: decide between overflow (absent) and underflow (zero of
  // the literal's sign) from the decimal magnitude of the first non-zero digit.
  long long magnitude = 0;
  bool found = false;
  std::size_t q = i;
  long long lead_int = 0;
  // lead_int counts the integer digits after the first non-zero one. For "12345e-400" it is 4, so
  // the magnitude is 4 + (-400) = -396, an underflow that gives zero.
  for (; q < s.size() && is_digit(s[q]); ++q) {
    if (found) {
      ++lead_int;
    } else if (s[q] != '0') {
      found = true;
      lead_int = 0;
    }
  }
  if (found) {
    magnitude = lead_int + exp10;
  } else if (q < mantissa_end && s[q] == '.') {
    long long pos = 0;
    for (++q; q < mantissa_end; ++q) {
      ++pos;
      if (s[q] != '0') {
        found = true;
        break;
      }
    }
    magnitude = -pos + exp10;
  }
  if (!found) return negative ? -0.0 : 0.0;  // all zeros cannot be out of range; be safe
  // A first significant digit at 10^0 or above means the value was too large; below that it was
  // too small.
  if (magnitude >= 0) return std::nullopt;
  return negative ? -0.0 : 0.0;
}

std::optional<double> safe_float(const PDFObject& o) {
  switch (o.kind()) {
    // Converting int64 to double rounds magnitudes above 2^53.
    case model::ObjKind::Int: return static_cast<double>(std::get<std::int64_t>(o.value()));
    case model::ObjKind::Real: return std::get<double>(o.value());
    // Only a String is read as text; every other kind gives absent.
    case model::ObjKind::String: return parse_float_text(*o.if_string());
    default: return std::nullopt;
  }
}

std::optional<std::int64_t> safe_int(const PDFObject& o) {
  // A Real gives nullopt, even a whole one such as 3.0.
  if (o.kind() == model::ObjKind::Int) return std::get<std::int64_t>(o.value());
  return std::nullopt;
}

namespace {
template <std::size_t N>
std::optional<std::array<double, N>> cast_all(const PDFObject* const (&objs)[N]) {
  // One element that fails makes the whole tuple absent, and the partly filled array is discarded.
  std::array<double, N> out{};
  for (std::size_t k = 0; k < N; ++k) {
    auto v = safe_float(*objs[k]);
    if (!v) return std::nullopt;
    out[k] = *v;
  }
  return out;
}
}  // namespace

std::optional<std::array<double, 3>> safe_float_triple(const PDFObject& a, const PDFObject& b,
                                                       const PDFObject& c) {
  const PDFObject* const objs[3] = {&a, &b, &c};
  return cast_all(objs);
}

std::optional<std::array<double, 4>> safe_float_quadruple(const PDFObject& a, const PDFObject& b,
                                                          const PDFObject& c, const PDFObject& d) {
  const PDFObject* const objs[4] = {&a, &b, &c, &d};
  return cast_all(objs);
}

std::optional<std::array<double, 4>> safe_rect_list(const PDFObject& o) {
  const model::Array* arr = o.if_array();
  // Elements past the fourth are ignored; a non-array, or an array of fewer than four, gives
  // absent.
  if (!arr || arr->size() < 4) return std::nullopt;
  return safe_rect((*arr)[0], (*arr)[1], (*arr)[2], (*arr)[3]);
}

std::optional<std::array<double, 6>> safe_matrix(const PDFObject& a, const PDFObject& b,
                                                 const PDFObject& c, const PDFObject& d,
                                                 const PDFObject& e, const PDFObject& f) {
  const PDFObject* const objs[6] = {&a, &b, &c, &d, &e, &f};
  return cast_all(objs);
}

}  // namespace vantrel::utils::casting
