/*
 * Maps codes of one to four bytes to CIDs through disjoint ranges. The Builder keeps, for each
 * length, a std::map from first code to (last, cid), and assign cuts away any overlap so that the
 * newest range wins. finish consumes the builder: it merges neighbouring ranges whose CIDs
 * continue one another, moves them into sorted vectors, and builds a 257-entry index by first
 * byte. lookup uses that index to narrow the binary search to a single bucket.
 */
#include "font/code_ranges.h"

#include <algorithm>
#include <iterator>

namespace vantrel::font {

void CodeRanges::Builder::assign(std::size_t length, std::uint32_t first, std::uint32_t last, std::uint32_t cid) {
  // Invalid lengths and reversed ranges are ignored without any error.
  if (length < 1 || length > 4 || last < first) return;
  std::map<std::uint32_t, Span>& m = spans_[length - 1];
  auto it = m.lower_bound(first);
  // A range starting before `first` and reaching into it keeps its head,
  // and its tail when it reaches past `last`.
  if (it != m.begin()) {
    auto before = std::prev(it);
    const Span old = before->second;
    if (old.last >= first) {
      // first is greater than the start of the earlier range, so first - 1 cannot wrap. For
      // example, if 10..20 has CID 100 and 13..15 is assigned, the old range becomes 10..12 with
      // CID 100, and a tail 16..20 with CID 106 is added.
      before->second.last = first - 1;
      if (old.last > last) it = m.emplace_hint(it, last + 1, Span{old.last, old.cid + (last + 1 - before->first)});
    }
  }
  // Ranges starting inside first..last go; the last of them keeps its tail.
  while (it != m.end() && it->first <= last) {
    const std::uint32_t start = it->first;
    const Span old = it->second;
    // For example, if 12..30 has CID 50 and 10..20 is assigned, 12..30 is removed and its tail
    // 21..30 with CID 59 (50 + 21 - 12) is put back.
    it = m.erase(it);
    if (old.last > last) {
      it = m.emplace_hint(it, last + 1, Span{old.last, old.cid + (last + 1 - start)});
      // Ranges are disjoint, so none after a tail like this can start at or before last.
      break;
    }
  }
  m.emplace_hint(it, first, Span{last, cid});
}

void CodeRanges::Builder::assign(const CodeRanges& table) {
  // Each range of `table` goes in through the single-range assign, so it overrides whatever was
  // assigned earlier for those codes.
  table.for_each([this](std::size_t length, const Range& r) { assign(length, r.first, r.last, r.cid); });
}

CodeRanges CodeRanges::Builder::finish() && {
  CodeRanges out;
  for (std::size_t l = 1; l <= 4; ++l) {
    std::map<std::uint32_t, Span>& m = spans_[l - 1];
    if (m.empty()) continue;
    Table& t = out.tables_[l - 1];
    for (const auto& [first, span] : m) {
      if (!t.ranges.empty()) {
        Range& prev = t.ranges.back();
        // For example, 1..5 with CID 10 followed by 6..9 with CID 15 merge into 1..9 with CID 10.
        if (prev.last + 1 == first && prev.cid + (first - prev.first) == span.cid) {
          prev.last = span.last;
          continue;
        }
      }
      t.ranges.push_back(Range{first, span.last, span.cid});
    }
    // The builder's maps are emptied as the tables are filled, so its memory is released.
    m.clear();
    t.ranges.shrink_to_fit();
    // Shifting a code value right by this amount leaves its first byte, for example 0x8140 >> 8 =
    // 0x81 for length 2.
    const unsigned shift = 8 * static_cast<unsigned>(l - 1);
    t.lead.assign(257, 0);
    std::size_t i = 0;
    for (std::uint32_t b = 0; b < 256; ++b) {
      while (i < t.ranges.size() && (t.ranges[i].first >> shift) < b) ++i;
      t.lead[b] = static_cast<std::uint32_t>(i);
    }
    // This sentinel makes lead[lead + 1] valid for the first byte 0xFF.
    t.lead[256] = static_cast<std::uint32_t>(t.ranges.size());
    out.lengths_ |= 1u << l;
  }
  return out;
}

bool CodeRanges::lookup(std::string_view code, std::uint32_t& cid) const noexcept {
  const std::size_t l = code.size();
  if (l < 1 || l > 4 || (lengths_ & (1u << l)) == 0) return false;
  std::uint32_t v = 0;
  // Code bytes are read big-endian, the same way the builder's values are formed.
  for (unsigned char c : code) v = (v << 8) | c;
  const Table& t = tables_[l - 1];
  const std::uint32_t lead = static_cast<unsigned char>(code[0]);
  // The range that may hold v is the last one starting at or before it:
  // among those sharing its first byte, else the one before them.
  const auto begin = t.ranges.begin() + t.lead[lead];
  const auto end = t.ranges.begin() + t.lead[lead + 1];
  auto at = std::upper_bound(begin, end, v, [](std::uint32_t value, const Range& r) { return value < r.first; });
  // If the bucket has no range at or before v, the range just before the bucket may still reach v.
  // For example, 0x10FF..0x2005 holds 0x2001 even though the 0x20 bucket is empty. A miss happens
  // only when no range starts at or before v.
  if (at == t.ranges.begin()) return false;
  const Range& r = *std::prev(at);
  if (v > r.last) return false;
  // Unsigned arithmetic makes the CID wrap modulo 2^32.
  cid = r.cid + (v - r.first);
  return true;
}

std::size_t CodeRanges::size() const noexcept {
  std::size_t n = 0;
  for (const Table& t : tables_) n += t.ranges.size();
  return n;
}

std::size_t CodeRanges::bytes() const noexcept {
  std::size_t n = sizeof(CodeRanges);
  // The estimate counts vector capacities, not sizes.
  for (const Table& t : tables_) n += t.ranges.capacity() * sizeof(Range) + t.lead.capacity() * sizeof(std::uint32_t);
  return n;
}

}  // namespace vantrel::font
