#include "document/saslprep/saslprep.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <algorithm>
#include <vector>

#include "document/saslprep/saslprep_tables.h"
#include "error/error.h"

namespace vantrel::document::saslprep {

bool tables::contains(std::span<const CodeRange> table, char32_t cp) noexcept {
  auto it = std::upper_bound(table.begin(), table.end(), static_cast<std::uint32_t>(cp),
                             [](std::uint32_t v, const CodeRange& r) { return v < r.lo; });
  return it != table.begin() && cp <= std::prev(it)->hi;
}

namespace {

// Decodes UTF-8; an ill-formed sequence yields U+FFFD for its first byte.
std::vector<char32_t> decode_utf8(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = b0 < 0x80 ? 1 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : b0 >= 0xE0 && b0 < 0xF0 ? 3
                                    : b0 >= 0xF0 && b0 < 0xF5 ? 4 : 0;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    bool ok = len != 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    if (ok && len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok && len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ok = false;
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(cp);
      i += len;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string nfkc(const std::string& s) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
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
    append_utf8(mapped, tables::contains(tables::c12, c) ? U' ' : c);
  }
  if (mapped.empty()) return {};
  std::string normalized = nfkc(mapped);
  if (normalized.empty()) return {};

  const std::vector<char32_t> chars = decode_utf8(normalized);
  const bool rtl = in_table_d1(chars.front());
  if (rtl && !in_table_d1(chars.back())) throw PdfError::saslprep("failed bidirectional check");
  for (char32_t c : chars) {
    const bool bad = is_prohibited(c) || (rtl ? tables::contains(tables::d2, c) : in_table_d1(c)) ||
                     (prohibit_unassigned_code_points && tables::contains(tables::a1, c));
    if (bad) throw PdfError::saslprep("failed prohibited character check");
  }
  return normalized;
}

}  // namespace vantrel::document::saslprep
