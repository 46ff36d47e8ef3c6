// Code trees of the CCITT Group 4 decoder: two-way branches walked one bit
// at a time until a leaf. The four process-wide trees are built on first use
// and then shared read-only by every decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace vantrel::codec {

// A coding mode of T.4 two-dimensional coding and T.6.
struct Mode {
  enum class Kind : std::uint8_t { Vertical, Horizontal, Pass, Uncompressed, Extension, Eofb };
  Kind kind = Kind::Vertical;
  // Vertical: the offset dx (-3..+3); Extension: its number (1..7); else 0.
  std::int32_t value = 0;
  friend bool operator==(const Mode&, const Mode&) = default;
};

// The value at a leaf: a run length (white and black trees), a mode (mode
// tree) or an uncompressed-mode text of '0', '1' and 'T' (uncompressed tree).
using HuffValue = std::variant<std::int32_t, Mode, std::string>;

class HuffNode {
 public:
  struct Empty {};
  struct Branch {
    std::unique_ptr<HuffNode> zero;  // child for bit 0
    std::unique_ptr<HuffNode> one;   // child for bit 1
  };
  struct Leaf {
    HuffValue value;
  };

  // An Empty node.
  HuffNode() = default;

  // Adds `value` under `code` ('1' selects the bit-1 child, any other
  // character the bit-0 child). A code running into or through a leaf throws
  // PdfError::invalid_argument("Conflicting Huffman codes"); a code added twice
  // keeps the later value; an empty code changes nothing.
  void add(HuffValue value, std::string_view code);

  bool is_empty() const { return std::holds_alternative<Empty>(node_); }
  const Branch* branch() const { return std::get_if<Branch>(&node_); }
  const Leaf* leaf() const { return std::get_if<Leaf>(&node_); }
  // The child of a Branch for `bit`.
  const HuffNode& child(bool bit) const { return bit ? *branch()->one : *branch()->zero; }

 private:
  std::variant<Empty, Branch, Leaf> node_;
};

HuffNode build_mode_tree();
HuffNode build_white_tree();
HuffNode build_black_tree();
HuffNode build_uncompressed_tree();

// The process-wide trees, each built on its first access (thread-safely) and
// never destroyed. Each root is a Branch.
const HuffNode& MODE_TREE();
const HuffNode& WHITE_TREE();
const HuffNode& BLACK_TREE();
const HuffNode& UNCOMPRESSED_TREE();

}  // namespace vantrel::codec
