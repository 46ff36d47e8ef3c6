#include "font/pdf_font.h"

#include "utils/text.h"

namespace vantrel::font {

std::vector<std::uint32_t> PDFCIDFont::decode(std::string_view data) const {
  if (cid2unicode) {
    std::vector<std::uint32_t> out;
    out.reserve(data.size());
    for (unsigned char b : data) out.push_back(b);
    return out;
  }
  return cmap.decode_all(data);
}

void PDFCIDFont::decode_codes(std::string_view data, std::vector<std::uint32_t>& cids,
                              std::vector<std::uint64_t>& keys) const {
  cids.clear();
  keys.clear();
  if (cid2unicode) {
    for (unsigned char b : data) {
      cids.push_back(b);
      keys.push_back(code_key(std::string_view(reinterpret_cast<const char*>(&b), 1)));
    }
    return;
  }
  CMapDecoder d = cmap.decode(data);
  std::uint32_t cid;
  std::string_view code;
  while (d.next(cid, code)) {
    cids.push_back(cid);
    keys.push_back(code_key(code));
  }
}

std::uint64_t PDFCIDFont::code_key(std::string_view code) noexcept {
  std::uint32_t v = 0;
  for (unsigned char c : code) v = (v << 8) | c;
  return (std::uint64_t{code.size()} << 32) | v;
}

std::optional<std::string> PDFCIDFont::code_text(std::uint64_t key, std::uint32_t cid) const {
  if (text_by_code_) {
    if (auto text = unicode_map->get_unichr(static_cast<std::uint32_t>(key))) return text;
  }
  return to_unichr(cid);
}

std::optional<std::string> PDFCIDFont::to_unichr(std::uint32_t cid) const {
  if (unicode_map) {
    if (auto text = unicode_map->get_unichr(cid)) return text;
  }
  if (cid <= 0xFF && cid2unicode) {
    auto it = cid2unicode->find(static_cast<std::uint8_t>(cid));
    if (it != cid2unicode->end()) return it->second;
  }
  return std::nullopt;
}

const SharedWidths& PDFCIDFont::empty_widths() {
  static const SharedWidths* const kEmpty = new SharedWidths(std::make_shared<const FontWidthMap>());
  return *kEmpty;
}

double PDFCIDFont::char_width(std::uint32_t cid) const {
  if (const auto* w = widths_->find(cid); w && *w) return **w * width_scale_;
  if (cid < std_code_widths_.size() && std_code_widths_[cid] != kNoStandardWidth)
    return static_cast<double>(std_code_widths_[cid]) * 0.001;
  return default_width_ * width_scale_;
}

void PDFCIDFont::bind_standard_metrics() {
  std_code_widths_.clear();
  // A composite font's CIDs name glyphs of its own collection, not of a
  // Latin font it may be named after: its widths are /W and /DW alone.
  if (!basefont || !cid2unicode) return;
  const FontMetrics* metrics = get_font_metrics(*basefont);
  if (metrics == nullptr) return;
  // A simple font's code draws the glyph its encoding names, and the code
  // map holds that glyph name's character: the width is that glyph's. The
  // byte itself read as a character would give quotes, dashes and bullets
  // of WinAnsi, MacRoman or Symbol another glyph's width or none. ToUnicode
  // says what the text means, not which glyph is drawn, so it has no say.
  std_code_widths_.assign(256, kNoStandardWidth);
  for (const auto& [code, text] : *cid2unicode) {
    if (code >= std_code_widths_.size() || text.empty()) continue;
    std::size_t i = 0;
    const char32_t ch = utils::next_code_point(text, i);
    if (i != text.size()) continue;  // no glyph of the metrics stands for more than one character
    auto w = metrics->glyph_width(ch);
    // WinAnsi's 0xA0 and MacRoman's 0xCA name the glyph "space", which the
    // code map reads as a no-break space: the standard fonts have no glyph
    // of that name, and a zero advance would pull what follows over it.
    if (!w && ch == U'\u00A0') w = metrics->glyph_width(U' ');
    if (w) std_code_widths_[code] = static_cast<std::uint16_t>(*w);
  }
}

std::optional<std::string_view> PDFCIDFont::fontname() const {
  if (fontname_) return std::string_view(*fontname_);
  if (basefont) return std::string_view(*basefont);
  return std::nullopt;
}

CharDisp PDFCIDFont::char_disp(std::uint32_t cid) const {
  if (!vertical) return CharDisp{CharDisp::Horizontal{char_width(cid)}};
  auto it = disps.find(cid);
  const VerticalDisp& d = it != disps.end() ? it->second : default_disp;
  return CharDisp{CharDisp::Vertical{d.first, d.second}};
}

std::optional<std::string> MockPdfFont::to_unichr(std::uint32_t cid) const { return std::to_string(cid); }

double MockPdfFont::char_width(std::uint32_t cid) const {
  if (const auto* w = widths_.find(cid); w && *w) return **w * 0.001;
  return default_width_ * 0.001;
}

std::optional<std::string_view> MockPdfFont::fontname() const {
  auto it = descriptor.find("FontName");
  if (it == descriptor.end()) return std::nullopt;
  if (const auto* n = it->second.if_name()) return std::string_view(*n);
  return std::nullopt;
}

CharDisp MockPdfFont::char_disp(std::uint32_t cid) const {
  return CharDisp{CharDisp::Horizontal{char_width(cid)}};
}

}  // namespace vantrel::font
