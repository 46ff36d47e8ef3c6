// Graphics-state operators: q, Q, cm, w, J, j, M, d, ri, i (gs only consumes
// its name, in the dispatcher).
#include <cmath>

#include "error/input_limits.h"
#include "interp/interpreter.h"

namespace vantrel::interp {

namespace {

std::size_t color_bytes(const model::Color& c) {
  std::size_t n = 0;
  const model::Color* cur = &c;
  for (;;) {
    if (const auto* p = std::get_if<model::Color::PatternColored>(&cur->value())) return n + p->name.size();
    const auto* u = std::get_if<model::Color::PatternUncolored>(&cur->value());
    if (!u) return n;
    n += sizeof(model::Color) + u->name.size();
    cur = u->base.get();
  }
}

// What one saved entry holds, roughly: the record and what its strings and
// the dash array own. Content controls the sizes of all of those.
std::size_t state_bytes(const model::PDFTextState& ts, const model::PDFGraphicState& gs) {
  std::size_t n = sizeof(SavedState);
  if (ts.fontname) n += ts.fontname->size();
  if (gs.dash) n += gs.dash->first.size() * sizeof(double);
  if (gs.intent) n += gs.intent->size();
  n += color_bytes(gs.scolor) + color_bytes(gs.ncolor) + gs.scs.name.size() + gs.ncs.name.size();
  return n;
}

}  // namespace

void PDFPageInterpreter::do_q() {
  const std::size_t bytes = state_bytes(textstate_, graphicstate_);
  if (gstack_skipped_ > 0 || bytes > limits::kMaxSaveStackBytes - gstack_bytes_) {
    ++gstack_skipped_;
    return;
  }
  // Copying costs operators in proportion to what content made big, so the
  // budget also bounds the bytes q can copy (about 1 GiB per page).
  charge((bytes - sizeof(SavedState)) / 16);
  gstack_bytes_ += bytes;
  gstack_.push_back(get_current_state());
}

void PDFPageInterpreter::do_Q() {
  if (gstack_skipped_ > 0) {
    --gstack_skipped_;
    return;
  }
  if (gstack_.empty()) return;
  SavedState s = std::move(gstack_.back());
  gstack_.pop_back();
  gstack_bytes_ -= state_bytes(s.textstate, s.graphicstate);
  set_current_state(std::move(s));
}

void PDFPageInterpreter::do_cm(const Matrix& m) {
  ctm_ = utils::mult_matrix(m, ctm_);
  device_.set_ctm(ctm_);
}

void PDFPageInterpreter::do_w(double width) { graphicstate_.linewidth = width * std::hypot(ctm_[0], ctm_[1]); }

void PDFPageInterpreter::do_J(std::int32_t cap) { graphicstate_.linecap = cap; }

void PDFPageInterpreter::do_j(std::int32_t join) { graphicstate_.linejoin = join; }

void PDFPageInterpreter::do_M(double limit) { graphicstate_.miterlimit = limit; }

void PDFPageInterpreter::do_d(Args& args) {
  if (args.size() < 2) return;
  const double phase = pop_number(args).value_or(0.0);
  std::vector<double> array = pop_array(args).value_or(std::vector<double>{});
  graphicstate_.dash.emplace(std::move(array), phase);
}

void PDFPageInterpreter::do_ri(std::string intent) { graphicstate_.intent = std::move(intent); }

void PDFPageInterpreter::do_i(double flatness) { graphicstate_.flatness = flatness; }

}  // namespace vantrel::interp
