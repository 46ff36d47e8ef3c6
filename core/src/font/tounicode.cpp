#include "font/tounicode.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "error/input_limits.h"
#include "font/cmap_tokens.h"

namespace vantrel::font {

namespace {

using K = CMapTokenKind;

enum class Block : std::uint8_t { None, BfChar, BfRange, CidChar, CidRange };

// The block words: an opening word starts its block, any closing word ends
// the open block; nothing else is a block word.
bool block_word(std::string_view w, Block& block) noexcept {
  if (w.size() < 9 || (w[0] != 'b' && w[0] != 'e')) return false;
  if (w == "beginbfchar") block = Block::BfChar;
  else if (w == "beginbfrange") block = Block::BfRange;
  else if (w == "begincidchar") block = Block::CidChar;
  else if (w == "begincidrange") block = Block::CidRange;
  else if (w == "endbfchar" || w == "endbfrange" || w == "endcidchar" || w == "endcidrange") block = Block::None;
  else return false;
  return true;
}

// A destination as the map stores it (UTF-16BE): one byte is the code
// point of that byte, so it gets a zero high byte (and a range counts on
// from it past 0xFF as from any two-byte destination); of a longer odd
// length the last byte, half a unit, is dropped.
void normalize_destination(std::string& d) {
  if (d.size() == 1) {
    d.insert(d.begin(), '\0');
  } else if (d.size() % 2 != 0) {
    d.pop_back();
  }
}

// Where ranges can occur, the later of an explicit entry and a range that
// covers its code must win, so each code keeps the count of entries read
// before its last one; without ranges nothing is kept beside the map.
class Reader {
 public:
  Reader(UnicodeMap& map, bool ranges_possible, std::size_t expected) : map_(map), track_(ranges_possible) {
    map_.cid2unichr.reserve(expected);
    if (track_) seqs_.reserve(expected);
  }

  void run(std::string_view data) {
    CMapTokenizer tokens(data);
    CMapToken t;
    while (tokens.next(t)) {
      // A string the stream's end cut before its closing bracket maps
      // nothing: it is the last token, and its entry is left unread.
      if ((t.kind == K::HexString || t.kind == K::LiteralString) && t.text.data() + t.text.size() == data.data() + data.size())
        break;
      if (in_array_) {
        if (t.kind == K::HexString || t.kind == K::LiteralString) {
          array_entry(t);
          continue;
        }
        if (t.kind == K::ArrayClose) {
          in_array_ = false;
          continue;
        }
        if (t.kind != K::Word) continue;
        Block b;
        if (!block_word(t.text, b)) continue;  // a stray word does not end the array
        in_array_ = false;
      }
      switch (t.kind) {
        case K::Word: word(t.text); break;
        case K::HexString:
        case K::LiteralString: string(t); break;
        case K::ArrayOpen: array_open(); break;
        default: nops_ = 0; break;
      }
    }
  }

  void finish() {
    if (map_.ranges.empty()) return;
    // The lookup takes the first range holding a code: turned latest first,
    // the later of overlapping ranges wins.
    std::reverse(map_.ranges.begin(), map_.ranges.end());
    map_.index_ranges();
    // An explicit entry read before a range that covers its code takes the
    // text that range gives it.
    const std::size_t last = writes_before_.back();
    if (last == 0) return;
    std::uint32_t lo = UINT32_MAX, hi = 0;
    for (const BfRange& r : map_.ranges) {
      lo = std::min(lo, r.cid_start);
      hi = std::max(hi, r.cid_end);
    }
    seqs_.for_each([&](std::uint32_t code, std::size_t seq) {
      if (seq >= last || code < lo || code > hi) return;
      const BfRange* r = map_.range_holding(code);
      if (r == nullptr) return;
      const std::size_t k = map_.ranges.size() - 1 - static_cast<std::size_t>(r - map_.ranges.data());
      if (writes_before_[k] <= seq) return;
      if (std::optional<std::string> text = map_.range_text(code)) map_.cid2unichr.insert_or_assign(code, std::move(*text));
    });
  }

 private:
  void written(std::uint32_t code) {
    if (track_) seqs_.insert_or_assign(code, count_++);
  }

  // A UTF-16BE destination (bf entries).
  void put_utf16(std::uint32_t code, std::string& dest) {
    normalize_destination(dest);
    map_.add_cid2unichr_bytes(code, dest);
    written(code);
  }

  // One character (cid entries): a lone U+00A0 does not replace a lone
  // space (add_cid2unichr), and then counts as not read.
  void put_char(std::uint32_t code, char32_t cp) {
    if (cp == 0xA0) {
      const std::string* have = map_.cid2unichr.find(code);
      if (have && *have == " ") return;
    }
    std::string text;
    append_utf8(text, cp);
    map_.add_cid2unichr(code, std::move(text));
    written(code);
  }

