/*
 * Gives Color's uncoloured-pattern alternative its deep copy and equality, and reduces any colour
 * to its components. It also builds the table of predefined colour-space names that
 * PredefinedColorspaces::get searches.
 */
#include "model/color.h"

namespace vantrel::model {

Color::PatternUncolored::PatternUncolored(Color base_color, std::string pattern_name)
    : base(std::make_unique<Color>(std::move(base_color))), name(std::move(pattern_name)) {}

Color::PatternUncolored::PatternUncolored(const PatternUncolored& o)
    : base(std::make_unique<Color>(*o.base)), name(o.name) {}

Color::PatternUncolored& Color::PatternUncolored::operator=(const PatternUncolored& o) {
  if (this != &o) {
    // The new base is built before the old one is released, so copying from a pattern nested
    // inside this one's base still reads live data.
    base = std::make_unique<Color>(*o.base);
    name = o.name;
  }
  return *this;
}

Color::PatternUncolored::~PatternUncolored() = default;

bool operator==(const Color::PatternUncolored& a, const Color::PatternUncolored& b) {
  return a.name == b.name && *a.base == *b.base;
}

std::vector<double> Color::to_vec() const {
  const Color* c = this;
  while (auto* p = std::get_if<PatternUncolored>(&c->v_)) c = p->base.get();
  if (auto* g = std::get_if<Gray>(&c->v_)) return {g->g};
  if (auto* r = std::get_if<Rgb>(&c->v_)) return {r->r, r->g, r->b};
  if (auto* k = std::get_if<Cmyk>(&c->v_)) return {k->c, k->m, k->y, k->k};
  // Only a coloured pattern gets here, and it has no components.
  return {};
}

const PredefinedColorspaces::Map& PredefinedColorspaces::map() const {
  // C++ runs this initialiser once, even when first calls race. The map is never deleted, so
  // references to it stay valid during static destruction.
  static const Map* table = [] {
    struct Row {
      const char* name;
      std::size_t n;
    };
    // Separation, Indexed and Pattern count one component whatever their
    // definition says; DeviceN and ICC-based spaces are deliberately absent.
    static constexpr Row rows[] = {
        {"DeviceGray", 1}, {"CalRGB", 3},     {"CalGray", 1},    {"Lab", 3},     {"DeviceRGB", 3},
        {"DeviceCMYK", 4}, {"Separation", 1}, {"Indexed", 1},    {"Pattern", 1},
    };
    auto* m = new Map();
    m->reserve(std::size(rows));
    for (const Row& r : rows) m->emplace(r.name, PDFColorSpace(r.name, r.n));
    return m;
  }();
  return *table;
}

const PDFColorSpace* PredefinedColorspaces::get(std::string_view name) const {
  const Map& m = map();
  // The transparent hash and std::equal_to<> let find take the string_view directly, without
  // building a std::string key.
  auto it = m.find(name);
  return it == m.end() ? nullptr : &it->second;
}

}  // namespace vantrel::model
