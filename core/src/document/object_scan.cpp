#include "document/object_scan.h"

#include <re2/re2.h>

#include <optional>

namespace vantrel::document {

namespace {

// The white space is written out, so that the scan does not depend on an
// engine's idea of \s: tab, line feed, vertical tab, form feed, carriage
// return and space.
constexpr char kSpaceClass[] = "\t\n\x0B\x0C\r ";

const RE2& object_header_re() {
  static const RE2* re = [] {
    RE2::Options o;
    o.set_encoding(RE2::Options::EncodingLatin1);
    o.set_log_errors(false);
    return new RE2(R"re([0-9]+[\t\n\x0B\x0C\r ]+[0-9]+[\t\n\x0B\x0C\r ]+obj\b)re", o);
  }();
  return *re;
}

bool is_space(char c) {
  for (const char* p = kSpaceClass; *p; ++p)
    if (*p == c) return true;
  return false;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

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
