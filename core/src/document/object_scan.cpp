#include "document/object_scan.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "utils/char_class.h"

namespace vantrel::document {

namespace {

// The white space between the numbers is the table's ASCII white space
// (tab, line feed, vertical tab, form feed, carriage return and space),
// not PDF's, which counts NUL and leaves out the vertical tab.
bool is_space(char c) { return utils::chars::is(c, utils::chars::kAsciiSpace); }

bool is_digit(char c) { return utils::chars::is(c, utils::chars::kDigit); }

// A byte that would continue "obj" into a longer word: ASCII letters,
// digits and the underscore.
bool is_word(char c) {
  return is_digit(c) || c == '_' || static_cast<unsigned>((c | 0x20) - 'a') < 26;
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

// Where a header ending just before `end` starts: a digit run, white space,
// a digit run and white space, each at least one byte and the first run
// taken whole. npos when the bytes before `end` are not that.
std::size_t header_start(std::string_view s, std::size_t end) {
  std::size_t i = end;
  for (int part = 0; part < 4; ++part) {
    const bool digits = part % 2 == 1;
    const std::size_t from = i;
    while (i > 0 && (digits ? is_digit(s[i - 1]) : is_space(s[i - 1]))) --i;
    if (i == from) return std::string_view::npos;
  }
  return i;
}

// Where the first "obj" at or after pos - 2 ends (its "j"), or `end`;
// pos is at least 2. The bytes are looked at in place a few at a time
// between searches for the next "j": where the byte is frequent, a call per
// find would cost more than the look.
std::size_t next_obj(const char* base, std::size_t pos, std::size_t end) {
  auto is_obj = [base](std::size_t j) { return base[j] == 'j' && base[j - 1] == 'b' && base[j - 2] == 'o'; };
  while (pos < end) {
    for (const std::size_t near = std::min(end, pos + 16); pos < near; ++pos)
      if (is_obj(pos)) return pos;
    if (pos >= end) break;
    const void* p = std::memchr(base + pos, 'j', end - pos);
    if (p == nullptr) break;
    pos = static_cast<std::size_t>(static_cast<const char*>(p) - base);
    if (is_obj(pos)) return pos;
    ++pos;
  }
  return end;
}

}  // namespace

void for_each_object_header(std::string_view data, std::uint32_t max_genno,
                            const std::function<void(std::size_t, std::uint32_t, std::uint32_t)>& fn) {
  // Every header ends in "obj", so the search looks for its "j" (a rare
  // byte in text) and reads the numbers backwards from there. What it reads
  // back is only digits and white space, which cannot hold the "j" of an
  // earlier "obj": each byte is read back at most once, and headers come in
  // file order and never overlap.
  const char* const base = data.data();
  const std::size_t size = data.size();
  for (std::size_t j = next_obj(base, 2, size); j < size; j = next_obj(base, j + 1, size)) {
    if (j + 1 < size && is_word(base[j + 1])) continue;
    const std::size_t start = header_start(data, j - 2);
    if (start == std::string_view::npos) continue;
    std::size_t i = start;
    const auto objid = digits_value(data, i, 0xFFFFFFFFu);
    while (is_space(data[i])) ++i;
    const auto gen = digits_value(data, i, max_genno);
    if (!objid || !gen) continue;
    fn(start, static_cast<std::uint32_t>(*objid), static_cast<std::uint32_t>(*gen));
  }
}

}  // namespace vantrel::document
