#include "font/tounicode.h"

#include <algorithm>
#include <array>

#include "error/input_limits.h"

namespace vantrel::font {

namespace {

// Length of a UTF-8 encoded White_Space character at the start of s, or 0.
std::size_t leading_space(std::string_view s) noexcept {
  if (s.empty()) return 0;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (c == 0x20 || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && s.size() >= 2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (s.size() < 3) return 0;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;  // U+1680
  if (c == 0xE2 && b(1) == 0x80 && (b(2) <= 0x8A || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF) &&
      b(2) >= 0x80)
    return 3;                                                 // U+2000..200A, 2028, 2029, 202F
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  return 0;
}

// Length of a UTF-8 encoded White_Space character at the end of s, or 0.
std::size_t trailing_space(std::string_view s) noexcept {
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    if (leading_space(s.substr(s.size() - n)) == n) return n;
  }
  return 0;
}

std::string_view trim(std::string_view s) noexcept {
  while (std::size_t n = leading_space(s)) s.remove_prefix(n);
  while (std::size_t n = trailing_space(s)) s.remove_suffix(n);
  return s;
}

int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view strip_brackets(std::string_view s) noexcept {
  while (!s.empty() && s.front() == '<') s.remove_prefix(1);
  while (!s.empty() && s.back() == '>') s.remove_suffix(1);
  return s;
}

// An unsigned 32-bit decimal number with an optional leading plus sign.
std::optional<std::uint32_t> parse_decimal(std::string_view s) noexcept {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// The decimal number after the last ">" of a line (cidchar and cidrange).
std::optional<std::uint32_t> decimal_tail(std::string_view line) {
  std::size_t gt = line.rfind('>');
  if (gt == std::string_view::npos) return std::nullopt;
  return parse_decimal(trim(line.substr(gt + 1)));
}

// The "<...>" sequences of a line, one at a time: a line of any length is
// read without a list of its pieces.
class HexSeqs {
 public:
  explicit HexSeqs(std::string_view line) noexcept : line_(line) {}

  bool next(std::string_view& seq) noexcept {
    std::size_t lt = line_.find('<', pos_);
    if (lt == std::string_view::npos) return false;
    std::size_t gt = line_.find('>', lt + 1);
    if (gt == std::string_view::npos) {
      pos_ = line_.size();
      return false;
    }
    seq = line_.substr(lt, gt - lt + 1);
    pos_ = gt + 1;
    return true;
  }

 private:
  std::string_view line_;
  std::size_t pos_ = 0;
};

void handle_bfchar(UnicodeMap& map, std::string_view line) {
  HexSeqs seqs(line);
  std::string_view src, dst;
  while (seqs.next(src) && seqs.next(dst)) {
    auto code = parse_hex_value(src);
    if (!code) continue;
    auto dest = parse_hex_bytes(dst);
    if (!dest) continue;
    map.add_cid2unichr_bytes(*code, *dest);
  }
}

void handle_bfrange(UnicodeMap& map, std::string_view line) {
  HexSeqs seqs(line);
  std::string_view s_lo, s_hi, seq;
  if (!seqs.next(s_lo) || !seqs.next(s_hi) || !seqs.next(seq)) return;
  auto lo = parse_hex_value(s_lo);
  auto hi = parse_hex_value(s_hi);
  if (!lo || !hi) return;
  // A range covers at most kMaxCodeRange codes; the excess is cut off.
  const std::uint64_t last =
      std::min<std::uint64_t>(*hi, std::uint64_t{*lo} + limits::kMaxCodeRange - 1);
  if (line.find('[') != std::string_view::npos) {
    std::uint64_t code = *lo;
    do {
      if (code > last) break;  // every later sequence is past the range too
      auto dest = parse_hex_bytes(seq);
      if (dest) map.add_cid2unichr_bytes(static_cast<std::uint32_t>(code), *dest);
      ++code;
    } while (seqs.next(seq));
    return;
  }
  auto dest = parse_hex_bytes(seq);
  if (!dest) return;
  const std::uint32_t end = *hi < *lo ? *hi : static_cast<std::uint32_t>(last);
  map.add_bf_range(*lo, end, *dest);
}

void handle_cidchar(UnicodeMap& map, std::string_view line) {
  HexSeqs seqs(line);
  std::string_view first;
  if (!seqs.next(first)) return;
  auto code = parse_hex_value(first);
  if (!code) return;
  auto cp = decimal_tail(line);
  if (!cp || !is_unicode_scalar(*cp)) return;
  std::string text;
  append_utf8(text, *cp);
  map.add_cid2unichr(*code, std::move(text));
}

// `budget`: assignments the cidrange lines may still make (see
// limits::kMaxCidRangeEntries).
void handle_cidrange(UnicodeMap& map, std::string_view line, std::size_t& budget) {
  HexSeqs seqs(line);
  std::string_view s_lo, s_hi;
  if (!seqs.next(s_lo) || !seqs.next(s_hi)) return;
  auto lo = parse_hex_value(s_lo);
  auto hi = parse_hex_value(s_hi);
  auto base = decimal_tail(line);
  if (!lo || !hi || !base || *hi < *lo) return;
  // At most kMaxCodeRange codes, and nothing past the last code point.
  const std::uint64_t span = std::min<std::uint64_t>(std::uint64_t{*hi} - *lo, limits::kMaxCodeRange - 1);
  for (std::uint64_t off = 0; off <= span && budget > 0; ++off) {
    const std::uint64_t cp = std::uint64_t{*base} + off;
    if (cp > limits::kMaxUnicode) break;
    --budget;
    if (!is_unicode_scalar(static_cast<std::uint32_t>(cp))) continue;
    std::string text;
    append_utf8(text, static_cast<char32_t>(cp));
    map.add_cid2unichr(static_cast<std::uint32_t>(*lo + off), std::move(text));
  }
}

enum class Kind { BfChar, BfRange, CidChar, CidRange };

struct BlockWords {
  Kind kind;
  std::string_view open;
  std::string_view close;
};

constexpr std::array<BlockWords, 4> kPasses = {{
    {Kind::BfChar, "beginbfchar", "endbfchar"},
    {Kind::BfRange, "beginbfrange", "endbfrange"},
    {Kind::CidChar, "begincidchar", "endcidchar"},
    {Kind::CidRange, "begincidrange", "endcidrange"},
}};

void handle_line(UnicodeMap& map, Kind kind, std::string_view line, std::size_t& cidrange_budget) {
  switch (kind) {
    case Kind::BfChar: handle_bfchar(map, line); break;
    case Kind::BfRange: handle_bfrange(map, line); break;
    case Kind::CidChar: handle_cidchar(map, line); break;
    case Kind::CidRange: handle_cidrange(map, line, cidrange_budget); break;
  }
}

// The lines of a text, each trimmed; every CR and every LF ends a line. Lines
// are kept as bytes: the words and brackets that matter are ASCII, so reading
// the bytes as UTF-8 first would change nothing but the trimming, which knows
// the encoded spaces.
class Lines {
 public:
  explicit Lines(std::string_view data) noexcept : data_(data) {}

  // The next line and the offset where it starts; false after the last.
  bool next(std::string_view& line, std::size_t& start) noexcept {
    if (pos_ > data_.size()) return false;
    start = pos_;
    std::size_t brk = pos_;
    while (brk < data_.size() && data_[brk] != '\r' && data_[brk] != '\n') ++brk;
    line = trim(data_.substr(pos_, brk - pos_));
    pos_ = brk + 1;
    return true;
  }
  // Offset just past the break of the line last returned.
  std::size_t pos() const noexcept { return pos_; }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<std::string_view> extract_hex_sequences(std::string_view line) {
  std::vector<std::string_view> out;
  HexSeqs seqs(line);
  std::string_view seq;
  while (seqs.next(seq)) out.push_back(seq);
  return out;
}

std::optional<std::uint32_t> parse_hex_value(std::string_view seq) {
  std::string_view s = strip_brackets(seq);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    int d = hex_digit(c);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint64_t>(d);
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<std::string> parse_hex_bytes(std::string_view seq) {
  std::string_view s = strip_brackets(seq);
  if (s.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(s.size() / 2);
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int hi = s[i] == '+' ? 0 : hex_digit(s[i]);
    int lo = hex_digit(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>((hi << 4) | lo));
  }
  return out;
}

UnicodeMap parse_tounicode_cmap(std::string_view data) {
  UnicodeMap map;
  // Most lines of a ToUnicode CMap are entries of about 14 bytes; sizing the
  // table once saves the rehashes of a large CJK map.
  map.cid2unichr.reserve(data.size() / 16);

  std::size_t cidrange_budget = limits::kMaxCidRangeEntries;
  // Nothing is kept per line: a range block is remembered by the offsets of
  // its first line and of its closing line, and read again when it closes,
  // so memory stays small whatever the data holds.
  for (const BlockWords& pass : kPasses) {
    if (data.find(pass.open) == std::string_view::npos) continue;  // no block can open
    const bool ranged = pass.kind == Kind::BfRange || pass.kind == Kind::CidRange;
    bool open = false;
    std::size_t body = 0;  // offset of the first line of the open block
    Lines lines(data);
    std::string_view line;
    std::size_t start;
    while (lines.next(line, start)) {
      if (line.ends_with(pass.open)) {
        open = true;
        body = lines.pos();
      } else if (line == pass.close) {
        if (open && ranged) {
          Lines block(data.substr(body, start - body));
          std::string_view l;
          std::size_t s;
          while (block.next(l, s)) {
            if (!l.empty()) handle_line(map, pass.kind, l, cidrange_budget);
          }
        }
        open = false;
      } else if (open && !ranged) {
        handle_line(map, pass.kind, line, cidrange_budget);
      }
    }
  }
  map.index_ranges();
  return map;
}

}  // namespace vantrel::font
