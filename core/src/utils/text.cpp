/*
 * Converts text between the byte forms a PDF uses and UTF-8, and formats short strings for output.
 * All UTF-8 reading rests on classify_lead and sequence_at. Because next_code_point, valid_utf8,
 * utf8_lossy and the exported utf8_sequence measure each sequence the same way, they agree on
 * where an ill-formed prefix ends. The PDFDocEncoding table is built at compile time for decoding,
 * and a copy sorted by code point serves encode_pdf_doc's binary search. Escaping counts the extra
 * bytes first, so enc can return its argument untouched or fill one buffer reserved to the exact
 * size.
 */
#include "utils/text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>


#include "error/error.h"
#include "utils/numeric.h"

namespace vantrel::utils {

namespace {

// Holds what a lead byte tells: the sequence length and the bounds its second byte must fall in.
// Later bytes only need to be continuation bytes (0x80..0xBF).
struct Lead {
  std::size_t len;  // 0: not a lead byte
  int lo, hi;       // range of the second byte
};

// The second-byte bounds are narrower after E0, ED, F0 and F4, so overlong forms, surrogates and
// values past U+10FFFF fail at the second byte. C0, C1 and F5..FF are never leads and give length
// 0.
Lead classify_lead(unsigned char c) {
  if (c < 0x80) return {1, 0, 0};
  if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
  if (c >= 0xE0 && c <= 0xEF) return {3, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF};
  if (c >= 0xF0 && c <= 0xF4) return {4, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF};
  return {0, 0, 0};
}

// Bytes of the well-formed prefix of a sequence starting at s[i] (at least
// 1), and whether it is a whole character.
std::pair<std::size_t, bool> sequence_at(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  Lead l = classify_lead(b(i));
  if (l.len == 0) return {1, false};
  if (l.len == 1) return {1, true};
  // A wrong or missing second byte ends the ill-formed prefix at the lead alone, so the caller
  // resumes at s[i+1].
  if (i + 1 >= s.size() || b(i + 1) < l.lo || b(i + 1) > l.hi) return {1, false};
  std::size_t k = 2;
  while (k < l.len && i + k < s.size() && (b(i + k) & 0xC0) == 0x80) ++k;
  // k stops early at the end of input or at a non-continuation byte. For example, E2 82 41 gives
  // {2, false}, and 41 is read next as a character of its own.
  return {k, k == l.len};
}

// Starts from the identity mapping and then overwrites the bytes whose code point differs; a 0
// entry marks a byte with no character.
constexpr std::array<char32_t, 256> make_pdf_doc_encoding() {
  std::array<char32_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<char32_t>(i);
  // Undefined codes below 0x18 keep their value, except 0x16, which readers
  // have always mapped one further.
  t[0x16] = 0x17;
  const char32_t accents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
  for (int i = 0; i < 8; ++i) t[0x18 + i] = accents[i];
  t[0x7F] = 0;
  const char32_t high[31] = {
      0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
      0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
      0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E,
  };
  for (int i = 0; i < 31; ++i) t[0x80 + i] = high[i];
  t[0x9F] = 0;
  t[0xA0] = 0x20AC;
  t[0xAD] = 0;
  return t;
}

constexpr std::array<char32_t, 256> kPdfDocEncoding = make_pdf_doc_encoding();

struct DocByte {
  char32_t cp;
  unsigned char byte;
};

// The reading table turned round, sorted by code point. Where several bytes
// read as one code point (the undefined ones as U+0000, 0x16 as 0x17), the
// byte that reads as itself comes first.
constexpr std::array<DocByte, 256> make_pdf_doc_bytes() {
  std::array<DocByte, 256> r{};
  for (int b = 0; b < 256; ++b) r[b] = {kPdfDocEncoding[b], static_cast<unsigned char>(b)};
  // The tie-break matters to encode_pdf_doc, whose lower_bound takes the first entry for a code
  // point. U+0000 therefore encodes as byte 0x00, not as one of the undefined bytes that also read
  // as 0.
  std::sort(r.begin(), r.end(), [](DocByte a, DocByte b) {
    if (a.cp != b.cp) return a.cp < b.cp;
    const bool a_self = a.cp == a.byte, b_self = b.cp == b.byte;
    if (a_self != b_self) return a_self;
    return a.byte < b.byte;
  });
  return r;
}

constexpr std::array<DocByte, 256> kPdfDocBytes = make_pdf_doc_bytes();

// Byte length of the UTF-8 sequence that starts with `lead` (valid input).
inline std::size_t utf8_len(unsigned char lead) {
  // Looks at the lead alone, so the step it gives is right only for well-formed UTF-8.
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Byte offsets at which each character of valid UTF-8 text starts.
std::vector<std::size_t> char_starts(std::string_view s) {
  std::vector<std::size_t> v;
  v.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); i += utf8_len(static_cast<unsigned char>(s[i]))) v.push_back(i);
  return v;
}

}  // namespace

