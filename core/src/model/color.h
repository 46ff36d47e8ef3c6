// Colour values and colour-space descriptors that the page interpreter keeps
// in its graphics state, and the fixed table of colour-space families with
// their component counts: the interpreter looks it up for the grey, RGB and
// CMYK operators, and the image writer sizes samples by it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace vantrel::model {

class Color {
 public:
  struct Gray {
    double g = 0.0;
    friend bool operator==(const Gray&, const Gray&) = default;
  };
  struct Rgb {
    double r = 0.0, g = 0.0, b = 0.0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
  };
  struct Cmyk {
    double c = 0.0, m = 0.0, y = 0.0, k = 0.0;
    friend bool operator==(const Cmyk&, const Cmyk&) = default;
  };
  struct PatternColored {
    std::string name;
    friend bool operator==(const PatternColored&, const PatternColored&) = default;
  };
  // Owns its base exclusively; the base may itself be uncoloured. Moving
  // copies: a moved-from colour must still be copyable and readable, and
  // a moved-out base pointer would be null.
  struct PatternUncolored {
    PatternUncolored(Color base_color, std::string pattern_name);
    PatternUncolored(const PatternUncolored& o);
    PatternUncolored& operator=(const PatternUncolored& o);
    ~PatternUncolored();

    std::unique_ptr<Color> base;  // never null
    std::string name;
    friend bool operator==(const PatternUncolored& a, const PatternUncolored& b);
  };

  // Variants in this order; the index is part of the contract.
  using Value = std::variant<Gray, Rgb, Cmyk, PatternColored, PatternUncolored>;

  Color() : v_(Gray{}) {}
  Color(Gray c) : v_(c) {}
  Color(Rgb c) : v_(c) {}
  Color(Cmyk c) : v_(c) {}
  Color(PatternColored c) : v_(std::move(c)) {}
  Color(PatternUncolored c) : v_(std::move(c)) {}

  // The components; nested uncoloured patterns reduce to their innermost
  // base, a coloured pattern has none.
  std::vector<double> to_vec() const;
  Color clone() const { return *this; }

  const Value& value() const noexcept { return v_; }
  Value& value() noexcept { return v_; }
  std::size_t index() const noexcept { return v_.index(); }

  friend bool operator==(const Color& a, const Color& b) { return a.v_ == b.v_; }

 private:
  Value v_;
};

struct PDFColorSpace {
  PDFColorSpace(std::string n, std::size_t ncomp) : name(std::move(n)), ncomponents(ncomp) {}

  std::string name;
  std::size_t ncomponents;

  PDFColorSpace clone() const { return *this; }
  friend bool operator==(const PDFColorSpace&, const PDFColorSpace&) = default;
};

// The process-wide table of the nine predefined colour-space families, built
// on first use and never destroyed.
class PredefinedColorspaces {
 public:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, PDFColorSpace, Hash, std::equal_to<>>;

  // nullptr for a name outside the table.
  const PDFColorSpace* get(std::string_view name) const;
  const Map& map() const;
  std::size_t size() const { return map().size(); }
};

inline constexpr PredefinedColorspaces PREDEFINED_COLORSPACE{};

}  // namespace vantrel::model
