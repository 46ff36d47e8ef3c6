// Text sequences into placed characters: each shown string is decoded with
// the current font, every glyph is placed in device space and recorded as
// one character, and the advanced text position is written back.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "font/pdf_font.h"
#include "layout/analyzer.h"
#include "layout/color_cache.h"

namespace vantrel::layout {

namespace {

std::string cid_text(std::uint32_t cid) { return "(cid:" + std::to_string(cid) + ")"; }

// What every glyph of one text-showing operation shares: interned once, at
// the first glyph, so that an operation showing nothing interns nothing.
struct GlyphStyle {
  StringId fontname;
  arena::ColorId ncolor = 0;
  arena::ColorId scolor = 0;
  StringId ncs;
  StringId scs;
  std::optional<std::int32_t> mcid;
  std::optional<StringId> tag;
};

bool is_upright(const Matrix& m, double scaling) noexcept {
  return (m[0] * m[3]) * scaling > 0 && m[1] * m[2] <= 0;
}

}  // namespace

// Has the analyzer's private parts at hand; one per text-showing call.
struct TextRenderer {
  PDFLayoutAnalyzer& a;
  const model::PDFGraphicState& gs;
  std::string_view fontname;
  std::optional<GlyphStyle> style;

  const GlyphStyle& get_style() {
    if (!style) {
      const arena::ArenaContext& ar = a.arena_;
      GlyphStyle s;
      if (a.keep_glyph_styles_) {
        s.fontname = ar.intern(fontname);
        s.scolor = intern_color(ar, gs.scolor);
        s.ncolor = intern_color(ar, gs.ncolor);
        s.ncs = ar.intern(gs.ncs.name);
        s.scs = ar.intern(gs.scs.name);
      }
      s.mcid = a.current_mcid();
      s.tag = a.current_tag_key();
      style = s;
    }
    return *style;
  }

  void record(const Rect& bbox, StringId text, double size, bool upright, double adv, const Matrix& matrix) {
    if (!a.cur_item_) return;
    const GlyphStyle& s = get_style();
    a.cur_item_->add(arena::ArenaChar{bbox, text, s.fontname, size, upright, adv, matrix, s.mcid, s.tag, s.ncs,
                                      s.scs, s.ncolor, s.scolor});
  }

  // A glyph of a font. Font is PDFCIDFont on the text path (so the calls
  // bind statically) and the interface for direct callers.
  template <class Font>
  double place(const Matrix& matrix, const Font& font, std::optional<std::uint32_t> font_slot, double fontsize,
               double scaling, double rise, std::uint32_t cid) {
    double adv = 0.0;
    const Rect box = glyph_box(font, fontsize, scaling, rise, cid, adv);
    const bool vertical = font.is_vertical();
    const Rect bbox = utils::apply_matrix_rect(matrix, box);
    // Only a kept glyph needs its text.
    if (!a.cur_item_) return adv;
    const double size = vertical ? bbox[2] - bbox[0] : bbox[3] - bbox[1];
    auto make_text = [&font, cid]() -> std::string {
      if (auto t = font.to_unichr(cid)) return std::move(*t);
      return cid_text(cid);
    };
    const StringId text = font_slot ? a.arena_.intern_code_text(*font_slot, cid, make_text)
                                    : a.arena_.intern(make_text());
    record(bbox, text, size, is_upright(matrix, scaling), adv, matrix);
    return adv;
  }

  // How far a glyph moves the text position; shared with invisible text,
  // which must land where visible text would.
  template <class Font>
  static double advance(const Font& font, double fontsize, double scaling, std::uint32_t cid) {
    return scaling * (fontsize * font.char_width(cid));
  }
  static double advance_without_font(double fontsize, double scaling) { return (fontsize * scaling) * 0.6; }

  // The glyph box of `font` for `cid` in glyph space, and the advance.
  template <class Font>
  static Rect glyph_box(const Font& font, double fontsize, double scaling, double rise, std::uint32_t cid,
                        double& adv) {
    adv = advance(font, fontsize, scaling, cid);
    if (font.is_vertical()) {
      // A horizontal font's displacement is its width, which the box below
      // already has: only a vertical font is asked.
      const font::CharDisp disp = font.char_disp(cid);
      if (const auto* v = std::get_if<font::CharDisp::Vertical>(&disp.value)) {
        const double vx = v->vx ? fontsize * *v->vx * 0.001 : fontsize * 0.5;
        const double base = rise + (fontsize * (1000.0 - v->vy)) * 0.001;
        return {-vx, base, fontsize - vx, base + adv};
      }
    }
    const double bottom = rise + fontsize * font.get_descent();
    return {0.0, bottom, adv, fontsize + bottom};
  }

