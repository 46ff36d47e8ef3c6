#include "layout/bidi.h"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/ubidi.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "utils/thread_scratch.h"


namespace vantrel::layout {

namespace {

// True when some character is at or above U+0590, where the first
// right-to-left scripts begin; below it nothing can move.
bool may_hold_rtl(std::string_view s) noexcept {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0xD6) continue;
    if (b >= 0xD7 && b < 0xF8) return true;  // lead bytes of U+05C0 and above
    if (b == 0xD6 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x90) return true;
  }
  return false;
}

// One bidi paragraph object and one line object per thread, reused.
struct BidiScratch {
  UBiDi* para = nullptr;
  UBiDi* line = nullptr;
  std::vector<UChar> text;
  std::vector<UChar> out;
  // The line with each "(cid:N)" placeholder as one U+FFFC, and for every
  // U+FFFC of it, in order, the placeholder it stands for (empty: a U+FFFC
  // of the text itself).
  std::string stand_ins;
  std::vector<std::string_view> placeholders;
  std::vector<std::int32_t> slot;  // per UTF-16 unit: its index in placeholders, or -1
  BidiScratch() : para(ubidi_open()), line(ubidi_open()) {}
  ~BidiScratch() {
    if (line != nullptr) ubidi_close(line);
    if (para != nullptr) ubidi_close(para);
  }
  BidiScratch(const BidiScratch&) = delete;
  BidiScratch& operator=(const BidiScratch&) = delete;
};

BidiScratch& scratch() {
  static utils::ThreadScratch<BidiScratch> s;
  return s.get();
}

// The text came from valid UTF-8, so it holds no lone surrogate and each
// unit takes at most three bytes.
void append_utf16(std::string& out, const UChar* s, std::int32_t n) {
  if (n <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + 3 * static_cast<std::size_t>(n));
  UErrorCode err = U_ZERO_ERROR;
  std::int32_t written = 0;
  u_strToUTF8WithSub(out.data() + at, 3 * n, &written, s, n, 0xFFFD, nullptr, &err);
  out.resize(U_SUCCESS(err) ? at + static_cast<std::size_t>(written) : at);
}

constexpr UChar kStandIn = 0xFFFC;  // OBJECT REPLACEMENT CHARACTER, a neutral
constexpr std::string_view kStandInUtf8 = "\xEF\xBF\xBC";

// The "(cid:N)" placeholder of a glyph without text is one unit: it must
// not be split or turned around, so the analysis sees one neutral character
// in its place (it takes the direction of the text around it, as the glyph
// it stands for would). Returns the line to analyse: `line` itself when it
// holds no placeholder.
std::string_view stand_in_placeholders(std::string_view line, BidiScratch& bs) {
  bs.placeholders.clear();
  if (line.find("(cid:") == std::string_view::npos) return line;
  bs.stand_ins.clear();
  std::size_t pos = 0;
  while (pos < line.size()) {
    const std::size_t at = line.find("(cid:", pos);
    const std::size_t stop = at == std::string_view::npos ? line.size() : at;
    // The text's own U+FFFC keep their place among the stand-ins.
    for (std::size_t f = line.find(kStandInUtf8, pos); f < stop; f = line.find(kStandInUtf8, f + 3))
      bs.placeholders.emplace_back();
    bs.stand_ins.append(line.substr(pos, stop - pos));
    if (at == std::string_view::npos) break;
    std::size_t end = at + 5;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end > at + 5 && end < line.size() && line[end] == ')') {
      bs.placeholders.push_back(line.substr(at, end + 1 - at));
      bs.stand_ins.append(kStandInUtf8);
      pos = end + 1;
    } else {
      bs.stand_ins.append(line.substr(at, 5));
      pos = at + 5;
    }
  }
  bool any = false;
  for (std::string_view p : bs.placeholders) any = any || !p.empty();
  if (!any) {
    bs.placeholders.clear();
    return line;
  }
  return bs.stand_ins;
}

// Appends UTF-16 units of the analysed line, putting placeholders back in
// place of their stand-ins; `logical(i)` is the line index of unit i.
template <class Logical>
void append_units(std::string& out, const BidiScratch& bs, const UChar* s, std::int32_t n, Logical&& logical) {
  if (bs.placeholders.empty()) {
    append_utf16(out, s, n);
    return;
  }
  std::int32_t run = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (s[i] != kStandIn) continue;
    const std::int32_t at = logical(i);
    const std::int32_t k = at >= 0 && static_cast<std::size_t>(at) < bs.slot.size() ? bs.slot[static_cast<std::size_t>(at)] : -1;
    if (k < 0 || bs.placeholders[static_cast<std::size_t>(k)].empty()) continue;
    append_utf16(out, s + run, i - run);
    out.append(bs.placeholders[static_cast<std::size_t>(k)]);
    run = i + 1;
  }
  append_utf16(out, s + run, n - run);
}

