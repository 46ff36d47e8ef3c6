// Character codes mapped to CIDs as ranges: for each code length (one to
// four bytes), sorted, disjoint ranges of code values whose CIDs count up
// from the CID of the range's first code. A range costs one entry however
// many codes it covers, so a CMap program's map grows with its lines, not
// with the codes its lines name. A code is found by a binary search among
// the ranges that start with its first byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace vantrel::font {

class CodeRanges {
 public:
  // Codes first..last; code first + i has the CID cid + i (modulo 2^32).
  struct Range {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t cid = 0;
  };

  // Collects ranges, a later one replacing what earlier ones gave its codes.
  class Builder {
   public:
    // Codes of `length` bytes (1..4; values must fit that length).
    void assign(std::size_t length, std::uint32_t first, std::uint32_t last, std::uint32_t cid);
    // Every range of `table`, over what was assigned before.
    void assign(const CodeRanges& table);
    // Adjacent ranges whose CIDs continue one another become one.
    CodeRanges finish() &&;

   private:
    struct Span {
      std::uint32_t last;
      std::uint32_t cid;
    };
    std::array<std::map<std::uint32_t, Span>, 4> spans_;
  };

  // The CID of the code (code.size() bytes, 1..4), if a range holds it.
  bool lookup(std::string_view code, std::uint32_t& cid) const noexcept;
  // Bit l set when some range holds codes of l bytes.
  unsigned lengths() const noexcept { return lengths_; }
  bool empty() const noexcept { return lengths_ == 0; }
  // Ranges in all.
  std::size_t size() const noexcept;
  // Estimated bytes held.
  std::size_t bytes() const noexcept;

  // f(length, range) for every range, by length, then by first code.
  template <class F>
  void for_each(F&& f) const {
    for (std::size_t l = 1; l <= 4; ++l)
      for (const Range& r : tables_[l - 1].ranges) f(l, r);
  }

 private:
  struct Table {
    std::vector<Range> ranges;  // by first code
    // lead[b]: the index of the first range whose first code's first byte
    // is b or more (257 entries; empty when there are no ranges).
    std::vector<std::uint32_t> lead;
  };
  std::array<Table, 4> tables_;
  unsigned lengths_ = 0;
};

}  // namespace vantrel::font
