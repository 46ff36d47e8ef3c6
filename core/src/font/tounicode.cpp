#include "font/tounicode.h"

#include <algorithm>
#include <array>

#include "error/input_limits.h"
#include "utils/char_class.h"

namespace vantrel::font {

namespace {

namespace chars = utils::chars;

// Length of a UTF-8 encoded White_Space character at the start of s, or 0.
std::size_t leading_space(std::string_view s) noexcept {
  if (s.empty()) return 0;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = b(0);
  if (chars::is(c, chars::kAsciiSpace)) return 1;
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
  return chars::is(c, chars::kHex) ? static_cast<int>(chars::hex_value(static_cast<unsigned char>(c))) : -1;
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
    if (!chars::is(c, chars::kDigit)) return std::nullopt;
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

bool is_word_end(std::string_view rest, std::size_t at) noexcept {
  if (at >= rest.size()) return true;
  const char c = rest[at];
  return leading_space(rest.substr(at)) > 0 || c == '<' || c == '[' || c == '(' || c == '/' || c == '%';
}

// Where an entry can end: a closing bracket of a destination or an array, or
// the decimal number of a CID entry.
bool ends_an_entry(std::string_view before) noexcept {
  while (std::size_t n = trailing_space(before)) before.remove_suffix(n);
  if (before.empty()) return true;
  const char c = before.back();
  return c == '>' || c == ']' || chars::is(c, chars::kDigit);
}

// The pieces of a text that the block rules read as lines. Every CR and
// every LF ends a line, and within a line the block's own words split it
// further: the text up to and including an opening word is one piece (it
// ends with that word, so it opens the block), and a closing word that
// follows the end of an entry is a piece of its own. So a CMap written on
// one line reads like the same CMap with its line breaks, while a line of
// the usual kind stays one piece. Pieces are trimmed; they are kept as
// bytes, since the words and brackets that matter are ASCII and the
// trimming knows the encoded spaces.
class Pieces {
 public:
  Pieces(std::string_view data, std::string_view open, std::string_view close) noexcept
      : data_(data), open_(open), close_(close), kind_word_(close.substr(3)) {}

  // The next piece, the offset where it starts and the offset just past it.
  bool next(std::string_view& piece, std::size_t& start, std::size_t& end) noexcept {
    if (!in_line_) {
      if (pos_ > data_.size()) return false;
      // a local index: a member would be stored back at every byte read
      std::size_t brk = pos_;
      while (brk < data_.size() && data_[brk] != '\r' && data_[brk] != '\n') ++brk;
      line_end_ = brk;
      cursor_ = pos_;
      in_line_ = true;
    }
    const std::string_view rest = data_.substr(pos_, line_end_ - pos_);
    start = pos_;
    std::size_t len = rest.size();
    std::size_t at = 0;  // offset in rest of the word found
    switch (find_word(rest, at)) {
      case Word::None:
        break;
      case Word::Open:
        len = at + open_.size();
        break;
      case Word::Close:
        if (!trim(rest.substr(0, at)).empty()) {
          len = at;  // the entries before the closing word
        } else {
          start = pos_ + at;
          len = close_.size();
        }
        break;
    }
    piece = trim(data_.substr(start, len));
    end = start + len;
    pos_ = end;
    if (pos_ == line_end_) {
      pos_ = line_end_ + 1;
      in_line_ = false;
    }
    return true;
  }

 private:
  enum class Word { None, Open, Close };

  // The first opening word, or closing word after the end of an entry, in
  // rest. Both words end with the block kind ("bfchar" ...), so the scan
  // looks for that; a cursor keeps the occurrences already turned down, so
  // every byte of a line is searched once however many pieces it makes.
  Word find_word(std::string_view rest, std::size_t& at) noexcept {
    const std::size_t base = pos_;
    const std::string_view begin_word = open_.substr(0, open_.size() - kind_word_.size());
    const std::string_view end_word = close_.substr(0, close_.size() - kind_word_.size());
    for (;;) {
      const std::size_t from = cursor_ < base ? 0 : cursor_ - base;
      const std::size_t k = rest.find(kind_word_, from);
      if (k == std::string_view::npos) {
        cursor_ = line_end_;
        return Word::None;
      }
      cursor_ = base + k;  // this occurrence is looked at again by the next call only if it splits here
      const std::size_t after = k + kind_word_.size();
      if (k >= begin_word.size() && rest.substr(k - begin_word.size(), begin_word.size()) == begin_word &&
          is_word_end(rest, after)) {
        at = k - begin_word.size();
        return Word::Open;
      }
      if (k >= end_word.size() && rest.substr(k - end_word.size(), end_word.size()) == end_word) {
        const std::size_t c = k - end_word.size();
        const bool starts_word =
            c == 0 || trailing_space(rest.substr(0, c)) > 0 || rest[c - 1] == '>' || rest[c - 1] == ']';
        if (starts_word && is_word_end(rest, after) && ends_an_entry(rest.substr(0, c))) {
          at = c;
          return Word::Close;
        }
      }
      cursor_ = base + k + 1;
    }
  }

  std::string_view data_;
  std::string_view open_;
  std::string_view close_;
  std::string_view kind_word_;  // the closing word without its "end"
  std::size_t pos_ = 0;
  std::size_t line_end_ = 0;
  std::size_t cursor_ = 0;  // where the search for the block words goes on in this line
  bool in_line_ = false;
};

// The pieces of one line or piece of a block, for cutting it into entries:
// a "<...>" sequence, a bracket, or a run of other characters.
enum class Tok { Hex, Open, Close, Word };

class EntryTokens {
 public:
  explicit EntryTokens(std::string_view text) noexcept : s_(text) {}

  bool next(Tok& kind, std::size_t& begin, std::size_t& end) noexcept {
    std::size_t pos = pos_;  // a member would be stored back at every byte read
    while (pos < s_.size()) {
      std::size_t n = leading_space(s_.substr(pos));
      if (n == 0) break;
      pos += n;
    }
    if (pos >= s_.size()) {
      pos_ = pos;
      return false;
    }
    begin = pos;
    const char c = s_[pos];
    if (c == '<') {
      std::size_t gt = s_.find('>', pos + 1);
      if (gt == std::string_view::npos) return false;  // as the sequence scan: the rest holds none
      kind = Tok::Hex;
      pos = gt + 1;
    } else if (c == '[' || c == ']') {
      kind = c == '[' ? Tok::Open : Tok::Close;
      ++pos;
    } else {
      kind = Tok::Word;
      while (pos < s_.size() && s_[pos] != '<' && s_[pos] != '[' && s_[pos] != ']' &&
             leading_space(s_.substr(pos)) == 0)
        ++pos;
    }
    pos_ = pos;
    end = pos;
    return true;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// Hands each complete entry of a block line to `handle` on its own, so that
// entries separated by blanks are read like entries on lines of their own.
// From the first place where no complete entry starts, the rest of the line
// is handed over whole and read by the line rules as before.
template <class Handle>
void for_each_entry(Kind kind, std::string_view line, Handle&& handle) {
  if (kind == Kind::BfChar) {  // its lines are already read pair by pair
    handle(line);
    return;
  }
  struct T {
    Tok kind;
    std::size_t begin, end;
  };
  EntryTokens toks(line);
  T buf[3];
  std::size_t have = 0;  // tokens of the entry being matched
  std::size_t from = 0;  // start of the text not yet handed over
  auto take = [&](T& t) { return toks.next(t.kind, t.begin, t.end); };
  for (;;) {
    T t;
    if (!take(t)) break;
    buf[have++] = t;
    bool complete = false;
    bool broken = false;
    switch (kind) {
      case Kind::CidChar:  // <code> number
        if (have == 1) broken = t.kind != Tok::Hex;
        else { broken = t.kind != Tok::Word; complete = !broken; }
        break;
      case Kind::CidRange:  // <lo> <hi> number
        if (have <= 2) broken = t.kind != Tok::Hex;
        else { broken = t.kind != Tok::Word; complete = !broken; }
        break;
      case Kind::BfRange:  // <lo> <hi> <dst>, or <lo> <hi> [<dst> ...]
        if (have <= 2) {
          broken = t.kind != Tok::Hex;
        } else if (t.kind == Tok::Hex) {
          complete = true;
        } else if (t.kind == Tok::Open) {
          T u{};
          bool got = false;
          while ((got = take(u)) && u.kind == Tok::Hex) {}
          if (got && u.kind == Tok::Close) {
            buf[2].end = u.end;
            complete = true;
          } else {
            broken = true;
          }
        } else {
          broken = true;
        }
        break;
      case Kind::BfChar:
        break;
    }
    if (broken) break;
    if (complete) {
      const std::size_t stop = buf[have - 1].end;
      handle(line.substr(buf[0].begin, stop - buf[0].begin));
      from = stop;
      have = 0;
    }
  }
  std::string_view rest = trim(line.substr(from));
  if (!rest.empty()) handle(rest);
}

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
  // (Bounded: data of blanks must not size a table for entries it lacks.)
  map.cid2unichr.reserve(std::min<std::size_t>(data.size() / 16, 1u << 16));

  std::size_t cidrange_budget = limits::kMaxCidRangeEntries;
  // Nothing is kept per line: a range block is remembered by the offsets of
  // its first line and of its closing line, and read again when it closes,
  // so memory stays small whatever the data holds.
  for (const BlockWords& pass : kPasses) {
    if (data.find(pass.open) == std::string_view::npos) continue;  // no block can open
    const bool ranged = pass.kind == Kind::BfRange || pass.kind == Kind::CidRange;
    auto handle = [&](std::string_view entry) { handle_line(map, pass.kind, entry, cidrange_budget); };
    bool open = false;
    std::size_t body = 0;  // offset just past the opening word of the open block
    Pieces pieces(data, pass.open, pass.close);
    std::string_view piece;
    std::size_t start, end;
    while (pieces.next(piece, start, end)) {
      if (piece.ends_with(pass.open)) {
        open = true;
        body = end;
      } else if (piece == pass.close) {
        if (open && ranged) {
          Pieces block(data.substr(body, start - body), pass.open, pass.close);
          std::string_view p;
          std::size_t s, e;
          while (block.next(p, s, e)) {
            if (!p.empty()) for_each_entry(pass.kind, p, handle);
          }
        }
        open = false;
      } else if (open && !ranged) {
        for_each_entry(pass.kind, piece, handle);
      }
    }
  }
  map.index_ranges();
  return map;
}

}  // namespace vantrel::font