  // One glyph of the text path. Same values as place(): the corners are
  // mapped as apply_matrix_rect maps them (the products fused, then the
  // origin added), only computed once per code and call.
  // `key`: the CID, or the code's key for a font whose text is keyed by code.
  double place_cached(const Matrix& matrix, const font::PDFCIDFont& font, std::uint32_t font_slot, double fontsize,
                      double scaling, double rise, std::uint32_t cid, std::uint64_t key, bool upright) {
    PDFLayoutAnalyzer::GlyphCacheEntry& ce = a.glyph_cache_[key % PDFLayoutAnalyzer::kGlyphCacheSize];
    if (ce.generation != a.glyph_cache_generation_ || ce.key != key) {
      double adv = 0.0;
      const auto [x0, y0, x1, y1] = glyph_box(font, fontsize, scaling, rise, cid, adv);
      const auto [ma, mb, mc, md, me, mf] = matrix;
      const Point corners[4] = {{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}};
      for (int i = 0; i < 4; ++i) {
        ce.ox[i] = std::fma(ma, corners[i][0], mc * corners[i][1]);
        ce.oy[i] = std::fma(mb, corners[i][0], md * corners[i][1]);
      }
      ce.generation = a.glyph_cache_generation_;
      ce.key = key;
      ce.adv = adv;
      ce.text = StringId{};
    }
    if (!a.cur_item_) return ce.adv;
    const double e = matrix[4], f = matrix[5];
    Rect bbox{ce.ox[0] + e, ce.oy[0] + f, ce.ox[0] + e, ce.oy[0] + f};
    for (int i = 1; i < 4; ++i) {
      const double x = ce.ox[i] + e, y = ce.oy[i] + f;
      bbox[0] = utils::min_num(bbox[0], x);
      bbox[1] = utils::min_num(bbox[1], y);
      bbox[2] = utils::max_num(bbox[2], x);
      bbox[3] = utils::max_num(bbox[3], y);
    }
    if (ce.text.value == 0) {
      ce.text = a.arena_.intern_code_text(font_slot, key, [&font, cid, key]() -> std::string {
        if (auto t = font.code_text(key, cid)) return std::move(*t);
        return cid_text(cid);
      });
    }
    const double size = font.vertical ? bbox[2] - bbox[0] : bbox[3] - bbox[1];
    record(bbox, ce.text, size, upright, ce.adv, matrix);
    return ce.adv;
  }

