#include "parser/ps_token.h"

namespace vantrel::parser {

namespace {

bool is_nonempty_container(const PSToken& t) noexcept {
  if (auto* a = t.if_array()) return !a->empty();
  if (auto* d = t.if_dict()) return !d->empty();
  return false;
}

// Moves the non-empty containers among t's children to `work` and drops the
// rest, leaving t without nested tokens.
void take_children(PSToken& t, std::vector<PSToken>& work) {
  if (auto* a = t.if_array()) {
    for (auto& c : *a)
      if (is_nonempty_container(c)) work.push_back(std::move(c));
    a->clear();
  } else if (auto* d = t.if_dict()) {
    for (auto& [k, c] : *d)
      if (is_nonempty_container(c)) work.push_back(std::move(c));
    d->clear();
  }
}

bool has_nested_container(const PSToken& t) noexcept {
  if (auto* a = t.if_array()) {
    for (auto& c : *a)
      if (is_nonempty_container(c)) return true;
  } else if (auto* d = t.if_dict()) {
    for (auto& [k, c] : *d)
      if (is_nonempty_container(c)) return true;
  }
  return false;
}

}  // namespace

PSToken& PSToken::operator=(const PSToken& o) {
  if (this != &o) {
    PSToken tmp(o);
    *this = std::move(tmp);
  }
  return *this;
}

PSToken& PSToken::operator=(PSToken&& o) noexcept {
  if (this != &o) {
    // Through a temporary, since o may live inside this token.
    PSToken tmp(std::move(o));
    destroy();
    move_from(std::move(tmp));
  }
  return *this;
}

void PSToken::destroy_container() noexcept {
  if (has_nested_container(*this)) {
    std::vector<PSToken> work;
    take_children(*this, work);
    while (!work.empty()) {
      PSToken t = std::move(work.back());
      work.pop_back();
      take_children(t, work);
    }
  }
  if (kind_ == TokenKind::Array)
    u_.arr.~Array();
  else
    u_.dict.~Dict();
}

void PSToken::copy_shallow(const PSToken& o) {
  destroy();
  kind_ = TokenKind::Int;
  u_.i = 0;
  switch (o.kind_) {
    case TokenKind::Int: u_.i = o.u_.i; break;
    case TokenKind::Real: u_.r = o.u_.r; break;
    case TokenKind::Bool: u_.b = o.u_.b; break;
    case TokenKind::Literal: new (&u_.lit) PSLiteral(o.u_.lit); break;
    case TokenKind::Keyword: new (&u_.kw) Keyword(o.u_.kw); break;
    case TokenKind::String: new (&u_.str) StringT(o.u_.str); break;
    case TokenKind::Array: new (&u_.arr) Array(); break;
    case TokenKind::Dict: new (&u_.dict) Dict(); break;
  }
  kind_ = o.kind_;
}

void PSToken::copy_from(const PSToken& src) {
  copy_shallow(src);
  if (!is_nonempty_container(src)) return;
  std::vector<std::pair<const PSToken*, PSToken*>> work{{&src, this}};
  while (!work.empty()) {
    auto [s, d] = work.back();
    work.pop_back();
    d->copy_shallow(*s);
    if (auto* a = s->if_array()) {
      // Sized up front, so the element addresses handed to `work` stay valid.
      Array& da = d->u_.arr;
      da.resize(a->size());
      for (std::size_t i = 0; i < a->size(); ++i) work.emplace_back(&(*a)[i], &da[i]);
    } else if (auto* m = s->if_dict()) {
      // Map nodes keep their addresses across rehashing.
      Dict& dm = d->u_.dict;
      dm.reserve(m->size());
      for (auto& [k, v] : *m) work.emplace_back(&v, &dm.try_emplace(k).first->second);
    }
  }
}

bool PSToken::scalar_equal(const PSToken& a, const PSToken& b) noexcept {
  switch (a.kind_) {
    case TokenKind::Int: return a.u_.i == b.u_.i;
    case TokenKind::Real: return a.u_.r == b.u_.r;
    case TokenKind::Bool: return a.u_.b == b.u_.b;
    case TokenKind::Literal: return a.u_.lit == b.u_.lit;
    case TokenKind::Keyword: return a.u_.kw == b.u_.kw;
    case TokenKind::String: return a.u_.str == b.u_.str;
    default: return false;
  }
}

bool operator==(const PSToken& a, const PSToken& b) {
  std::vector<std::pair<const PSToken*, const PSToken*>> work;
  const PSToken* x = &a;
  const PSToken* y = &b;
  for (;;) {
    if (x->kind_ != y->kind_) return false;
    if (auto* xa = x->if_array()) {
      auto& ya = y->u_.arr;
      if (xa->size() != ya.size()) return false;
      for (std::size_t i = 0; i < xa->size(); ++i) work.emplace_back(&(*xa)[i], &ya[i]);
    } else if (auto* xd = x->if_dict()) {
      auto& yd = y->u_.dict;
      if (xd->size() != yd.size()) return false;
      for (auto& [k, v] : *xd) {
        auto it = yd.find(k);
        if (it == yd.end()) return false;
        work.emplace_back(&v, &it->second);
      }
    } else if (!PSToken::scalar_equal(*x, *y)) {
      return false;
    }
    if (work.empty()) return true;
    x = work.back().first;
    y = work.back().second;
    work.pop_back();
  }
}

}  // namespace vantrel::parser
