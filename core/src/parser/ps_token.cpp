/*
 * Implements PSToken's copying, assignment, teardown and deep equality. The Tree adapter gives the
 * shared tree_walk routines an array's elements and a dictionary's entries, so nested tokens are
 * handled by a work list rather than by recursion. The walks handle one node at a time through
 * copy_shallow and same_shell.
 */
#include "parser/ps_token.h"

#include "model/tree_walk.h"

namespace vantrel::parser {

// Children of a token for the shared walks: an array's elements and a
// dictionary's entries.
struct PSToken::Tree {
  static Array* array(PSToken& t) noexcept { return t.if_array(); }
  static Dict* dict(PSToken& t) noexcept { return t.if_dict(); }
  static void copy_shell(const PSToken& s, PSToken& d) { d.copy_shallow(s); }
  // Containers of one kind match here; the walk compares their children itself.
  static bool same_shell(const PSToken& a, const PSToken& b) noexcept {
    if (a.kind_ != b.kind_) return false;
    return a.is_array() || a.is_dict() || scalar_equal(a, b);
  }
};

PSToken& PSToken::operator=(const PSToken& o) {
  if (this != &o) {
    // Copying first leaves *this untouched if the copy throws.
    PSToken tmp(o);
    *this = std::move(tmp);
  }
  return *this;
}

PSToken& PSToken::operator=(PSToken&& o) noexcept {
  if (this != &o) {
    // Through a temporary, since o may live inside this token.
    PSToken tmp(std::move(o));
    // move_from places the payload without destroying, so the old payload must go first.
    destroy();
    move_from(std::move(tmp));
  }
  return *this;
}

void PSToken::destroy_container() noexcept {
  model::tree_walk::release_nested<Tree>(*this);
  if (kind_ == TokenKind::Array)
    u_.arr.~Array();
  else
    u_.dict.~Dict();
}

void PSToken::copy_shallow(const PSToken& o) {
  destroy();
  // Until kind_ is set below, the token is a valid Int 0, so a throwing copy leaves something
  // destroy() can handle.
  kind_ = TokenKind::Int;
  u_.i = 0;
  switch (o.kind_) {
    case TokenKind::Int: u_.i = o.u_.i; break;
    case TokenKind::Real: u_.r = o.u_.r; break;
    case TokenKind::Bool: u_.b = o.u_.b; break;
    case TokenKind::Literal: new (&u_.lit) PSLiteral(o.u_.lit); break;
    case TokenKind::Keyword: new (&u_.kw) Keyword(o.u_.kw); break;
    case TokenKind::String: new (&u_.str) StringT(o.u_.str); break;
    // The container starts empty; deep_copy fills in the elements.
    case TokenKind::Array: new (&u_.arr) Array(); break;
    case TokenKind::Dict: new (&u_.dict) Dict(); break;
  }
  kind_ = o.kind_;
}

void PSToken::copy_from(const PSToken& src) { model::tree_walk::deep_copy<Tree>(src, *this); }

bool PSToken::scalar_equal(const PSToken& a, const PSToken& b) noexcept {
  switch (a.kind_) {
    case TokenKind::Int: return a.u_.i == b.u_.i;
    case TokenKind::Real: return a.u_.r == b.u_.r;
    case TokenKind::Bool: return a.u_.b == b.u_.b;
    case TokenKind::Literal: return a.u_.lit == b.u_.lit;
    case TokenKind::Keyword: return a.u_.kw == b.u_.kw;
    case TokenKind::String: return a.u_.str == b.u_.str;
    // Containers fall here, but same_shell never asks about them.
    default: return false;
  }
}

bool operator==(const PSToken& a, const PSToken& b) { return model::tree_walk::deep_equal<PSToken::Tree>(a, b); }

}  // namespace vantrel::parser
