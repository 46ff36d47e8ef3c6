/*
 * Checks that PSToken copies, moves, compares and destroys tokens of every kind correctly. The
 * nested values go as deep as 200000 levels. Two tokens are equal only if they have the same kind
 * and the same value at every level, so NaN never equals NaN and an integer never equals a real.
 * The last test assigns a token from a value held inside itself, by move and by copy.
 */
#include "parser/ps_token.h"

#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "error/input_limits.h"

using namespace vantrel::parser;

namespace {

// Wraps leaf in depth single-element arrays: depth 0 returns leaf itself, and depth 3 gives
// [[[leaf]]].
PSToken nested_arrays(std::size_t depth, PSToken leaf) {
  PSToken t = std::move(leaf);
  for (std::size_t i = 0; i < depth; ++i) {
    PSToken::Array a;
    a.push_back(std::move(t));
    t = PSToken(std::move(a));
  }
  return t;
}

// Each level is a dictionary whose K holds the level below and whose S holds a string, so equality
// has to compare sibling entries as well as the nested value.
PSToken nested_dicts(std::size_t depth) {
  PSToken t(std::int64_t{1});
  for (std::size_t i = 0; i < depth; ++i) {
    PSToken::Dict d;
    d.emplace("K", std::move(t));
    d.emplace("S", PSToken::string("x"));
    t = PSToken(std::move(d));
  }
  return t;
}

}  // namespace

// Tokens nested at the parsers' cap and far past it (as the content
// tokenizer or a Python caller could build) are copied, compared and
// destroyed without exhausting the stack.
TEST(PSToken, DeepNestingIsNotRecursive) {
  // kMaxNesting + 1 and 200000 go past the parsers' cap, showing that PSToken itself accepts such
  // depths when a token is built by hand.
  for (std::size_t depth : {vantrel::limits::kMaxNesting, vantrel::limits::kMaxNesting + 1, std::size_t{200000}}) {
    PSToken a = nested_arrays(depth, PSToken(Keyword::from_bytes("leaf")));
    PSToken b = a;
    EXPECT_TRUE(a == b);
    PSToken c = nested_arrays(depth, PSToken(Keyword::from_bytes("leaf2")));
    // a and c differ only in the innermost keyword, so equality must reach the bottom level before
    // it can answer.
    EXPECT_FALSE(a == c);
    // Copy-assigning over b also tears down b's old tree, which is as deep as the new one.
    b = c;
    EXPECT_TRUE(b == c);
    PSToken d = nested_dicts(depth);
    PSToken e = d;
    EXPECT_TRUE(d == e);
  }
}

TEST(PSToken, KindsCopiesAndEquality) {
  PSToken::Dict dict;
  dict.emplace("A", PSToken(std::int64_t{1}));
  dict.emplace("B", PSToken(PSToken::Array{PSToken(2.5), PSToken::literal("n")}));
  // Nine tokens, two of them keywords with different values, so the pairwise check below also
  // covers tokens of the same kind.
  const PSToken tokens[] = {
      PSToken(std::int64_t{-3}), PSToken(0.5),           PSToken(true),
      PSToken::literal("Name"),  PSToken(Keyword::Tj),   PSToken(Keyword::from_bytes("foo")),
      PSToken::string("bytes"),  PSToken(PSToken::Array{PSToken(1), PSToken::string("s")}),
      PSToken(dict),
  };
  for (std::size_t i = 0; i < std::size(tokens); ++i) {
    PSToken copy = tokens[i];
    EXPECT_TRUE(copy == tokens[i]);
    PSToken moved = std::move(copy);
    EXPECT_TRUE(moved == tokens[i]);
    for (std::size_t j = 0; j < std::size(tokens); ++j) {
      if (j != i) {
        EXPECT_FALSE(tokens[i] == tokens[j]) << i << " " << j;
      }
    }
  }
  const TokenKind kinds[] = {TokenKind::Int,     TokenKind::Real,    TokenKind::Bool,
                             TokenKind::Literal, TokenKind::Keyword, TokenKind::Keyword,
                             TokenKind::String,  TokenKind::Array,   TokenKind::Dict};
  for (std::size_t i = 0; i < std::size(tokens); ++i) EXPECT_EQ(tokens[i].kind(), kinds[i]);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Reals compare like double ==, so a NaN token is not equal even to a copy of itself.
  EXPECT_FALSE(PSToken(nan) == PSToken(nan));
  // The kind is compared before the value: integer 1 and real 1.0 differ.
  EXPECT_FALSE(PSToken(std::int64_t{1}) == PSToken(1.0));
  EXPECT_TRUE(PSToken(Keyword::Tj).is_keyword(Keyword::Tj));
  EXPECT_FALSE(PSToken(Keyword::Tj).is_keyword(Keyword::TJ));
}

TEST(PSToken, AssignmentFromInsideItself) {
  PSToken outer(PSToken::Array{PSToken(PSToken::Array{PSToken::string("inner")})});
  PSToken inner = (*outer.if_array())[0];
  // The source is an element of outer's own array, so its value must be taken before outer's old
  // contents are released; afterwards outer is the inner array.
  outer = std::move((*outer.if_array())[0]);
  EXPECT_TRUE(outer == inner);
  // Copying from inside itself again leaves outer as the string "inner".
  outer = (*outer.if_array())[0];
  EXPECT_EQ(*outer.if_string(), "inner");
}