  void word(std::string_view w) {
    Block b;
    if (block_word(w, b)) {
      block_ = b;
      nops_ = 0;
      return;
    }
    const std::size_t want = block_ == Block::CidChar ? 1 : block_ == Block::CidRange ? 2 : 0;
    if (want != 0 && nops_ == want) {
      if (auto base = word_value(w)) {
        if (block_ == Block::CidChar) {
          cidchar(*base);
        } else {
          cidrange(*base);
        }
      }
    }
    nops_ = 0;
  }

  void string(const CMapToken& t) {
    switch (block_) {
      case Block::None: return;
      case Block::BfChar:
        ops_[nops_++] = t;
        if (nops_ == 2) {
          bfchar();
          nops_ = 0;
        }
        return;
      case Block::BfRange:
        if (nops_ < 2) {
          ops_[nops_++] = t;
        } else {
          bfrange(t);
          nops_ = 0;
        }
        return;
      case Block::CidChar:
      case Block::CidRange: {
        const std::size_t codes = block_ == Block::CidChar ? 1 : 2;
        if (nops_ == codes) {  // an entry without its number: start over from here
          for (std::size_t i = 1; i < codes; ++i) ops_[i - 1] = ops_[i];
          --nops_;
        }
        ops_[nops_++] = t;
        return;
      }
    }
  }

  void bfchar() {
    auto code = string_token_value(ops_[0]);
    if (!code) return;
    std::string dest;
    if (!string_token_bytes(ops_[1], dest)) return;
    put_utf16(*code, dest);
  }

  // The codes of a range entry, at most kMaxCodeRange of them.
  bool range_codes(std::uint32_t& lo, std::uint32_t& last) const {
    auto a = string_token_value(ops_[0]);
    auto b = string_token_value(ops_[1]);
    if (!a || !b || *b < *a) return false;
    lo = *a;
    last = static_cast<std::uint32_t>(std::min<std::uint64_t>(*b, std::uint64_t{*a} + limits::kMaxCodeRange - 1));
    return true;
  }

  void bfrange(const CMapToken& dst) {
    std::uint32_t lo, last;
    if (!range_codes(lo, last)) return;
    std::string dest;
    if (!string_token_bytes(dst, dest)) return;
    normalize_destination(dest);
    map_.add_bf_range(lo, last, dest);
    writes_before_.push_back(count_);
  }

  // `<lo> <hi> [`: the strings of the array belong to lo, lo + 1, ... in
  // turn; one that cannot be read, or is past the range, maps nothing.
  void array_open() {
    in_array_ = true;
    array_code_ = 1;
    array_last_ = 0;  // nothing, unless the entry is a range's
    if (block_ == Block::BfRange && nops_ == 2) {
      std::uint32_t lo, last;
      if (range_codes(lo, last)) {
        array_code_ = lo;
        array_last_ = last;
      }
    }
    nops_ = 0;
  }

  void array_entry(const CMapToken& t) {
    if (array_code_ > array_last_) return;
    const auto code = static_cast<std::uint32_t>(array_code_++);
    std::string dest;
    if (!string_token_bytes(t, dest)) return;
    put_utf16(code, dest);
  }

  void cidchar(std::uint32_t cp) {
    auto code = string_token_value(ops_[0]);
    if (!code || !is_unicode_scalar(cp)) return;
    put_char(*code, cp);
  }

  void cidrange(std::uint32_t base) {
    std::uint32_t lo, last;
    if (!range_codes(lo, last)) return;
    for (std::uint64_t off = 0; off <= last - lo && cid_budget_ > 0; ++off) {
      const std::uint64_t cp = std::uint64_t{base} + off;
      if (cp > limits::kMaxUnicode) break;
      --cid_budget_;
      if (!is_unicode_scalar(static_cast<std::uint32_t>(cp))) continue;
      put_char(static_cast<std::uint32_t>(lo + off), static_cast<char32_t>(cp));
    }
  }

  Block block_ = Block::None;
  CMapToken ops_[2];
  std::size_t nops_ = 0;
  bool in_array_ = false;
  std::uint64_t array_code_ = 1;
  std::uint64_t array_last_ = 0;
  std::size_t cid_budget_ = limits::kMaxCidRangeEntries;
  UnicodeMap& map_;
  const bool track_;
  std::size_t count_ = 0;                   // explicit entries read
  std::vector<std::size_t> writes_before_;  // per range of map_.ranges, as read
  utils::FlatIntMap<std::size_t> seqs_;     // code -> entries read before its last one
};

}  // namespace

UnicodeMap parse_tounicode_cmap(std::string_view data) {
  UnicodeMap map;
  // Most entries of a ToUnicode CMap take about 14 bytes; bounded so that
  // data of blanks does not size a table for entries it lacks.
  const std::size_t expected = std::min<std::size_t>(data.size() / 16, 1u << 16);
  const bool ranges_possible = data.find("beginbfrange") != std::string_view::npos;
  Reader reader(map, ranges_possible, expected);
  reader.run(data);
  reader.finish();
  return map;
}

}  // namespace vantrel::font
