/*
 * Builds the four code trees of the Group 4 decoder from the code tables: HuffNode::add grows
 * Empty nodes into branches along each code's bits and puts the value in a leaf at its end. Each
 * accessor builds its tree once, on first call, and keeps it for the rest of the process.
 */
#include "codec/ccitt_tree.h"

#include <utility>

#include "error/error.h"

namespace vantrel::codec {
namespace {

struct RunCode {
  const char* code;
  std::int32_t run;
};
struct ModeCode {
  const char* code;
  Mode::Kind kind;
  std::int32_t value;
};
struct UncompressedCode {
  const char* code;
  const char* text;
};

#include "codec/ccitt_codes.inc"

[[noreturn]] void conflict() { throw PdfError::invalid_argument("Conflicting Huffman codes"); }

HuffNode::Branch empty_branch() {
  return HuffNode::Branch{std::make_unique<HuffNode>(), std::make_unique<HuffNode>()};
}

template <std::size_t N>
HuffNode run_tree(const RunCode (&codes)[N]) {
  HuffNode root;
  for (const RunCode& c : codes) root.add(c.run, c.code);
  return root;
}

}  // namespace

void HuffNode::add(HuffValue value, std::string_view code) {
  if (code.empty()) return;
  HuffNode* node = this;
  // Every character but the last picks a child to descend into, creating branches as needed; the
  // last picks the slot for the leaf, so "011" descends zero, then one, and fills the one child.
  for (std::size_t i = 0; i + 1 < code.size(); ++i) {
    if (node->leaf()) conflict();
    if (node->is_empty()) node->node_ = empty_branch();
    Branch& b = std::get<Branch>(node->node_);
    node = code[i] == '1' ? b.one.get() : b.zero.get();
  }
  if (node->leaf()) conflict();
  if (node->is_empty()) node->node_ = empty_branch();
  Branch& b = std::get<Branch>(node->node_);
  auto& slot = code.back() == '1' ? b.one : b.zero;
  // Assignment replaces what the slot held, so a repeated code keeps the later value.
  slot->node_ = Leaf{std::move(value)};
}

HuffNode build_mode_tree() {
  HuffNode root;
  for (const ModeCode& c : kModeCodes) root.add(Mode{c.kind, c.value}, c.code);
  return root;
}

HuffNode build_white_tree() { return run_tree(kWhiteCodes); }
HuffNode build_black_tree() { return run_tree(kBlackCodes); }

HuffNode build_uncompressed_tree() {
  HuffNode root;
  for (const UncompressedCode& c : kUncompressedCodes) root.add(std::string(c.text), c.code);
  return root;
}

const HuffNode& MODE_TREE() {
  // The heap tree is never deleted, so every reference handed out stays valid.
  static const HuffNode* t = new HuffNode(build_mode_tree());
  return *t;
}
const HuffNode& WHITE_TREE() {
  static const HuffNode* t = new HuffNode(build_white_tree());
  return *t;
}
const HuffNode& BLACK_TREE() {
  static const HuffNode* t = new HuffNode(build_black_tree());
  return *t;
}
const HuffNode& UNCOMPRESSED_TREE() {
  static const HuffNode* t = new HuffNode(build_uncompressed_tree());
  return *t;
}

}  // namespace vantrel::codec