  double place_without_font(const FallbackCharRender& r) {
    const double adv = advance_without_font(r.fontsize, r.scaling);
    const double bottom = r.rise + r.fontsize * -0.25;
    const double top = r.fontsize + bottom;
    const Rect bbox = utils::apply_matrix_rect(r.char_matrix, Rect{0.0, bottom, adv, top});
    if (!a.cur_item_) return adv;
    const StringId text = (r.cid >= 32 && r.cid <= 126) ? a.arena_.intern(std::string(1, static_cast<char>(r.cid)))
                                                        : a.arena_.intern(cid_text(r.cid));
    record(bbox, text, bbox[3] - bbox[1], is_upright(r.char_matrix, r.scaling), adv, r.char_matrix);
    return adv;
  }
};

double PDFLayoutAnalyzer::render_char(const Matrix& matrix, const font::PDFFont& font, double fontsize,
                                      double scaling, double rise, std::uint32_t cid,
                                      const model::PDFGraphicState& graphicstate) {
  const std::optional<std::string_view> name = font.fontname();
  TextRenderer r{*this, graphicstate, name ? *name : std::string_view("unknown"), std::nullopt};
  return r.place(matrix, font, std::nullopt, fontsize, scaling, rise, cid);
}

double render_char_without_font(PDFLayoutAnalyzer& analyzer, const model::PDFGraphicState& graphicstate,
                                const FallbackCharRender& render) {
  TextRenderer r{analyzer, graphicstate,
                 render.fallback_fontname ? std::string_view(*render.fallback_fontname) : std::string_view("unknown"),
                 std::nullopt};
  return r.place_without_font(render);
}

void render_text_sequence(PDFLayoutAnalyzer& analyzer, model::PDFTextState& textstate,
                          std::span<const interp::PDFTextSeqItem> seq, const model::PDFGraphicState& graphicstate) {
  // Modes 3 and 7 paint nothing and make no characters, but showing text
  // always moves the position: what follows on the line lands after it.
  const bool invisible = (textstate.render & ~4) == 3;
  const Matrix M = utils::mult_matrix(textstate.matrix, analyzer.ctm());
  const std::shared_ptr<const font::PDFCIDFont> font = textstate.font;
  const std::optional<std::string> fontname = textstate.fontname;
  const bool vertical = font ? font->vertical : false;
  const double s = textstate.scaling * 0.01;
  const double dxscale = textstate.fontsize * 0.001 * s;
  const double cs = textstate.charspace * s;
  // Word spacing belongs to the single-byte code 32 only: in a font whose
  // codes are not single bytes, code 32 is just some glyph.
  const bool single_byte = !font || font->cid2unicode != nullptr;
  const double ws = single_byte ? s * textstate.wordspace : 0.0;
  const double fontsize = textstate.fontsize;
  const double rise = textstate.rise;

  std::string_view style_name;
  std::optional<std::string_view> fname;
  if (font) fname = font->fontname();
  if (font) {
    style_name = fname ? *fname : std::string_view("unknown");
  } else {
    style_name = fontname ? std::string_view(*fontname) : std::string_view("unknown");
  }
  TextRenderer r{analyzer, graphicstate, style_name, std::nullopt};
  std::optional<std::uint32_t> slot;

  auto [x, y] = textstate.linematrix;
  bool needcharspace = false;
  std::vector<std::uint32_t> codes;
  // Only for a font whose text is looked up by code: each code's key.
  std::vector<std::uint64_t> keys;
  const bool by_code = font && font->text_by_code();
  if (font && !invisible) {
    if (!analyzer.glyph_cache_) {
      analyzer.glyph_cache_ = std::make_unique<PDFLayoutAnalyzer::GlyphCacheEntry[]>(PDFLayoutAnalyzer::kGlyphCacheSize);
    }
    // A new call: every entry of an earlier one is stale. Past 2^32 - 1
    // calls the entries are cleared, so an old generation never matches.
    if (++analyzer.glyph_cache_generation_ == 0) {
      std::fill_n(analyzer.glyph_cache_.get(), PDFLayoutAnalyzer::kGlyphCacheSize,
                  PDFLayoutAnalyzer::GlyphCacheEntry{});
      analyzer.glyph_cache_generation_ = 1;
    }
  }
  const bool upright = is_upright(M, s);
  for (const interp::PDFTextSeqItem& item : seq) {
    if (const double* n = item.if_number()) {
      const double t = dxscale * *n;
      if (vertical) {
        y -= t;
      } else {
        x -= t;
      }
      needcharspace = true;
      continue;
    }
    const std::string& bytes = *item.if_bytes();
    if (by_code) {
      font->decode_codes(bytes, codes, keys);
    } else if (font) {
      codes = font->decode(bytes);
    } else {
      codes.assign(reinterpret_cast<const unsigned char*>(bytes.data()),
                   reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size());
    }
    if (codes.empty()) continue;
    if (font && !slot && !invisible && analyzer.cur_item()) {
      slot = analyzer.arena().font_slot(std::shared_ptr<const void>(font));
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
      const std::uint32_t code = codes[i];
      if (needcharspace) {
        if (vertical) {
          y += cs;
        } else {
          x += cs;
        }
      }
      const Matrix char_matrix{M[0], M[1], M[2], M[3], M[4] + std::fma(M[0], x, M[2] * y),
                               M[5] + std::fma(M[1], x, M[3] * y)};
      double adv;
      if (invisible) {
        adv = font ? TextRenderer::advance(*font, fontsize, s, code) : TextRenderer::advance_without_font(fontsize, s);
      } else if (font) {
        adv = r.place_cached(char_matrix, *font, slot.value_or(0), fontsize, s, rise, code, by_code ? keys[i] : code,
                             upright);
      } else {
        adv = r.place_without_font(FallbackCharRender{char_matrix, fontsize, s, rise, code, std::nullopt});
      }
      if (vertical) {
        y += adv;
      } else {
        x += adv;
      }
      if (ws != 0 && code == 32) {
        if (vertical) {
          y += ws;
        } else {
          x += ws;
        }
      }
      needcharspace = true;
    }
  }
  textstate.linematrix = {x, y};
}

}  // namespace vantrel::layout
