#include "document/page_box_repair.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>

#include "utils/char_class.h"

namespace vantrel::document::page_box_repair {

namespace {

namespace chars = utils::chars;
using chars::equals_ignoring_case;

// Only the five bytes that are white space to PDF and ASCII alike (tab, LF,
// FF, CR, space); NUL and vertical tab belong to tokens here.
bool is_white(char c) { return chars::is(c, chars::kWhite) && chars::is(c, chars::kAsciiSpace); }

bool is_digit(char c) { return chars::is(c, chars::kDigit); }

// For a well-formed decimal text without sign that is out of the range of
// doubles: whether it is too large (rather than too small). The decimal
// exponent of its first significant digit tells, since it is far from zero
// either way; the digits alone can push it up ("1000...e-5") or down.
bool overflows(std::string_view body) {
  const std::size_t e = body.find_first_of("eE");
  const std::string_view mantissa = body.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::size_t k = e + 1;
    const bool negative = k < body.size() && body[k] == '-';
    if (k < body.size() && (body[k] == '+' || body[k] == '-')) ++k;
    for (; k < body.size(); ++k) exponent = std::min(exponent * 10 + (body[k] - '0'), 1'000'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const std::size_t point = mantissa.find('.');
  const std::size_t int_len = point == std::string_view::npos ? mantissa.size() : point;
  const std::size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return false;  // zero
  const long long magnitude = first < int_len ? static_cast<long long>(int_len - first - 1)
                                              : -static_cast<long long>(first - int_len);
  return magnitude + exponent > 0;
}

// Decimal floating-point text: [sign] digits with at most one point and at
// least one digit, [e|E [sign] digits]; or inf, infinity, nan in any case.
// Out-of-range values read as infinities or zeros, as a literal does.
std::optional<double> read_number(std::string_view t) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::string_view body = t.substr(i);
  double value;
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    value = std::numeric_limits<double>::infinity();
  } else if (equals_ignoring_case(body, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
  } else {
    std::size_t digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
      ++i;
      while (i < t.size() && is_digit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      const std::size_t exp_at = i;
      while (i < t.size() && is_digit(t[i])) ++i;
      if (i == exp_at) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (ec == std::errc::result_out_of_range) {
      // from_chars leaves the value alone there; the literal's meaning is
      // an infinity or a zero.
      value = overflows(body) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc() || end != body.data() + body.size()) {
      return std::nullopt;
    }
  }
  return negative ? -value : value;
}

}  // namespace

namespace {

// The split of parse_tokens as views into the content, stopping at the
// fifth token (more than four make no box).
struct Split {
  std::string_view tokens[5];
  std::string_view separators[5];
  std::string_view trailing;
  std::size_t count = 0;
};

Split split(std::string_view content) {
  Split out;
  std::size_t i = 0;
  std::size_t sep_start = 0;
  while (i < content.size() && out.count < 5) {
    if (is_white(content[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < content.size() && !is_white(content[i])) ++i;
    out.separators[out.count] = content.substr(sep_start, start - sep_start);
    out.tokens[out.count++] = content.substr(start, i - start);
    sep_start = i;
  }
  out.trailing = content.substr(sep_start);
  return out;
}

}  // namespace

std::tuple<std::vector<std::string>, std::vector<std::string>, std::string> parse_tokens(std::string_view content) {
  std::vector<std::string> tokens;
  std::vector<std::string> separators;
  std::string separator;
  std::size_t i = 0;
  while (i < content.size()) {
    if (is_white(content[i])) {
      separator += content[i++];
      continue;
    }
    const std::size_t start = i;
    while (i < content.size() && !is_white(content[i])) ++i;
    separators.push_back(std::move(separator));
    separator.clear();
    tokens.emplace_back(content.substr(start, i - start));
  }
  return {std::move(tokens), std::move(separators), std::move(separator)};
}

std::optional<std::string> reorder_box_content(std::string_view content) {
  Split parts = split(content);
  if (parts.count != 4) return std::nullopt;
  double v[4];
  for (std::size_t k = 0; k < 4; ++k) {
    // Only ASCII can form a number, so the UTF-8 requirement holds by itself.
    auto n = read_number(parts.tokens[k]);
    if (!n) return std::nullopt;
    v[k] = *n;
  }
  // A NaN compares false, so it swaps nothing.
  if (v[0] > v[2]) std::swap(parts.tokens[0], parts.tokens[2]);
  if (v[1] > v[3]) std::swap(parts.tokens[1], parts.tokens[3]);
  std::string out;
  out.reserve(content.size());
  for (std::size_t k = 0; k < 4; ++k) {
    out += parts.separators[k];
    out += parts.tokens[k];
  }
  out += parts.trailing;
  return out;
}

void fix_box(std::string& data, std::string_view key) {
  std::size_t p = 0;
  while (p + key.size() <= data.size()) {
    // The next place where the key's bytes occur, whatever precedes them.
    p = data.find(key, p);
    if (p == std::string::npos) return;
    std::size_t q = p + key.size();
    while (q < data.size() && is_white(data[q])) ++q;
    if (q >= data.size()) return;
    if (data[q] != '[') {
      p = q;
      continue;
    }
    const std::size_t close = data.find(']', q + 1);
    if (close == std::string::npos) return;
    const std::string_view content = std::string_view(data).substr(q + 1, close - q - 1);
    if (auto fixed = reorder_box_content(content); fixed && fixed->size() == content.size() && *fixed != content)
      data.replace(q + 1, fixed->size(), *fixed);
    p = close + 1;
  }
}

std::string repair_bytes(std::string_view input) {
  std::string out(input);
  fix_box(out, "/MediaBox");
  fix_box(out, "/CropBox");
  return out;
}

}  // namespace vantrel::document::page_box_repair
