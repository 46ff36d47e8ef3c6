#include "parser/ps_token.h"

namespace vantrel::parser {

namespace {

bool is_nonempty_container(const PSToken::Value& v) noexcept {
  if (auto* a = std::get_if<PSToken::Array>(&v)) return !a->empty();
  if (auto* d = std::get_if<PSToken::Dict>(&v)) return !d->empty();
  return false;
}

// Moves the non-empty containers among t's children to `work` and drops the
// rest, leaving t without nested tokens.
void take_children(PSToken& t, std::vector<PSToken>& work) {
  if (auto* a = t.if_array()) {
    for (auto& c : *a)
      if (is_nonempty_container(c.value())) work.push_back(std::move(c));
    a->clear();
  } else if (auto* d = t.if_dict()) {
    for (auto& [k, c] : *d)
      if (is_nonempty_container(c.value())) work.push_back(std::move(c));
    d->clear();
  }
}

bool has_nested_container(const PSToken::Value& v) noexcept {
  if (auto* a = std::get_if<PSToken::Array>(&v)) {
    for (auto& c : *a)
      if (is_nonempty_container(c.value())) return true;
  } else if (auto* d = std::get_if<PSToken::Dict>(&v)) {
    for (auto& [k, c] : *d)
      if (is_nonempty_container(c.value())) return true;
  }
  return false;
}

}  // namespace

PSToken::PSToken(const PSToken& o) { copy_from(o); }

PSToken& PSToken::operator=(const PSToken& o) {
  if (this != &o) {
    PSToken tmp(o);
    *this = std::move(tmp);
  }
  return *this;
}

PSToken::~PSToken() {
  if (has_nested_container(v_)) release_nested();
}

void PSToken::release_nested() noexcept {
  std::vector<PSToken> work;
  take_children(*this, work);
  while (!work.empty()) {
    PSToken t = std::move(work.back());
    work.pop_back();
    take_children(t, work);
  }
}

void PSToken::copy_from(const PSToken& src) {
  if (!is_nonempty_container(src.v_)) {
    v_ = src.v_;
    return;
  }
  std::vector<std::pair<const PSToken*, PSToken*>> work{{&src, this}};
  while (!work.empty()) {
    auto [s, d] = work.back();
    work.pop_back();
    if (auto* a = std::get_if<Array>(&s->v_)) {
      // Sized up front, so the element addresses handed to `work` stay valid.
      Array& da = d->v_.emplace<Array>(a->size());
      for (std::size_t i = 0; i < a->size(); ++i) work.emplace_back(&(*a)[i], &da[i]);
    } else if (auto* m = std::get_if<Dict>(&s->v_)) {
      // Map nodes keep their addresses across rehashing.
      Dict& dm = d->v_.emplace<Dict>();
      dm.reserve(m->size());
      for (auto& [k, v] : *m) work.emplace_back(&v, &dm.try_emplace(k).first->second);
    } else {
      d->v_ = s->v_;
    }
  }
}

bool operator==(const PSToken& a, const PSToken& b) {
  if (!is_nonempty_container(a.v_)) return a.v_ == b.v_;
  std::vector<std::pair<const PSToken*, const PSToken*>> work{{&a, &b}};
  while (!work.empty()) {
    auto [x, y] = work.back();
    work.pop_back();
    if (x->v_.index() != y->v_.index()) return false;
    if (auto* xa = std::get_if<PSToken::Array>(&x->v_)) {
      auto& ya = std::get<PSToken::Array>(y->v_);
      if (xa->size() != ya.size()) return false;
      for (std::size_t i = 0; i < xa->size(); ++i) work.emplace_back(&(*xa)[i], &ya[i]);
    } else if (auto* xd = std::get_if<PSToken::Dict>(&x->v_)) {
      auto& yd = std::get<PSToken::Dict>(y->v_);
      if (xd->size() != yd.size()) return false;
      for (auto& [k, v] : *xd) {
        auto it = yd.find(k);
        if (it == yd.end()) return false;
        work.emplace_back(&v, &it->second);
      }
    } else if (!(x->v_ == y->v_)) {
      return false;
    }
  }
  return true;
}

}  // namespace vantrel::parser
