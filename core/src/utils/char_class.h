// The one table of byte classes. Every reader of PDF or PostScript syntax
// classifies bytes through it: the object lexer, the content lexer, the
// readers of Type 1 clear text and ToUnicode CMaps, and the document's
// scans and repairs. Readers whose input differs stay separate, but they
// differ only in which classes they test, never in a set of their own.
// Also the one reading of a literal string's escapes, and the one case-blind
// compare of ASCII names (filter and colour-space abbreviations, "inf" and
// "nan").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::utils::chars {

enum : std::uint8_t {
  kWhite = 1,           // PDF's six white-space bytes: NUL, tab, LF, FF, CR, space
  kEnd = 2,             // ends a name or a bare word: white space and % ( ) / < > [ ] { }
  kDigit = 4,           // 0-9
  kHex = 8,             // 0-9 a-f A-F
  kStringSpecial = 16,  // ( ) backslash: the bytes a literal string must look at
  kNameSpecial = 32,    // "#" and bytes above 0x7F: a name holding them is not copied as is
  kAsciiSpace = 64      // tab, LF, VT, FF, CR, space: C's isspace and the ASCII part of
                        // Unicode's White_Space, which readers of text rather than syntax use
};

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned char c : {0x00, 0x09, 0x0A, 0x0C, 0x0D, 0x20}) t[c] |= kWhite | kEnd;
  for (unsigned char c : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'}) t[c] |= kEnd;
  for (int c = '0'; c <= '9'; ++c) t[c] |= kDigit | kHex;
  for (int c = 'a'; c <= 'f'; ++c) t[c] |= kHex;
  for (int c = 'A'; c <= 'F'; ++c) t[c] |= kHex;
  for (unsigned char c : {'(', ')', '\\'}) t[c] |= kStringSpecial;
  t['#'] |= kNameSpecial;
  for (int c = 0x80; c < 0x100; ++c) t[c] |= kNameSpecial;
  for (unsigned char c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20}) t[c] |= kAsciiSpace;
  return t;
}

inline constexpr std::array<std::uint8_t, 256> kClass = make_classes();

inline bool is(std::uint8_t c, std::uint8_t cls) noexcept { return (kClass[c] & cls) != 0; }
// The same for a peeked byte, where -1 stands for the end of the data.
inline bool is(int c, std::uint8_t cls) noexcept { return c >= 0 && (kClass[c] & cls) != 0; }
// The same for a byte of a string.
inline bool is(char c, std::uint8_t cls) noexcept { return (kClass[static_cast<unsigned char>(c)] & cls) != 0; }
inline bool is_digit(int c) noexcept { return static_cast<unsigned>(c - '0') < 10; }

// The value of each hex digit, -1 for any other byte: readers of runs of
// digits test and convert a byte with one load.
inline constexpr std::array<std::int8_t, 256> kHexDigit = [] {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int c = 0; c < 256; ++c)
    if (kClass[c] & kHex) t[c] = static_cast<std::int8_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  return t;
}();

// The value of a byte that is a hex digit.
inline unsigned hex_value(unsigned c) noexcept { return static_cast<unsigned>(kHexDigit[c & 0xFF]); }

// Pairs the digits of a hex string (<...>) into bytes. Every reader of hex
// strings (objects, page content, CMaps and ToUnicode maps) pairs through
// it, so that they agree on a lone last digit: PDF reads it as followed by
// 0, so <4142434> is "ABC@". White space between digits is the reader's.
class HexPairs {
 public:
  // Takes the value of one digit: the byte it completed, or -1.
  int add(unsigned digit) noexcept {
    if (high_ < 0) {
      high_ = static_cast<int>(digit);
      return -1;
    }
    const int byte = high_ << 4 | static_cast<int>(digit);
    high_ = -1;
    return byte;
  }
  // Whether a digit waits for its pair.
  bool pending() const noexcept { return high_ >= 0; }
  // At the string's end: the byte a waiting digit stands for, or -1.
  int finish() noexcept { return high_ < 0 ? -1 : add(0); }

 private:
  int high_ = -1;
};

// Appends what the escape "\e" of a literal string stands for. `peek`
// gives the next byte (-1 at the end) and `next` consumes it; they are
// called only for the digits of an octal escape and the LF after CR.
template <class Peek, class Next>
inline void append_escape(std::string& out, int e, Peek&& peek, Next&& next) {
  switch (e) {
    case 'n': out.push_back('\n'); break;
    case 'r': out.push_back('\r'); break;
    case 't': out.push_back('\t'); break;
    case 'b': out.push_back('\b'); break;
    case 'f': out.push_back('\f'); break;
    case '\n': break;  // a line continuation
    case '\r':
      if (peek() == '\n') next();
      break;
    default:
      if (e >= '0' && e <= '7') {
        unsigned v = static_cast<unsigned>(e - '0');
        for (int k = 0; k < 2; ++k) {
          const int d = peek();
          if (d < '0' || d > '7') break;
          v = v * 8 + static_cast<unsigned>(d - '0');
          next();
        }
        out.push_back(static_cast<char>(v & 0xFF));
      } else {
        out.push_back(static_cast<char>(e));  // "(", ")", "\" and any other byte
      }
  }
}

// Equal when ASCII letters are folded to lower case; other bytes as they are.
inline bool equals_ignoring_case(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace vantrel::utils::chars
