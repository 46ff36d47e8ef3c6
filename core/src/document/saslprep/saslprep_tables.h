// The code point tables of SASLprep (generated, see saslprep_tables.cpp):
// sorted, disjoint, inclusive ranges of Unicode scalar values.
#pragma once

#include <cstdint>
#include <span>

namespace vantrel::document::saslprep::tables {

struct CodeRange {
  std::uint32_t lo;
  std::uint32_t hi;
};

extern const std::span<const CodeRange> a1;   // unassigned in Unicode 3.2
extern const std::span<const CodeRange> b1;   // commonly mapped to nothing
extern const std::span<const CodeRange> c12;  // non-ASCII space characters
extern const std::span<const CodeRange> c21;  // ASCII control characters
extern const std::span<const CodeRange> c22;  // non-ASCII control characters
extern const std::span<const CodeRange> c3;   // private use
extern const std::span<const CodeRange> c4;   // non-character code points
extern const std::span<const CodeRange> c6;   // inappropriate for plain text
extern const std::span<const CodeRange> c7;   // inappropriate for canonical representation
extern const std::span<const CodeRange> c8;   // change display properties or deprecated
extern const std::span<const CodeRange> c9;   // tagging characters
extern const std::span<const CodeRange> d1;   // bidirectional R or AL
extern const std::span<const CodeRange> d2;   // bidirectional L

// Binary search over a table.
bool contains(std::span<const CodeRange> table, char32_t cp) noexcept;

}  // namespace vantrel::document::saslprep::tables
