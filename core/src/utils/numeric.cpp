#include "utils/numeric.h"

#include <charconv>
#include <iterator>


namespace vantrel::utils {

namespace {

// Writes the text of a non-finite value and says whether it did.
bool append_non_finite(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NaN";
    return true;
  }
  if (std::isinf(v)) {
    out += v < 0 ? "-inf" : "inf";
    return true;
  }
  return false;
}

}  // namespace

void append_fixed3(std::string& out, double v) {
  if (append_non_finite(out, v)) return;
  // Correctly rounded from the exact binary value, as printf's %.3f; about
  // three times as fast as the fmt library's precision path, which the XML converter
  // (five numbers per character) notices. The fixed form of DBL_MAX has
  // 309 digits before the point.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  out.append(buf, r.ptr);
}

std::string format_fixed3(double v) {
  std::string out;
  append_fixed3(out, v);
  return out;
}

void append_shortest(std::string& out, double v) {
  if (append_non_finite(out, v)) return;
  // The fixed form of DBL_MAX has 309 digits.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

std::string format_shortest(double v) {
  std::string out;
  append_shortest(out, v);
  return out;
}

std::string format_shortest_debug(double v) {
  std::string out;
  if (append_non_finite(out, v)) return out;
  const double a = std::fabs(v);
  char buf[400];
  if (a >= 1e16 || (a != 0 && a < 1e-4)) {
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
    const std::size_t e = s.find('e');
    out.append(s.substr(0, e));
    out.push_back('e');
    std::string_view exp = s.substr(e + 1);
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
      if (exp[0] == '-') out.push_back('-');
      exp.remove_prefix(1);
    }
    while (exp.size() > 1 && exp[0] == '0') exp.remove_prefix(1);
    out.append(exp);
    return out;
  }
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, r.ptr);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

}  // namespace vantrel::utils