const std::array<char32_t, 256>& pdf_doc_encoding() noexcept { return kPdfDocEncoding; }

std::optional<std::string> encode_pdf_doc(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_code_point(text, i);
    // kPdfDocBytes is sorted by cp, so lower_bound lands on the first, preferred byte for cp.
    const auto* at = std::lower_bound(kPdfDocBytes.begin(), kPdfDocBytes.end(), cp,
                                      [](const DocByte& d, char32_t c) { return d.cp < c; });
    // U+FFFD stands for ill-formed input here and has no byte anyway.
    if (at == kPdfDocBytes.end() || at->cp != cp) return std::nullopt;
    out.push_back(static_cast<char>(at->byte));
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and out-of-range values are replaced before the length is chosen, so the four-byte
  // branch only ever sees values up to 0x10FFFF.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // For example, U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string decode_text(std::string_view data) {
  std::string out;
  if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0xFE &&
      static_cast<unsigned char>(data[1]) == 0xFF) {
    // Integer division leaves out a trailing odd byte: 5 bytes after the mark give 2 units.
    const std::size_t units = (data.size() - 2) / 2;
    // A unit yields at most three UTF-8 bytes; a surrogate pair yields four bytes from two units.
    out.reserve(units * 3);
    auto unit = [&](std::size_t k) -> char32_t {
      const auto hi = static_cast<unsigned char>(data[2 + 2 * k]);
      const auto lo = static_cast<unsigned char>(data[3 + 2 * k]);
      return static_cast<char32_t>((hi << 8) | lo);
    };
    for (std::size_t k = 0; k < units; ++k) {
      char32_t u = unit(k);
      // A high surrogate combines only with a directly following low one. For example, D800 DC00
      // gives 0x10000 + (0 << 10) + 0 = U+10000 and consumes both units.
      if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
        char32_t v = unit(k + 1);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
          ++k;
          continue;
        }
      }
      append_utf8(out, u);  // a lone surrogate becomes U+FFFD there
    }
    return out;
  }
  out.reserve(data.size());
  // One code point per byte; an undefined byte gives U+0000 through its 0 entry.
  for (unsigned char b : data) append_utf8(out, kPdfDocEncoding[b]);
  return out;
}

namespace {

// Extra bytes the escaped form of `text` needs.
std::size_t enc_extra(std::string_view text) {
  // Each special character adds its replacement's length less the one byte it replaces: "&amp;" is
  // 5 bytes, so it adds 4.
  std::size_t extra = 0;
  for (char ch : text) {
    switch (ch) {
      case '&': extra += 4; break;
      case '<':
      case '>': extra += 3; break;
      case '"':
      case '\'': extra += 5; break;
      default: break;
    }
  }
  return extra;
}

void append_escaped(std::string& out, std::string_view text) {
  std::size_t run = 0;  // start of the pending unescaped run
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* rep = nullptr;
    switch (text[i]) {
      case '&': rep = "&amp;"; break;
      case '<': rep = "&lt;"; break;
      case '>': rep = "&gt;"; break;
      case '"': rep = "&quot;"; break;
      case '\'': rep = "&#x27;"; break;
      default: continue;
    }
    // Copies the untouched run before the special character in one append, then adds its
    // replacement; the tail after the last special character is appended after the loop.
    out.append(text.substr(run, i - run));
    out += rep;
    run = i + 1;
  }
  out.append(text.substr(run));
}

}  // namespace

std::string enc(std::string text) {
  const std::size_t extra = enc_extra(text);
  // With nothing to escape, the argument itself is returned and no new buffer is built.
  if (extra == 0) return text;
  std::string out;
  // extra is exact, so append_escaped never grows the buffer beyond this reservation.
  out.reserve(text.size() + extra);
  append_escaped(out, text);
  return out;
}

