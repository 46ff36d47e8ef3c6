/*
 * Prepares a string under the SASLprep profile. saslprep decodes the UTF-8 input, drops table B.1
 * characters and turns non-ASCII spaces into U+0020, then normalises to NFKC with ICU. It decodes
 * the result again so the bidirectional and prohibited-output checks see normalised code points.
 * Every table lookup goes through tables::contains. Input that maps or normalises to nothing
 * returns an empty string, and a failed check throws PdfError.
 */
#include "document/saslprep/saslprep.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <algorithm>
#include <vector>

#include "document/saslprep/saslprep_tables.h"
#include "error/error.h"
#include "utils/text.h"

namespace vantrel::document::saslprep {

bool tables::contains(std::span<const CodeRange> table, char32_t cp) noexcept {
  // upper_bound finds the first range whose lo exceeds cp, so only the range before it can hold
  // cp. For ranges {0x10,0x20},{0x30,0x40} and cp 0x35, prev is {0x30,0x40} and 0x35 <= 0x40 gives
  // true; cp 0x25 lands after {0x10,0x20} and gives false.
  auto it = std::upper_bound(table.begin(), table.end(), static_cast<std::uint32_t>(cp),
                             [](std::uint32_t v, const CodeRange& r) { return v < r.lo; });
  return it != table.begin() && cp <= std::prev(it)->hi;
}

namespace {

// Decodes UTF-8; an ill-formed sequence yields U+FFFD for its first byte.
std::vector<char32_t> decode_utf8(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) out.push_back(utils::next_code_point(s, i));
  return out;
}

std::string nfkc(const std::string& s) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
  // The normaliser instance belongs to ICU and is never deleted here.
  if (U_FAILURE(status) || n == nullptr) throw PdfError::saslprep("NFKC normalisation unavailable");
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
  n->normalizeUTF8(0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink, nullptr, status);
  if (U_FAILURE(status)) throw PdfError::saslprep("NFKC normalisation failed");
  return out;
}

bool is_prohibited(char32_t c) noexcept {
  using namespace tables;
  return contains(c12, c) || contains(c21, c) || contains(c22, c) || contains(c3, c) || contains(c4, c) ||
         contains(c6, c) || contains(c7, c) || contains(c8, c) || contains(c9, c);
}

}  // namespace

bool in_table_d1(char32_t cp) noexcept { return tables::contains(tables::d1, cp); }

std::string saslprep(std::string_view data, bool prohibit_unassigned_code_points) {
  if (data.empty()) return {};
  std::string mapped;
  mapped.reserve(data.size());
  for (char32_t c : decode_utf8(data)) {
    if (tables::contains(tables::b1, c)) continue;
    utils::append_utf8(mapped, tables::contains(tables::c12, c) ? U' ' : c);
  }
  if (mapped.empty()) return {};
  std::string normalized = nfkc(mapped);
  if (normalized.empty()) return {};

  const std::vector<char32_t> chars = decode_utf8(normalized);
  // chars cannot be empty here because normalized was not empty; a string that starts with a D.1
  // character must also end with one.
  const bool rtl = in_table_d1(chars.front());
  if (rtl && !in_table_d1(chars.back())) throw PdfError::saslprep("failed bidirectional check");
  for (char32_t c : chars) {
    // In a right-to-left string no D.2 (L) character may appear; in any other string no D.1
    // character may appear at all.
    const bool bad = is_prohibited(c) || (rtl ? tables::contains(tables::d2, c) : in_table_d1(c)) ||
                     (prohibit_unassigned_code_points && tables::contains(tables::a1, c));
    if (bad) throw PdfError::saslprep("failed prohibited character check");
  }
  return normalized;
}

}  // namespace vantrel::document::saslprep