// Appends `original` (no line feed in it) in display order.
void reorder_single_line(std::string_view original, std::string& out) {
  if (original.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) {
    out.append(original);
    return;
  }
  BidiScratch& bs = scratch();
  if (bs.para == nullptr || bs.line == nullptr) {
    out.append(original);
    return;
  }
  const std::string_view line = stand_in_placeholders(original, bs);
  // Valid UTF-8 never needs more UTF-16 units than bytes.
  bs.text.resize(line.size());
  UErrorCode err = U_ZERO_ERROR;
  std::int32_t len = 0;
  std::int32_t substitutions = 0;
  u_strFromUTF8WithSub(bs.text.data(), static_cast<std::int32_t>(bs.text.size()), &len, line.data(),
                       static_cast<std::int32_t>(line.size()), 0xFFFD, &substitutions, &err);
  if (U_FAILURE(err) || substitutions != 0) {
    // Not valid UTF-8: leave it exactly as it came rather than alter bytes.
    out.append(original);
    return;
  }
  ubidi_setPara(bs.para, bs.text.data(), len, UBIDI_DEFAULT_LTR, nullptr, &err);
  if (U_FAILURE(err)) {
    out.append(original);
    return;
  }
  const std::int32_t paragraphs = ubidi_countParagraphs(bs.para);
  // Every level even (text above U+0590 that is all left-to-right, such as
  // CJK): nothing moves, so keep the bytes as they came.
  if (paragraphs <= 0 || ubidi_getDirection(bs.para) == UBIDI_LTR) {
    out.append(original);
    return;
  }
  if (!bs.placeholders.empty()) {
    bs.slot.assign(static_cast<std::size_t>(len), -1);
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < len; ++i)
      if (bs.text[static_cast<std::size_t>(i)] == kStandIn) bs.slot[static_cast<std::size_t>(i)] = k++;
  }
  bs.out.resize(static_cast<std::size_t>(len));
  for (std::int32_t p = 0; p < paragraphs; ++p) {
    std::int32_t start = 0;
    std::int32_t limit = 0;
    ubidi_getParagraphByIndex(bs.para, p, &start, &limit, nullptr, &err);
    if (U_SUCCESS(err)) ubidi_setLine(bs.para, start, limit, bs.line, &err);
    auto in_place = [start](std::int32_t i) { return start + i; };
    if (U_FAILURE(err)) {
      append_units(out, bs, bs.text.data() + start, limit - start, in_place);
      err = U_ZERO_ERROR;
      continue;
    }
    if (ubidi_getDirection(bs.line) == UBIDI_LTR) {
      append_units(out, bs, bs.text.data() + start, limit - start, in_place);
      continue;
    }
    // Options 0: no mirroring (rule L4 is not applied) and directional
    // controls stay in the text at their reordered place.
    const std::int32_t n =
        ubidi_writeReordered(bs.line, bs.out.data(), static_cast<std::int32_t>(bs.out.size()), 0, &err);
    if (U_FAILURE(err)) {
      append_units(out, bs, bs.text.data() + start, limit - start, in_place);
      err = U_ZERO_ERROR;
      continue;
    }
    // Nothing is inserted or removed, so output unit i is the line's
    // visual position i.
    append_units(out, bs, bs.out.data(), n, [&bs, start](std::int32_t i) {
      UErrorCode e = U_ZERO_ERROR;
      const std::int32_t l = ubidi_getLogicalIndex(bs.line, i, &e);
      return U_SUCCESS(e) && l >= 0 ? start + l : -1;
    });
  }
}

bool is_arabic_presentation_form(UChar32 c) noexcept {
  return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

bool has_arabic_presentation_form(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int64_t>(s.size());
  for (std::int64_t i = 0; i < n; ++i) {
    // Both ranges are three-byte sequences starting with EF.
    if (p[i] != 0xEF || i + 2 >= n) continue;
    const UChar32 c = ((p[i] & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
    if ((p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80 && is_arabic_presentation_form(c)) return true;
  }
  return false;
}

}  // namespace

std::string reorder_text_per_line(std::string_view text) {
  std::string out;
  if (text.empty()) return out;
  out.reserve(text.size());
  if (!may_hold_rtl(text)) {
    out.append(text);
    return out;
  }
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t nl = text.find('\n', pos);
    const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    const std::string_view line = text.substr(pos, end - pos);
    if (!line.empty()) {
      if (may_hold_rtl(line)) {
        reorder_single_line(line, out);
      } else {
        out.append(line);
      }
    }
    if (nl == std::string_view::npos) break;
    out.push_back('\n');
    pos = nl + 1;
  }
  return out;
}

std::string normalize_presentation_forms_for_output(std::string_view text) {
  if (!has_arabic_presentation_form(text) ||
      text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::string(text);
  }
  UErrorCode err = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(err);
  if (U_FAILURE(err) || nfkc == nullptr) return std::string(text);
  std::string out;
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  nfkc->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), sink, nullptr, err);
  if (U_FAILURE(err)) return std::string(text);
  return out;
}

std::string reorder_text_for_output(std::string_view text) {
  return normalize_presentation_forms_for_output(reorder_text_per_line(text));
}

}  // namespace vantrel::layout
