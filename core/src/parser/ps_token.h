// Token values shared by the lexer, the PostScript stack parser, the content
// tokenizer and the Python conversions; and PSLiteral, a name as a value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <new>
#include <vector>

#include "model/hash.h"
#include "model/ordered_dict.h"
#include "parser/keyword.h"

namespace vantrel::parser {

// A literal name (without its slash) held as a value of its own.
class PSLiteral {
 public:
  PSLiteral() = default;
  explicit PSLiteral(std::string name) : name_(std::move(name)) {}
  PSLiteral(const char* data, std::size_t size) : name_(data, size) {}
  static PSLiteral create(std::string_view name) { return PSLiteral(std::string(name)); }
  const std::string& name() const noexcept { return name_; }
  friend bool operator==(const PSLiteral&, const PSLiteral&) = default;

 private:
  friend class PSToken;
  std::string name_;
};

// Kinds in declaration order; the order is part of the contract.
enum class TokenKind : std::uint8_t { Int, Real, Bool, Literal, Keyword, String, Array, Dict };

class PSToken {
 public:
  struct StringT {
    std::string bytes;  // raw bytes, no text decoding
    friend bool operator==(const StringT&, const StringT&) = default;
  };
  using Array = std::vector<PSToken>;
  using Dict = model::OrderedDict<PSToken>;

  PSToken() noexcept : kind_(TokenKind::Int) { u_.i = 0; }
  PSToken(std::int64_t i) noexcept : kind_(TokenKind::Int) { u_.i = i; }
  PSToken(int i) noexcept : PSToken(std::int64_t{i}) {}
  PSToken(double d) noexcept : kind_(TokenKind::Real) { u_.r = d; }
  PSToken(bool b) noexcept : kind_(TokenKind::Bool) { u_.b = b; }
  PSToken(PSLiteral l) noexcept : kind_(TokenKind::Literal) { new (&u_.lit) PSLiteral(std::move(l)); }
  PSToken(Keyword k) noexcept : kind_(TokenKind::Keyword) { new (&u_.kw) Keyword(std::move(k)); }
  PSToken(Keyword::Id k) noexcept : kind_(TokenKind::Keyword) { new (&u_.kw) Keyword(k); }
  PSToken(StringT s) noexcept : kind_(TokenKind::String) { new (&u_.str) StringT(std::move(s)); }
  PSToken(Array a) noexcept : kind_(TokenKind::Array) { new (&u_.arr) Array(std::move(a)); }
  PSToken(Dict d) noexcept : kind_(TokenKind::Dict) { new (&u_.dict) Dict(std::move(d)); }
  PSToken(const char*) = delete;  // would silently become a Bool

  static PSToken literal(std::string name) { return PSToken(PSLiteral(std::move(name))); }
  static PSToken string(std::string bytes) { return PSToken(StringT{std::move(bytes)}); }

  // Copies, destruction and comparison walk nested tokens with a work list,
  // not recursion, so depth is bounded by memory, not by the thread's stack.
  // Moves and scalar kinds stay inline: the lexer hands out many tokens.
  PSToken(const PSToken& o) : kind_(TokenKind::Int) {
    u_.i = 0;
    copy_from(o);
  }
  PSToken(PSToken&& o) noexcept { move_from(std::move(o)); }
  PSToken& operator=(const PSToken& o);
  PSToken& operator=(PSToken&& o) noexcept;
  ~PSToken() { destroy(); }

  TokenKind kind() const noexcept { return kind_; }
  bool is_int() const noexcept { return kind_ == TokenKind::Int; }
  bool is_real() const noexcept { return kind_ == TokenKind::Real; }
  bool is_bool() const noexcept { return kind_ == TokenKind::Bool; }
  bool is_literal() const noexcept { return kind_ == TokenKind::Literal; }
  bool is_keyword() const noexcept { return kind_ == TokenKind::Keyword; }
  bool is_string() const noexcept { return kind_ == TokenKind::String; }
  bool is_array() const noexcept { return kind_ == TokenKind::Array; }
  bool is_dict() const noexcept { return kind_ == TokenKind::Dict; }
  // True for the keyword `id` (Keyword::Unknown matches any unknown word).
  bool is_keyword(Keyword::Id id) const noexcept { return kind_ == TokenKind::Keyword && u_.kw.id() == id; }

