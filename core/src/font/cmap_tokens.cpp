#include "font/cmap_tokens.h"

#include <array>
#include <cstring>

namespace vantrel::font {

namespace {

enum : std::uint8_t { kRegular = 0, kSpace = 1, kDelim = 2 };

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : {'\0', '\t', '\n', '\f', '\r', ' '}) t[c] = kSpace;
  for (unsigned char c : {'(', ')', '<', '>', '[', ']', '{', '}', '/', '%'}) t[c] = kDelim;
  return t;
}
constexpr std::array<std::uint8_t, 256> kClass = make_classes();

constexpr std::array<std::int8_t, 256> make_hex() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    t['a' + i] = static_cast<std::int8_t>(10 + i);
    t['A' + i] = static_cast<std::int8_t>(10 + i);
  }
  return t;
}
constexpr std::array<std::int8_t, 256> kHex = make_hex();

inline std::uint8_t cls(char c) noexcept { return kClass[static_cast<unsigned char>(c)]; }

bool hex_bytes(std::string_view s, std::string& out) {
  int high = -1;
  for (char c : s) {
    const int d = kHex[static_cast<unsigned char>(c)];
    if (d < 0) {
      if (cls(c) == kSpace) continue;
      return false;
    }
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<char>((high << 4) | d));
      high = -1;
    }
  }
  return high < 0;
}

bool literal_bytes(std::string_view s, std::string& out) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (++i == s.size()) break;
    c = s[i];
    switch (c) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case '\r':
        if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
        break;
      case '\n': break;
      default:
        if (c >= '0' && c <= '7') {
          unsigned v = 0;
          for (int n = 0; n < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++n, ++i)
            v = v * 8 + static_cast<unsigned>(s[i] - '0');
          --i;
          out.push_back(static_cast<char>(v & 0xFF));
        } else {
          out.push_back(c);
        }
    }
  }
  return true;
}

}  // namespace

bool CMapTokenizer::next(CMapToken& token) noexcept {
  const char* const p = data_.data();
  const std::size_t n = data_.size();
  std::size_t i = pos_;
  for (;;) {
    while (i < n && cls(p[i]) == kSpace) ++i;
    if (i >= n) {
      pos_ = n;
      return false;
    }
    if (p[i] != '%') break;
    while (i < n && p[i] != '\r' && p[i] != '\n') ++i;
  }
  const char c = p[i];
  std::size_t end = i + 1;
  switch (c) {
    case '<': {
      if (end < n && p[end] == '<') {
        token = {CMapTokenKind::Other, data_.substr(i, 2)};
        end = i + 2;
        break;
      }
      const void* gt = std::memchr(p + end, '>', n - end);
      const std::size_t close = gt ? static_cast<std::size_t>(static_cast<const char*>(gt) - p) : n;
      token = {CMapTokenKind::HexString, data_.substr(end, close - end)};
      end = close < n ? close + 1 : n;
      break;
    }
    case '(': {
      int depth = 1;
      std::size_t j = end;
      for (; j < n; ++j) {
        if (p[j] == '\\') {
          ++j;
        } else if (p[j] == '(') {
          ++depth;
        } else if (p[j] == ')' && --depth == 0) {
          break;
        }
      }
      const std::size_t close = j < n ? j : n;
      token = {CMapTokenKind::LiteralString, data_.substr(end, close - end)};
      end = close < n ? close + 1 : n;
      break;
    }
    case '[': token = {CMapTokenKind::ArrayOpen, data_.substr(i, 1)}; break;
    case ']': token = {CMapTokenKind::ArrayClose, data_.substr(i, 1)}; break;
    case '>':
      if (end < n && p[end] == '>') ++end;
      token = {CMapTokenKind::Other, data_.substr(i, end - i)};
      break;
    case '/': {
      while (end < n && cls(p[end]) == kRegular) ++end;
      token = {CMapTokenKind::Name, data_.substr(i + 1, end - i - 1)};
      break;
    }
    default:
      if (cls(c) == kDelim) {  // ) { }
        token = {CMapTokenKind::Other, data_.substr(i, 1)};
        break;
      }
      while (end < n && cls(p[end]) == kRegular) ++end;
      token = {CMapTokenKind::Word, data_.substr(i, end - i)};
  }
  pos_ = end;
  return true;
}

bool string_token_bytes(const CMapToken& token, std::string& out) {
  if (token.kind == CMapTokenKind::HexString) return hex_bytes(token.text, out);
  if (token.kind == CMapTokenKind::LiteralString) return literal_bytes(token.text, out);
  return false;
}

std::optional<std::uint32_t> string_token_value(const CMapToken& token) {
  std::uint64_t v = 0;
  bool any = false;
  if (token.kind == CMapTokenKind::HexString) {
    // The common case, read without a buffer: hex digits and blanks.
    std::size_t digits = 0;
    for (char c : token.text) {
      const int d = kHex[static_cast<unsigned char>(c)];
      if (d < 0) {
        if (cls(c) == kSpace) continue;
        return std::nullopt;
      }
      v = (v << 4) | static_cast<std::uint64_t>(d);
      if (v > 0xFFFFFFFFu) return std::nullopt;
      ++digits;
    }
    if (digits % 2 != 0) return std::nullopt;
    any = digits > 0;
  } else {
    std::string bytes;
    if (!string_token_bytes(token, bytes)) return std::nullopt;
    for (unsigned char b : bytes) {
      v = (v << 8) | b;
      if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    any = !bytes.empty();
  }
  if (!any) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

std::optional<std::uint32_t> word_value(std::string_view word) noexcept {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace vantrel::font
