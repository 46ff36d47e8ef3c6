// Interning a graphics-state colour in the page arena without building a
// component list on the heap: the components are the same as
// Color::to_vec's (an uncoloured pattern gives its innermost base's, a
// coloured pattern none).
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <variant>

#include "arena/page_arena.h"
#include "model/color.h"

namespace vantrel::layout {

inline arena::ColorId intern_color(const arena::ArenaContext& arena, const model::Color& color) {
  const model::Color* c = &color;
  while (const auto* p = std::get_if<model::Color::PatternUncolored>(&c->value())) c = p->base.get();
  std::array<double, 4> buf{};
  std::size_t n = 0;
  if (const auto* g = std::get_if<model::Color::Gray>(&c->value())) {
    buf[0] = g->g;
    n = 1;
  } else if (const auto* r = std::get_if<model::Color::Rgb>(&c->value())) {
    buf = {r->r, r->g, r->b, 0.0};
    n = 3;
  } else if (const auto* k = std::get_if<model::Color::Cmyk>(&c->value())) {
    buf = {k->c, k->m, k->y, k->k};
    n = 4;
  }
  return arena.intern_color(std::span<const double>(buf.data(), n));
}

}  // namespace vantrel::layout
