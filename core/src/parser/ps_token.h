// Token values shared by the lexer, the PostScript stack parser, the content
// tokenizer and the Python conversions; and PSLiteral, a name as a value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "model/hash.h"
#include "parser/keyword.h"

namespace vantrel::parser {

// A literal name (without its slash) held as a value of its own.
class PSLiteral {
 public:
  PSLiteral() = default;
  explicit PSLiteral(std::string name) : name_(std::move(name)) {}
  static PSLiteral create(std::string_view name) { return PSLiteral(std::string(name)); }
  const std::string& name() const noexcept { return name_; }
  friend bool operator==(const PSLiteral&, const PSLiteral&) = default;

 private:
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
  using Dict = std::unordered_map<std::string, PSToken, model::SeededHash, std::equal_to<>>;
  using Value = std::variant<std::int64_t, double, bool, PSLiteral, Keyword, StringT, Array, Dict>;

  PSToken() noexcept = default;  // Int 0
  PSToken(std::int64_t i) noexcept : v_(i) {}
  PSToken(int i) noexcept : v_(std::int64_t{i}) {}
  PSToken(double d) noexcept : v_(d) {}
  PSToken(bool b) noexcept : v_(b) {}
  PSToken(PSLiteral l) noexcept : v_(std::move(l)) {}
  PSToken(Keyword k) noexcept : v_(std::move(k)) {}
  PSToken(Keyword::Id k) noexcept : v_(Keyword(k)) {}
  PSToken(StringT s) noexcept : v_(std::move(s)) {}
  PSToken(Array a) noexcept : v_(std::move(a)) {}
  PSToken(Dict d) noexcept : v_(std::move(d)) {}
  PSToken(const char*) = delete;  // would silently become a Bool

  static PSToken literal(std::string name) { return PSToken(PSLiteral(std::move(name))); }
  static PSToken string(std::string bytes) { return PSToken(StringT{std::move(bytes)}); }

  // Copies, destruction and comparison walk nested tokens with a work list,
  // not recursion, so depth is bounded by memory, not by the thread's stack.
  PSToken(const PSToken& o);
  PSToken(PSToken&&) noexcept = default;
  PSToken& operator=(const PSToken& o);
  PSToken& operator=(PSToken&&) noexcept = default;
  ~PSToken();

  TokenKind kind() const noexcept { return static_cast<TokenKind>(v_.index()); }
  bool is_int() const noexcept { return kind() == TokenKind::Int; }
  bool is_real() const noexcept { return kind() == TokenKind::Real; }
  bool is_bool() const noexcept { return kind() == TokenKind::Bool; }
  bool is_literal() const noexcept { return kind() == TokenKind::Literal; }
  bool is_keyword() const noexcept { return kind() == TokenKind::Keyword; }
  bool is_string() const noexcept { return kind() == TokenKind::String; }
  bool is_array() const noexcept { return kind() == TokenKind::Array; }
  bool is_dict() const noexcept { return kind() == TokenKind::Dict; }
  // True for the keyword `id` (Keyword::Unknown matches any unknown word).
  bool is_keyword(Keyword::Id id) const noexcept {
    auto* k = std::get_if<Keyword>(&v_);
    return k && k->id() == id;
  }

  // Views of the payload: nullptr when the kind differs.
  const std::int64_t* if_int() const noexcept { return std::get_if<std::int64_t>(&v_); }
  const double* if_real() const noexcept { return std::get_if<double>(&v_); }
  const bool* if_bool() const noexcept { return std::get_if<bool>(&v_); }
  const std::string* if_literal() const noexcept {
    auto* l = std::get_if<PSLiteral>(&v_);
    return l ? &l->name() : nullptr;
  }
  const Keyword* if_keyword() const noexcept { return std::get_if<Keyword>(&v_); }
  const std::string* if_string() const noexcept {
    auto* s = std::get_if<StringT>(&v_);
    return s ? &s->bytes : nullptr;
  }
  const Array* if_array() const noexcept { return std::get_if<Array>(&v_); }
  Array* if_array() noexcept { return std::get_if<Array>(&v_); }
  const Dict* if_dict() const noexcept { return std::get_if<Dict>(&v_); }
  Dict* if_dict() noexcept { return std::get_if<Dict>(&v_); }

  const Value& value() const noexcept { return v_; }
  Value& value() noexcept { return v_; }

  // Same kind and equal payloads; reals compare as floats (NaN equals
  // nothing), arrays element by element, dictionaries whatever their order.
  friend bool operator==(const PSToken& a, const PSToken& b);

 private:
  void copy_from(const PSToken& src);
  void release_nested() noexcept;

  Value v_;
};

}  // namespace vantrel::parser
