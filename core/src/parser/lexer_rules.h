// What the object lexer and the content lexer agree on beyond the byte
// classes (utils/char_class.h): the escapes of literal strings and the
// powers of ten their reals are scaled by. The lexers themselves stay two,
// since one reads a contiguous buffer and the other a cursor over several
// streams whose tokens may straddle them.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <string>

namespace vantrel::parser {

// 1.0 multiplied by 10.0 n times, rounding after every step (pow would round
// once, and digits after the point are scaled this way); up to 10^22 every
// step is exact. Infinite from 309 on.
inline constexpr std::array<double, 309> kPow10Stepwise = [] {
  std::array<double, 309> t{};
  double d = 1.0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    t[i] = d;
    d = i + 1 < t.size() ? d * 10.0 : d;
  }
  return t;
}();

inline double pow10_stepwise(std::size_t n) noexcept {
  return n < kPow10Stepwise.size() ? kPow10Stepwise[n] : std::numeric_limits<double>::infinity();
}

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

}  // namespace vantrel::parser
