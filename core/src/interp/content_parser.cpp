#include "interp/content_parser.h"

#include "error/input_limits.h"

namespace vantrel::interp {

using parser::Keyword;
using parser::PSToken;

PSToken::Dict build_dict(std::vector<PSToken>&& items) {
  PSToken::Dict d;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string* key = items[i].if_literal();
    if (!key) continue;
    if (i + 1 >= items.size()) break;
    d.insert_or_assign(*key, std::move(items[i + 1]));
    ++i;
  }
  return d;
}

namespace {
// The marker that ends inline data: "~>" for ASCII85 data, else "EI".
std::string_view inline_eos(const PSToken::Dict& dict) {
  auto it = dict.find("F");
  if (it == dict.end()) it = dict.find("Filter");
  if (it == dict.end()) return "EI";
  const PSToken* v = &it->second;
  if (const auto* arr = v->if_array()) {
    if (arr->empty()) return "EI";
    v = &arr->front();
  }
  const std::string* name = v->if_literal();
  if (name && (*name == "A85" || *name == "ASCII85Decode")) return "~>";
  return "EI";
}
}  // namespace

PDFContentParser::PDFContentParser(std::vector<std::string> streams) : lexer_(std::move(streams)) {
  total_len_ = lexer_.total_len();
}

PDFContentParser::PDFContentParser(std::span<const std::string_view> borrowed) : lexer_(borrowed) {
  total_len_ = lexer_.total_len();
}

void PDFContentParser::push_value(PSToken&& value, std::size_t start) {
  if (overflow_ > 0) return;
  if (!contexts_.empty()) {
    // Items past the cap are dropped: open containers stay bounded.
    if (held_ >= limits::kMaxContentOperands) return;
    ++held_;
    contexts_.back().items.push_back(std::move(value));
  } else {
    make_room();
    if (value.is_array()) arrays_out_ = true;
    operands_.push_back(std::move(value));
    if (want_positions_) operand_pos_.push_back(start);
  }
}

// Operators read their operands from the top, so the oldest go first; they
// go in a batch, so that each operand is moved at most once on average.
void PDFContentParser::drop_oldest() {
  const std::size_t drop = operands_.size() - limits::kMaxContentOperands;
  operands_.erase(operands_.begin(), operands_.begin() + static_cast<std::ptrdiff_t>(drop));
  if (operand_pos_.size() >= drop)
    operand_pos_.erase(operand_pos_.begin(), operand_pos_.begin() + static_cast<std::ptrdiff_t>(drop));
}

namespace {
// Item lists kept for reuse, and the largest capacity worth keeping: a list
// grown by one huge array is let go rather than held for the whole content.
constexpr std::size_t kSpareLists = 8;
constexpr std::size_t kSpareCapacity = 1024;
}  // namespace

std::vector<PSToken> PDFContentParser::take_items() {
  if (spare_items_.empty()) return {};
  std::vector<PSToken> items = std::move(spare_items_.back());
  spare_items_.pop_back();
  return items;
}

void PDFContentParser::recycle_operand_arrays() {
  for (PSToken& t : operands_) {
    if (spare_items_.size() >= kSpareLists) return;
    PSToken::Array* a = t.if_array();
    if (!a || a->capacity() == 0 || a->capacity() > kSpareCapacity) continue;
    a->clear();
    spare_items_.push_back(std::move(*a));
  }
}

bool PDFContentParser::route_structural(Keyword::Id id, std::size_t start) {
  CtxKind kind;
  switch (id) {
    case Keyword::ArrayStart: kind = CtxKind::Array; break;
    case Keyword::DictStart: kind = CtxKind::Dict; break;
    case Keyword::BraceOpen: kind = CtxKind::Proc; break;
    case Keyword::ArrayEnd:
    case Keyword::DictEnd:
    case Keyword::BraceClose: {
      if (overflow_ > 0) {
        --overflow_;
        return true;
      }
      if (contexts_.empty()) return true;
      Context ctx = std::move(contexts_.back());
      contexts_.pop_back();
      held_ -= ctx.items.size();
      const CtxKind want = id == Keyword::ArrayEnd ? CtxKind::Array : id == Keyword::DictEnd ? CtxKind::Dict : CtxKind::Proc;
      if (ctx.kind != want) return true;  // a mismatched closer drops the context
      if (ctx.kind == CtxKind::Dict) {
        push_value(PSToken(build_dict(std::move(ctx.items))), ctx.pos);
      } else {
        push_value(PSToken(std::move(ctx.items)), ctx.pos);
      }
      return true;
    }
    default: return false;
  }
  // Nesting deeper than the cap is dropped up to its matching closer.
  if (overflow_ > 0 || contexts_.size() >= limits::kMaxNesting) {
    ++overflow_;
    return true;
  }
  contexts_.push_back(Context{start, kind, take_items()});
  return true;
}

