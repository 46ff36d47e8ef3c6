/*
 * Turns the lexer's tokens into whole values. An opening delimiter moves the current level's
 * values into a Context and starts an empty level; a matching closer wraps that level's values
 * into one array or dictionary token and pushes it onto the restored level. Values move to
 * results_ only when no container is open, so next_object hands out top-level values in input
 * order, each with its starting offset.
 */
#include "parser/stack_parser.h"

#include <string>
#include <utility>

#include "error/error.h"
#include "error/input_limits.h"

namespace vantrel::parser {

namespace {

const char kArray[] = "array";
const char kProc[] = "proc";
const char kDict[] = "dict";

// Pairs each name with the value after it; other values and a trailing key
// are dropped, and a repeated key keeps its last value.
PSToken::Dict build_dict(std::vector<PositionedToken>& values) {
  PSToken::Dict d;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string* key = values[i].second.if_literal();
    // A literal with no value after it is dropped, and a non-literal in key position is skipped on
    // its own, so [/A 1 2 /B 3] gives A=1 and B=3.
    if (!key || i + 1 >= values.size()) continue;
    d.insert_or_assign(*key, std::move(values[i + 1].second));
    ++i;
  }
  return d;
}

}  // namespace

PSStackParser PSStackParser::from_bytes(std::string_view bytes) {
  return PSStackParser(PSBaseParser::from_bytes(bytes));
}

void PSStackParser::start_context(std::size_t pos, const char* name) {
  if (context_.size() >= limits::kMaxNesting)
    throw PdfError::token(pos, "nesting deeper than " + std::to_string(limits::kMaxNesting) + " levels");
  // The new container starts empty; end_context puts the saved values back.
  context_.push_back(Context{pos, name, std::move(stack_)});
  stack_.clear();
}

std::optional<std::pair<std::size_t, std::vector<PositionedToken>>> PSStackParser::end_context(
    const char* name) {
  // A closer that does not match the innermost container, or one with none open, is ignored: in [1
  // } 2] the brace is dropped and the array holds 1 and 2.
  if (context_.empty() || context_.back().name != name) return std::nullopt;
  Context ctx = std::move(context_.back());
  context_.pop_back();
  std::vector<PositionedToken> values = std::move(stack_);
  stack_ = std::move(ctx.saved);
  return std::pair(ctx.pos, std::move(values));
}

std::optional<PositionedToken> PSStackParser::next_object() {
  while (results_.empty()) {
    std::optional<PositionedToken> next = base_.next_token();
    // Values inside containers still open at this point are never returned.
    if (!next) return std::nullopt;
    auto& [pos, token] = *next;
    if (const Keyword* kw = token.if_keyword()) {
      switch (kw->id()) {
        case Keyword::ArrayStart:
          start_context(pos, kArray);
          break;
        case Keyword::BraceOpen:
          start_context(pos, kProc);
          break;
        case Keyword::DictStart:
          start_context(pos, kDict);
          break;
        case Keyword::ArrayEnd:
        case Keyword::BraceClose:
          // Both closers build the same Array token, so a procedure comes out shaped like an
          // array.
          if (auto done = end_context(kw->id() == Keyword::ArrayEnd ? kArray : kProc)) {
            PSToken::Array items;
            items.reserve(done->second.size());
            for (auto& v : done->second) items.push_back(std::move(v.second));
            push(done->first, PSToken(std::move(items)));
          }
          break;
        case Keyword::DictEnd:
          if (auto done = end_context(kDict)) push(done->first, PSToken(build_dict(done->second)));
          break;
        default:
          break;  // other keywords are not executed
      }
    } else {
      push(pos, std::move(token));
    }
    // Inside a container, finished values wait on stack_, and the loop keeps reading tokens until
    // something reaches top level.
    if (context_.empty()) {
      for (auto& v : stack_) results_.push_back(std::move(v));
      stack_.clear();
    }
  }
  PositionedToken front = std::move(results_.front());
  results_.pop_front();
  return front;
}

}  // namespace vantrel::parser
