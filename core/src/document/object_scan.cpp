#include "document/object_scan.h"

#include <re2/re2.h>

#include <optional>
#include <string>

#include "utils/char_class.h"

namespace vantrel::document {

namespace {

// The white space between the numbers is the table's ASCII white space
// (tab, line feed, vertical tab, form feed, carriage return and space),
// spelt out byte by byte so that the scan does not depend on an engine's
// idea of \s.
bool is_space(char c) { return utils::chars::is(c, utils::chars::kAsciiSpace); }

bool is_digit(char c) { return utils::chars::is(c, utils::chars::kDigit); }

const RE2& object_header_re() {
  static const RE2* re = [] {
    std::string space = "[";
    for (unsigned b = 0; b < 256; ++b) {
      if (!is_space(static_cast<char>(b))) continue;
      constexpr char kHexDigits[] = "0123456789ABCDEF";
      space += {'\\', 'x', kHexDigits[b >> 4], kHexDigits[b & 15]};
    }
    space += "]+";
    RE2::Options o;
    o.set_encoding(RE2::Options::EncodingLatin1);
    o.set_log_errors(false);
    return new RE2("[0-9]+" + space + "[0-9]+" + space + "obj\\b", o);
  }();
  return *re;
}

// The digit run at s[pos..] as a value no larger than `max`; pos moves past it.
std::optional<std::uint64_t> digits_value(std::string_view s, std::size_t& pos, std::uint64_t max) {
  std::uint64_t v = 0;
  bool fits = true;
  for (; pos < s.size() && is_digit(s[pos]); ++pos) {
    const auto d = static_cast<std::uint64_t>(s[pos] - '0');
    if (!fits || v > (max - d) / 10) {
      fits = false;
      continue;
    }
    v = v * 10 + d;
  }
  if (!fits) return std::nullopt;
  return v;
}

}  // namespace

void for_each_object_header(std::string_view data, std::uint32_t max_genno,
                            const std::function<void(std::size_t, std::uint32_t, std::uint32_t)>& fn) {
  const RE2& re = object_header_re();
  const re2::StringPiece text(data.data(), data.size());
  re2::StringPiece m;
  std::size_t pos = 0;
  while (pos < data.size() && re.Match(text, pos, data.size(), RE2::UNANCHORED, &m, 1)) {
    const auto start = static_cast<std::size_t>(m.data() - data.data());
    pos = start + m.size();
    // A leftmost match starts with the whole digit run of the number, and
    // each run is followed by white space, so the groups are read directly.
    const std::string_view hit(m.data(), m.size());
    std::size_t i = 0;
    const auto objid = digits_value(hit, i, 0xFFFFFFFFu);
    while (i < hit.size() && is_space(hit[i])) ++i;
    const auto gen = digits_value(hit, i, max_genno);
    if (!objid || !gen) continue;
    fn(start, static_cast<std::uint32_t>(*objid), static_cast<std::uint32_t>(*gen));
  }
}

}  // namespace vantrel::document