PDFContentParser::Step PDFContentParser::step(Keyword& kw, PSToken::Dict& dict, std::string& data,
                                              std::size_t& at) {
  if (done_) return Step::End;
  std::size_t start = 0;
  bool restart = false;
  for (;;) {
    // Lexed straight into a new operand slot, taken back when it is not one.
    make_room();
    PSToken& tok = operands_.emplace_back();
    const LexStatus st = lexer_.next_token(tok, start, restart);
    restart = false;
    if (st != LexStatus::Token) {
      operands_.pop_back();
      if (st == LexStatus::End) {
        done_ = true;
        contexts_.clear();
        held_ = 0;
        overflow_ = 0;
        return Step::End;
      }
      // Restart one byte after the last good token (or the last restart).
      ++pos_;
      lexer_.set_pos(pos_);
      restart = true;
      continue;
    }
    // Progress: every token moves the restart point on by a byte at least.
    const std::size_t prev = pos_;
    pos_ = lexer_.tell();
    if (pos_ <= prev && prev < total_len_) {
      pos_ = prev + 1;
      lexer_.set_pos(pos_);
    }
    Keyword* k = const_cast<Keyword*>(tok.if_keyword());
    if (!k) {
      if (contexts_.empty() && overflow_ == 0) {
        if (want_positions_) operand_pos_.push_back(start);
      } else {
        // Inside a container (overflow comes only with the deepest level
        // open): the item goes straight from its slot into the container.
        if (overflow_ == 0 && held_ < limits::kMaxContentOperands) {
          ++held_;
          contexts_.back().items.push_back(std::move(tok));
        }
        operands_.pop_back();
      }
      continue;
    }
    const Keyword::Id id = k->id();
    if (id <= Keyword::BraceClose) {
      operands_.pop_back();
      route_structural(id, start);
      continue;
    }
    switch (id) {
      case Keyword::BI:
        operands_.clear();
        operand_pos_.clear();
        in_inline_dict_ = true;
        continue;
      case Keyword::EI:
        operands_.pop_back();
        continue;
      case Keyword::ID:
        if (in_inline_dict_) {
          operands_.pop_back();
          in_inline_dict_ = false;
          dict = build_dict(std::move(operands_));
          operands_.clear();
          operand_pos_.clear();
          data = lexer_.read_inline_data(inline_eos(dict));
          pos_ = lexer_.tell();
          at = start;
          return Step::InlineImage;
        }
        break;
      default: break;
    }
    if (!contexts_.empty() || overflow_ > 0 || in_inline_dict_) {
      PSToken v = std::move(tok);
      operands_.pop_back();
      push_value(std::move(v), start);
      continue;
    }
    kw = std::move(*k);
    operands_.pop_back();
    at = start;
    return Step::Keyword;
  }
}

PDFContentParser::Step PDFContentParser::next_operation(Keyword& kw, PSToken::Dict& dict, std::string& data) {
  if (arrays_out_) {
    arrays_out_ = false;
    recycle_operand_arrays();
  }
  operands_.clear();
  operand_pos_.clear();
  std::size_t at = 0;
  return step(kw, dict, data, at);
}

std::optional<std::pair<std::size_t, ContentToken>> PDFContentParser::next_with_pos() {
  want_positions_ = true;
  if (pending_.empty()) {
    Keyword kw;
    PSToken::Dict dict;
    std::string data;
    std::size_t at = 0;
    const Step s = step(kw, dict, data, at);
    for (std::size_t i = 0; i < operands_.size(); ++i)
      pending_.emplace_back(i < operand_pos_.size() ? operand_pos_[i] : 0,
                            ContentToken::operand(std::move(operands_[i])));
    operands_.clear();
    operand_pos_.clear();
    if (s == Step::Keyword) pending_.emplace_back(at, ContentToken::keyword(std::move(kw)));
    if (s == Step::InlineImage) pending_.emplace_back(at, ContentToken::inline_image(std::move(dict), std::move(data)));
    if (pending_.empty()) return std::nullopt;
  }
  auto front = std::move(pending_.front());
  pending_.pop_front();
  return front;
}

std::optional<ContentToken> PDFContentParser::next() {
  auto t = next_with_pos();
  if (!t) return std::nullopt;
  return std::move(t->second);
}

}  // namespace vantrel::interp