  // Views of the payload: nullptr when the kind differs.
  const std::int64_t* if_int() const noexcept { return kind_ == TokenKind::Int ? &u_.i : nullptr; }
  const double* if_real() const noexcept { return kind_ == TokenKind::Real ? &u_.r : nullptr; }
  const bool* if_bool() const noexcept { return kind_ == TokenKind::Bool ? &u_.b : nullptr; }
  const std::string* if_literal() const noexcept { return kind_ == TokenKind::Literal ? &u_.lit.name() : nullptr; }
  const Keyword* if_keyword() const noexcept { return kind_ == TokenKind::Keyword ? &u_.kw : nullptr; }
  const std::string* if_string() const noexcept { return kind_ == TokenKind::String ? &u_.str.bytes : nullptr; }
  std::string* if_string() noexcept { return kind_ == TokenKind::String ? &u_.str.bytes : nullptr; }
  const Array* if_array() const noexcept { return kind_ == TokenKind::Array ? &u_.arr : nullptr; }
  Array* if_array() noexcept { return kind_ == TokenKind::Array ? &u_.arr : nullptr; }
  const Dict* if_dict() const noexcept { return kind_ == TokenKind::Dict ? &u_.dict : nullptr; }
  Dict* if_dict() noexcept { return kind_ == TokenKind::Dict ? &u_.dict : nullptr; }

  // Same kind and equal payloads; reals compare as floats (NaN equals
  // nothing), arrays element by element, dictionaries whatever their order.
  friend bool operator==(const PSToken& a, const PSToken& b);

 private:
  friend class PSBaseParser;
  struct Tree;
  // For the lexer, which builds each token once, in place, over a fresh
  // Int token (so there is nothing to destroy first).
  void init_int(std::int64_t v) noexcept { u_.i = v; }
  void init_real(double v) noexcept {
    kind_ = TokenKind::Real;
    u_.r = v;
  }
  void init_bool(bool v) noexcept {
    kind_ = TokenKind::Bool;
    u_.b = v;
  }
  void init_keyword(Keyword::Id id) noexcept {
    new (&u_.kw) Keyword(id);
    kind_ = TokenKind::Keyword;
  }
  void init_keyword(std::string_view word) {
    new (&u_.kw) Keyword(Keyword::from_bytes(word));
    kind_ = TokenKind::Keyword;
  }
  void init_literal(std::string_view name) {
    new (&u_.lit) PSLiteral(name.data(), name.size());
    kind_ = TokenKind::Literal;
  }
  void init_literal(std::string&& name) noexcept {
    new (&u_.lit) PSLiteral(std::move(name));
    kind_ = TokenKind::Literal;
  }
  std::string& init_string() noexcept {
    new (&u_.str) StringT();
    kind_ = TokenKind::String;
    return u_.str.bytes;
  }

  union Payload {
    Payload() noexcept {}
    ~Payload() {}
    std::int64_t i;
    double r;
    bool b;
    PSLiteral lit;
    Keyword kw;
    StringT str;
    Array arr;
    Dict dict;
  };

  // Leaves *this in a valid state of o's kind, taking o's payload.
  [[gnu::always_inline]] void move_from(PSToken&& o) noexcept {
    kind_ = o.kind_;
    switch (kind_) {
      case TokenKind::Int: u_.i = o.u_.i; break;
      case TokenKind::Real: u_.r = o.u_.r; break;
      case TokenKind::Bool: u_.b = o.u_.b; break;
      case TokenKind::Literal: new (&u_.lit) PSLiteral(std::move(o.u_.lit)); break;
      case TokenKind::Keyword: new (&u_.kw) Keyword(std::move(o.u_.kw)); break;
      case TokenKind::String: new (&u_.str) StringT(std::move(o.u_.str)); break;
      case TokenKind::Array: new (&u_.arr) Array(std::move(o.u_.arr)); break;
      case TokenKind::Dict: new (&u_.dict) Dict(std::move(o.u_.dict)); break;
    }
  }
  void destroy() noexcept {
    switch (kind_) {
      case TokenKind::Int:
      case TokenKind::Real:
      case TokenKind::Bool: break;
      case TokenKind::Literal: u_.lit.~PSLiteral(); break;
      case TokenKind::Keyword: u_.kw.~Keyword(); break;
      case TokenKind::String: u_.str.~StringT(); break;
      case TokenKind::Array:
      case TokenKind::Dict: destroy_container(); break;
    }
  }
  // Copies o's payload, whose kind may nest, into *this (an Int).
  void copy_from(const PSToken& o);
  // Copies a payload that does not nest (an array or dictionary is copied empty).
  void copy_shallow(const PSToken& o);
  void destroy_container() noexcept;
  static bool scalar_equal(const PSToken& a, const PSToken& b) noexcept;

  TokenKind kind_;
  Payload u_;
};

}  // namespace vantrel::parser
