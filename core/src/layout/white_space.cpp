/*
 * Tests and trims Unicode White_Space in UTF-8 text. is_white_space judges one code point,
 * answering ASCII itself and asking ICU above it. The two text functions step through the bytes
 * with ICU's UTF-8 macros, and an ill-formed sequence decodes to a negative value that counts as
 * non-space.
 */
#include "layout/white_space.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace vantrel::layout {

bool is_white_space(char32_t c) noexcept {
  // The ASCII case is space plus the controls 0x09 through 0x0D, answered without calling ICU.
  if (c < 0x80) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

namespace {

// The code point at byte i (advancing i); an ill-formed sequence gives a
// negative value, which is no white space.
UChar32 next_cp(std::string_view s, std::int32_t& i) noexcept {
  UChar32 c;
  U8_NEXT(reinterpret_cast<const std::uint8_t*>(s.data()), i, static_cast<std::int32_t>(s.size()), c);
  return c;
}

bool ws(UChar32 c) noexcept { return c >= 0 && is_white_space(static_cast<char32_t>(c)); }

}  // namespace

bool all_white_space(std::string_view text) noexcept {
  // ICU's macros index with int32_t, so a longer text is reported as not all white space rather
  // than scanned.
  if (text.size() > INT32_MAX) return false;
  std::int32_t i = 0;
  const auto n = static_cast<std::int32_t>(text.size());
  while (i < n) {
    if (!ws(next_cp(text, i))) return false;
  }
  return true;
}

std::string_view trim_white_space(std::string_view text) noexcept {
  // A text too long for int32_t indexing comes back untrimmed.
  if (text.size() > INT32_MAX) return text;
  const auto n = static_cast<std::int32_t>(text.size());
  std::int32_t start = 0;
  while (start < n) {
    std::int32_t i = start;
    // This decodes from a copy of start, so start moves only past code points that proved to be
    // white space.
    if (!ws(next_cp(text, i))) break;
    start = i;
  }
  std::int32_t end = n;
  while (end > start) {
    std::int32_t i = end;
    UChar32 c;
    // start is the lower bound for U8_PREV, so the backward scan never reads into the run already
    // skipped at the front.
    U8_PREV(reinterpret_cast<const std::uint8_t*>(text.data()), start, i, c);
    if (!ws(c)) break;
    end = i;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

}  // namespace vantrel::layout