void append_enc(std::string& out, std::string_view text) { append_escaped(out, text); }

std::string make_compat_str(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // In UTF-8 a zero byte occurs only as U+0000, so dropping those bytes removes exactly those
  // characters.
  for (char ch : text)
    if (ch != '\0') out.push_back(ch);
  return out;
}

std::string shorten_str(std::string_view s, std::size_t size) {
  const std::vector<std::size_t> starts = char_starts(s);
  const std::size_t nchars = starts.size();
  // prefix(n) cuts before character n, or keeps all of s when it has n or fewer characters.
  auto prefix = [&](std::size_t n) { return std::string(s.substr(0, n < nchars ? starts[n] : s.size())); };
  // Too small for an ellipsis, so the text is simply cut to size characters.
  if (size <= 6) return prefix(size);
  if (nchars > size) {
    // Keeps n characters from each end around the 5-character " ... ": size 20 gives n = 7, and 7
    // + 5 + 7 = 19 characters.
    const std::size_t n = (size - 5) / 2;
    std::string out = prefix(n);
    out += " ... ";
    out += s.substr(starts[nchars - n]);
    return out;
  }
  return std::string(s);
}

std::string bbox2str(double x0, double y0, double x1, double y1) {
  std::string out;
  append_bbox2str(out, x0, y0, x1, y1);
  return out;
}

void append_bbox2str(std::string& out, double x0, double y0, double x1, double y1) {
  // A NaN is spelled "NaN" whatever its sign bit; infinities "inf" and "-inf".
  bool first = true;
  for (double v : {x0, y0, x1, y1}) {
    // Puts a comma before every value except the first.
    if (!first) out.push_back(',');
    first = false;
    append_fixed3(out, v);
  }
}

std::pair<std::size_t, bool> utf8_sequence(std::string_view s, std::size_t i) { return sequence_at(s, i); }

char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  const auto [n, ok] = sequence_at(s, i);
  if (!ok) {
    // Skips only one byte even when the ill-formed prefix is longer, so E2 82 gives two U+FFFD
    // here but one in utf8_lossy.
    ++i;
    return 0xFFFD;
  }
  // The lead keeps 5, 4 or 3 value bits for 2, 3 or 4 bytes, and each continuation adds 6 bits: C3
  // A9 gives (0x03 << 6) | 0x29 = 0xE9.
  char32_t cp = b0 & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += n;
  return cp;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {  // most text: no call per byte
      ++i;
      continue;
    }
    auto [n, ok] = sequence_at(s, i);
    if (!ok) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    auto [n, ok] = sequence_at(s, i);
    if (ok) {
      out.append(s.substr(i, n));
    } else {
      // One U+FFFD replaces the whole ill-formed prefix of length n, so E2 82 41 becomes U+FFFD
      // followed by "A".
      out += "\xEF\xBF\xBD";
    }
    i += n;
  }
  return out;
}

std::string format_int_alpha(std::uint64_t value) {
  if (value < 1) throw PdfError::invalid_argument("value must be positive");
  std::string out;
  for (;;) {
    // Subtracting 1 before each digit makes the digits run 1..26. For example, 26 gives "z", and
    // 27 gives "aa" (v = 26 gives a, then v = 0 gives a).
    const std::uint64_t v = value - 1;
    out.push_back(static_cast<char>('a' + v % 26));
    value = v / 26;
    if (v < 26) break;
  }
  // The digits come out least significant first.
  std::reverse(out.begin(), out.end());
  return out;
}

std::string format_int_roman(std::uint64_t value) {
  if (value < 1 || value > 3999) throw PdfError::invalid_argument("value must be in range 1..4000");
  static constexpr const char* ones[10] = {"", "i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix"};
  static constexpr const char* tens[10] = {"", "x", "xx", "xxx", "xl", "l", "lx", "lxx", "lxxx", "xc"};
  static constexpr const char* hundreds[10] = {"", "c", "cc", "ccc", "cd", "d", "dc", "dcc", "dccc", "cm"};
  // Thousands are repeated m's, at most three given the range check, and each lower digit indexes
  // its table: 1994 gives m + cm + xc + iv = "mcmxciv".
  std::string out(value / 1000, 'm');
  out += hundreds[value / 100 % 10];
  out += tens[value / 10 % 10];
  out += ones[value % 10];
  return out;
}

}  // namespace vantrel::utils
