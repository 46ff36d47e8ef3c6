// Text state and text-showing operators. The interpreter does no per-glyph
// work: the device decodes, measures and advances the text position, which
// it writes back into the text state's linematrix.
#include <algorithm>
#include <cmath>

#include "error/input_limits.h"
#include "interp/interpreter.h"

namespace vantrel::interp {

void PDFPageInterpreter::do_BT() { textstate_.reset(); }

void PDFPageInterpreter::do_Tc(double v) { textstate_.charspace = v; }
void PDFPageInterpreter::do_Tw(double v) { textstate_.wordspace = v; }
void PDFPageInterpreter::do_Tz(double v) { textstate_.scaling = v; }
void PDFPageInterpreter::do_TL(double v) { textstate_.leading = -v; }
void PDFPageInterpreter::do_Tr(std::int32_t v) { textstate_.render = v; }
void PDFPageInterpreter::do_Ts(double v) { textstate_.rise = v; }

// A name missing from the font map keeps the font selected before, while
// the name and the size change all the same.
void PDFPageInterpreter::do_Tf(std::string_view fontid, double fontsize) {
  if (const FontHandle* f = resources_->find_font(fontid)) textstate_.font = *f;
  textstate_.fontname = std::string(fontid);
  textstate_.fontsize = fontsize;
}

void PDFPageInterpreter::do_Td(double tx, double ty) {
  auto& m = textstate_.matrix;
  m[4] = std::fma(tx, m[0], ty * m[2]) + m[4];
  m[5] = std::fma(tx, m[1], ty * m[3]) + m[5];
  textstate_.linematrix = {0.0, 0.0};
}

void PDFPageInterpreter::do_TD(double tx, double ty) {
  do_Td(tx, ty);
  textstate_.leading = ty;
}

void PDFPageInterpreter::do_Tm(const Matrix& m) {
  textstate_.linematrix = {0.0, 0.0};
  textstate_.matrix = m;
}

void PDFPageInterpreter::do_T_star() {
  auto& m = textstate_.matrix;
  const double l = textstate_.leading;
  m[4] = std::fma(l, m[2], m[4]);
  m[5] = std::fma(l, m[3], m[5]);
  textstate_.linematrix = {0.0, 0.0};
}

// Each byte shown counts as a mark (a code is one byte or more) and as a
// character's bytes: past the page's marks or bytes the string is cut
// there and the page ends.
void PDFPageInterpreter::do_Tj(std::string s) {
  const std::uint64_t granted = take_marks(s.size(), limits::kPageBytesPerGlyph);
  if (granted < s.size()) {
    if (granted == 0) return;
    s.resize(static_cast<std::size_t>(granted));
  }
  const PDFTextSeqItem item = PDFTextSeqItem::bytes(std::move(s));
  device_.render_string(textstate_, std::span<const PDFTextSeqItem>(&item, 1), graphicstate_.ncs, graphicstate_);
}

void PDFPageInterpreter::do_TJ(const std::vector<PDFTextSeqItem>& seq) {
  std::uint64_t bytes = 0;
  for (const PDFTextSeqItem& item : seq)
    if (const std::string* b = item.if_bytes()) bytes += b->size();
  std::uint64_t granted = take_marks(bytes, limits::kPageBytesPerGlyph);
  if (granted == bytes) {
    device_.render_string(textstate_, seq, graphicstate_.ncs, graphicstate_);
    return;
  }
  if (granted == 0) return;
  std::vector<PDFTextSeqItem> cut;
  for (const PDFTextSeqItem& item : seq) {
    const std::string* b = item.if_bytes();
    if (!b) {
      cut.push_back(item);
      continue;
    }
    if (granted == 0) break;
    const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(granted, b->size()));
    cut.push_back(PDFTextSeqItem::bytes(b->substr(0, keep)));
    granted -= keep;
  }
  device_.render_string(textstate_, cut, graphicstate_.ncs, graphicstate_);
}

void PDFPageInterpreter::do_quote(std::string s) {
  do_T_star();
  do_Tj(std::move(s));
}

void PDFPageInterpreter::do_doublequote(double aw, double ac, std::string s) {
  textstate_.wordspace = aw;
  textstate_.charspace = ac;
  do_quote(std::move(s));
}

}  // namespace vantrel::interp
