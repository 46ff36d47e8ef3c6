// Colour operators. Colour spaces come only from the predefined table;
// SC/SCN/sc/scn decide by the count of numeric operands, never by the
// current space's component count.
#include "interp/interpreter.h"

namespace vantrel::interp {

namespace {

const model::PDFColorSpace& predefined(std::string_view name) {
  // The table always holds the device spaces.
  return *model::PREDEFINED_COLORSPACE.get(name);
}

// One number: Gray; three: Rgb; four: Cmyk; any other count: none.
std::optional<model::Color> parse_color_components(const Args& args) {
  // Operands that are not numbers are skipped, so "0.5 /X" counts as one number.
  double v[4];
  std::size_t n = 0;
  for (const parser::PSToken& t : args) {
    double d;
    if (const auto* i = t.if_int()) {
      d = static_cast<double>(*i);
    } else if (const auto* r = t.if_real()) {
      d = *r;
    } else {
      continue;
    }
    // A fifth number rejects the whole set instead of truncating it. For example, "1 0 0 0 0" sets
    // no colour, and two numbers fall to the default case.
    if (n == 4) return std::nullopt;
    v[n++] = d;
  }
  switch (n) {
    case 1: return model::Color(model::Color::Gray{v[0]});
    case 3: return model::Color(model::Color::Rgb{v[0], v[1], v[2]});
    case 4: return model::Color(model::Color::Cmyk{v[0], v[1], v[2], v[3]});
    default: return std::nullopt;
  }
}

void set_color(const model::PDFColorSpace& cs, model::Color& color, Args& args) {
  // The last operand must be the pattern name. If only the name is given, the colour is a coloured
  // pattern. If numbers come before it, they form the base colour: "0.2 0.4 0.6 /P1 scn" gives an
  // Rgb base with P1. An unusable count leaves the colour as it was.
  if (cs.name == "Pattern") {
    if (args.empty() || !args.back().is_literal()) return;
    std::string pattern = *args.back().if_literal();
    args.pop_back();
    if (args.empty()) {
      color = model::Color(model::Color::PatternColored{std::move(pattern)});
      return;
    }
    if (auto c = parse_color_components(args))
      color = model::Color(model::Color::PatternUncolored(std::move(*c), std::move(pattern)));
    return;
  }
  // If the count of numbers fits no device space, the current colour is left as it was.
  if (auto c = parse_color_components(args)) color = std::move(*c);
}

}  // namespace

void PDFPageInterpreter::do_CS(std::string_view name) {
  // A name missing from the predefined table, such as a colour space from the resources, leaves
  // the space unchanged, and the current colour is not reset.
  if (const auto* cs = model::PREDEFINED_COLORSPACE.get(name)) graphicstate_.scs = *cs;
}

void PDFPageInterpreter::do_cs(std::string_view name) {
  if (const auto* cs = model::PREDEFINED_COLORSPACE.get(name)) graphicstate_.ncs = *cs;
}

void PDFPageInterpreter::do_SC(Args& args) { set_color(graphicstate_.scs, graphicstate_.scolor, args); }

void PDFPageInterpreter::do_sc(Args& args) { set_color(graphicstate_.ncs, graphicstate_.ncolor, args); }

// G, RG and K and their lowercase forms set the space and the colour together, so they also
// replace a pattern colour.
void PDFPageInterpreter::do_G(double gray) {
  graphicstate_.scs = predefined("DeviceGray");
  graphicstate_.scolor = model::Color::Gray{gray};
}

void PDFPageInterpreter::do_g(double gray) {
  graphicstate_.ncs = predefined("DeviceGray");
  graphicstate_.ncolor = model::Color::Gray{gray};
}

void PDFPageInterpreter::do_RG(double r, double g, double b) {
  graphicstate_.scs = predefined("DeviceRGB");
  graphicstate_.scolor = model::Color::Rgb{r, g, b};
}

void PDFPageInterpreter::do_rg(double r, double g, double b) {
  graphicstate_.ncs = predefined("DeviceRGB");
  graphicstate_.ncolor = model::Color::Rgb{r, g, b};
}

void PDFPageInterpreter::do_K(double c, double m, double y, double k) {
  graphicstate_.scs = predefined("DeviceCMYK");
  graphicstate_.scolor = model::Color::Cmyk{c, m, y, k};
}

void PDFPageInterpreter::do_k(double c, double m, double y, double k) {
  graphicstate_.ncs = predefined("DeviceCMYK");
  graphicstate_.ncolor = model::Color::Cmyk{c, m, y, k};
}

}  // namespace vantrel::interp
