// The content tokenizer's upper layer: assembles arrays, dictionaries and
// procedures, holds operands until their operator arrives, collects inline
// images (BI, dictionary, ID, data, EI) and recovers from lexical errors by
// restarting one byte further on. Nothing leaves it as an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "error/input_limits.h"
#include "interp/content_lexer.h"
#include "parser/ps_token.h"

namespace vantrel::interp {

// What the tokenizer hands to the interpreter.
struct ContentToken {
  enum class Kind : std::uint8_t { Operand, Keyword, InlineImage };

  static ContentToken operand(parser::PSToken t) { return ContentToken{Kind::Operand, std::move(t), {}, {}}; }
  static ContentToken keyword(parser::Keyword k) {
    return ContentToken{Kind::Keyword, parser::PSToken(std::move(k)), {}, {}};
  }
  static ContentToken inline_image(parser::PSToken::Dict dict, std::string data) {
    return ContentToken{Kind::InlineImage, parser::PSToken(), std::move(dict), std::move(data)};
  }

  // The keyword of a Keyword token.
  const parser::Keyword& as_keyword() const { return *token.if_keyword(); }

  Kind kind;
  parser::PSToken token;      // the operand, or the keyword
  parser::PSToken::Dict dict;  // inline image dictionary (keys as written)
  std::string data;            // inline image data
};

class PDFContentParser {
 public:
  // Takes the content's decoded streams in order; empty ones are dropped.
  explicit PDFContentParser(std::vector<std::string> streams);
  // Over bytes the caller keeps alive for the parser's lifetime.
  explicit PDFContentParser(std::span<const std::string_view> borrowed);

  // The next token with its position; nothing once the content is exhausted
  // (and on every later call).
  std::optional<std::pair<std::size_t, ContentToken>> next_with_pos();
  std::optional<ContentToken> next();

  // The interpreter's reading: runs to the next operator (into `kw`), inline
  // image (into `dict` and `data`, with no operands) or the end. The
  // operands of that operator are then in operands(), until the next call;
  // at the end they hold any operands that no operator took.
  enum class Step : std::uint8_t { End, Keyword, InlineImage };
  Step next_operation(parser::Keyword& kw, parser::PSToken::Dict& dict, std::string& data);
  std::vector<parser::PSToken>& operands() noexcept { return operands_; }

  std::size_t total_len() const noexcept { return total_len_; }
  void disable_recovery_memos() noexcept { lexer_.disable_recovery_memos(); }

 private:
  enum class CtxKind : std::uint8_t { Array, Dict, Proc };
  struct Context {
    std::size_t pos;
    CtxKind kind;
    std::vector<parser::PSToken> items;
  };

  // Runs until an operator, an inline image or the end. The operands stay
  // in operands_ / operand_pos_; the position of the operator or image is
  // in *at.
  Step step(parser::Keyword& kw, parser::PSToken::Dict& dict, std::string& data, std::size_t& at);
  // Routes one delimiter keyword ("[", "]", "<<", ">>", "{", "}"); true when it was one.
  bool route_structural(parser::Keyword::Id id, std::size_t start);
  void push_value(parser::PSToken&& value, std::size_t start);
  // Past 2 x kMaxContentOperands pending operands, the oldest beyond the cap
  // go. Checked before every token, so only the check is inline.
  void make_room() {
    if (operands_.size() >= 2 * limits::kMaxContentOperands) [[unlikely]]
      drop_oldest();
  }
  void drop_oldest();
  // An empty item list for a new container, with the capacity of one whose
  // array has been handed on and dropped, when there is one.
  std::vector<parser::PSToken> take_items();
  // Keeps the item lists of the arrays among the operands the last operator
  // had, emptied, for the next containers.
  void recycle_operand_arrays();

  SegmentedContentLexer lexer_;
  std::size_t pos_ = 0;
  std::size_t total_len_ = 0;
  bool done_ = false;
  bool in_inline_dict_ = false;
  bool want_positions_ = false;  // operand positions are kept for next_with_pos only
  std::vector<parser::PSToken> operands_;
  std::vector<std::size_t> operand_pos_;
  std::vector<Context> contexts_;
  // Openers past the nesting cap not yet closed: their contents are dropped.
  std::size_t overflow_ = 0;
  // Items held by the open contexts, all levels together.
  std::size_t held_ = 0;
  std::deque<std::pair<std::size_t, ContentToken>> pending_;
  // Emptied item lists kept for reuse: text arrays (TJ) come one per
  // operator, and each would otherwise grow a fresh list from nothing.
  std::vector<std::vector<parser::PSToken>> spare_items_;
  // Set when an array joins the operands: only then is there a list to keep.
  bool arrays_out_ = false;
};

// The inline-image pairing of a dictionary's items: a name takes the item
// after it as its value (a later equal key wins), anything else in a key's
// place is skipped on its own, a last name without a value is dropped.
parser::PSToken::Dict build_dict(std::vector<parser::PSToken>&& items);

}  // namespace vantrel::interp
