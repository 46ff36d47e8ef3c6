#include "font/standard_metrics.h"

#include <span>

#include "font/standard_widths_data.h"

namespace vantrel::font {
namespace {

namespace sw = standard_widths;

FontMetrics make(double ascent, double descent, std::span<const sw::WidthEntry> table) {
  FontMetrics m;
  m.ascent = ascent;
  m.descent = descent;
  m.widths.reserve(table.size());
  for (const auto& e : table) m.widths.emplace(static_cast<char32_t>(e.ch), e.width);
  return m;
}

const FontMetricsTable* build() {
  auto* t = new FontMetricsTable();
  t->reserve(32);
  auto add = [t](std::string_view name, double a, double d, std::span<const sw::WidthEntry> w) {
    t->emplace(name, make(a, d, w));
  };
  for (auto n : {"Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "CourierNew",
                 "CourierNew,Italic", "CourierNew,Bold", "CourierNew,BoldItalic"})
    add(n, 627.0, -194.0, sw::courier());
  for (auto n : {"Helvetica", "Helvetica-Oblique", "Arial", "Arial,Italic"})
    add(n, 718.0, -207.0, sw::helvetica());
  for (auto n : {"Helvetica-Bold", "Helvetica-BoldOblique", "Arial,Bold", "Arial,BoldItalic"})
    add(n, 718.0, -207.0, sw::helveticaBold());
  for (auto n : {"Times-Roman", "TimesNewRoman"}) add(n, 683.0, -217.0, sw::timesRoman());
  for (auto n : {"Times-Bold", "TimesNewRoman,Bold"}) add(n, 683.0, -217.0, sw::timesBold());
  for (auto n : {"Times-Italic", "TimesNewRoman,Italic"}) add(n, 683.0, -217.0, sw::timesItalic());
  for (auto n : {"Times-BoldItalic", "TimesNewRoman,BoldItalic"})
    add(n, 683.0, -217.0, sw::timesBoldItalic());
  add("Symbol", 0.0, 0.0, sw::symbol());
  add("ZapfDingbats", 0.0, 0.0, sw::zapfDingbats());
  return t;
}

}  // namespace

const FontMetricsTable& FONT_METRICS() {
  static const FontMetricsTable* table = build();
  return *table;
}

const FontMetrics* get_font_metrics(std::string_view name) {
  const auto& t = FONT_METRICS();
  auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}

}  // namespace vantrel::font
