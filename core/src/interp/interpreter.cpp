/*
 * Runs a page's content streams: PDFContentParser yields one operation at a time, with its
 * operands left on the parser's own operand list, and dispatch_operator pops what each operator
 * needs and calls its do_ handler. Every page starts from begin_page_run, which resets the
 * operator, mark and byte budgets, picks the page matrix from the media box, rotation and
 * UserUnit, and then sets up resources and graphics state. A budget that runs out sets ops_left_
 * to zero, which ends the current run after its operator. Nested runs go through execute and
 * run_parser and are counted in exec_depth_, while snapshot_state and restore_state move the
 * graphics stack, path and resources out and back.
 */
#include "interp/interpreter.h"

#include <algorithm>
#include <utility>

#include "document/document.h"
#include "document/page.h"
#include "error/input_limits.h"
#include "interp/content_parser.h"
#include "model/shared_bytes.h"
#include "utils/saturate.h"
#include "utils/text.h"

namespace vantrel::interp {

using parser::Keyword;
using parser::PSToken;

namespace {

// Integers are widened to double and reals pass through; names, strings, arrays and the rest give
// nullopt.
inline std::optional<double> number_of(const PSToken& t) noexcept {
  if (const auto* i = t.if_int()) return static_cast<double>(*i);
  if (const auto* r = t.if_real()) return *r;
  return std::nullopt;
}

// The pops of the hottest operators, inline in the dispatch; the public
// statics run the same code.
[[gnu::always_inline]] inline std::optional<double> take_number(Args& args) noexcept {
  // The top operand is popped even when it is not a number, so a mistyped operand is still
  // consumed.
  if (args.empty()) return std::nullopt;
  const auto v = number_of(args.back());
  args.pop_back();
  return v;
}

// The top of the stack is y: for "10 20 m" y is 20 and x is 10. With fewer than two operands
// nothing is popped; a non-numeric y is popped and x stays.
[[gnu::always_inline]] inline std::optional<Point> take_point(Args& args) noexcept {
  if (args.size() < 2) return std::nullopt;
  const auto y = take_number(args);
  if (!y) return std::nullopt;
  const auto x = take_number(args);
  if (!x) return std::nullopt;
  return Point{*x, *y};
}

}  // namespace

// The budgets start full and resources_ starts as an empty set rather than null.
PDFPageInterpreter::PDFPageInterpreter(PDFResourceManager& rsrcmgr, PDFDevice& device)
    : rsrcmgr_(rsrcmgr), device_(device), resources_(std::make_shared<PageResources>()),
      ops_left_(limits::kMaxPageOperators), marks_left_(limits::kMaxPageMarks), bytes_left_(limits::kMaxPageBytes) {}

// Grants the most of n that both the mark budget and the byte budget allow; bytes_each must be
// nonzero, since it divides. Example: n=10, 4 marks and 100 bytes left, 30 bytes each gives
// min(10, 4, 3) = 3, leaving 1 mark and 10 bytes, and because 3 < 10 the run stops after this
// operator.
std::uint64_t PDFPageInterpreter::take_marks(std::uint64_t n, std::uint64_t bytes_each) noexcept {
  const std::uint64_t granted = std::min({n, marks_left_, bytes_left_ / bytes_each});
  marks_left_ -= granted;
  bytes_left_ -= granted * bytes_each;
  if (granted < n) ops_left_ = 0;
  return granted;
}

// All or nothing: when n does not fit, nothing is taken and the run is stopped.
bool PDFPageInterpreter::take_bytes(std::uint64_t n) noexcept {
  if (bytes_left_ < n) {
    ops_left_ = 0;
    return false;
  }
  bytes_left_ -= n;
  return true;
}

void PDFPageInterpreter::process_page(const document::PDFPage& page,
                                      std::shared_ptr<const document::PDFDocument> doc) {
  // The decoded streams are read where they are, not copied out first.
  std::vector<model::SharedBytes> streams;
  // Without a document there are no streams, but the page is still begun and ended on the device.
  if (doc) streams = document::PDFPage::parse_contents_shared(page.attrs, *doc);
  std::vector<std::string_view> views;
  views.reserve(streams.size());
  for (const model::SharedBytes& b : streams) views.push_back(b.view());
  begin_page_run(page, std::move(doc));
  if (!views.empty() && ops_left_ > 0 && exec_depth_ <= limits::kMaxFormNesting) {
    // The parser borrows the views, so streams must outlive it; both live until this function
    // returns.
    PDFContentParser parser{std::span<const std::string_view>(views)};
    run_parser(parser);
  }
  device_.end_page(page.pageid);
}

// Same page run, over contents the caller supplies and the parser then owns.
void PDFPageInterpreter::process_page(const document::PDFPage& page, std::shared_ptr<const document::PDFDocument> doc,
                                      std::vector<std::string> contents) {
  begin_page_run(page, std::move(doc));
  execute(std::move(contents));
  device_.end_page(page.pageid);
}

void PDFPageInterpreter::begin_page_run(const document::PDFPage& page,
                                        std::shared_ptr<const document::PDFDocument> doc) {
  doc_ = std::move(doc);
  // Budgets are per page; a nested run draws on the same counters.
  ops_left_ = limits::kMaxPageOperators;
  marks_left_ = limits::kMaxPageMarks;
  curpath_.clear();
  bytes_left_ = limits::kMaxPageBytes;
  mc_depth_ = 0;
  mc_skipped_ = 0;
  // A page with no media box gets 0 0 612 792.
  const Rect box = page.mediabox.value_or(Rect{0.0, 0.0, 612.0, 792.0});
  const auto [x0, y0, x1, y1] = box;
  // /Rotate may be negative or past 360 (-90 is 270): normalised here, where
  // the page matrix is chosen; the page record keeps the value as read.
  const std::int64_t rotate = ((page.rotate % 360) + 360) % 360;
  // With [a b c d e f] mapping (x, y) to (a·x + c·y + e, b·x + d·y + f): rotate 90 on box 0 0 612
  // 792 sends (0, 0) to (0, 612) and (612, 792) to (792, 0), so the rotated page lies at the
  // origin, 792 wide and 612 tall.
  Matrix ctm;
  if (rotate == 90) {
    ctm = {0.0, -1.0, 1.0, 0.0, -y0, x1};
  } else if (rotate == 180) {
    ctm = {-1.0, 0.0, 0.0, -1.0, x1, y1};
  } else if (rotate == 270) {
    ctm = {0.0, 1.0, -1.0, 0.0, y1, -x0};
  } else {
    ctm = {1.0, 0.0, 0.0, 1.0, -x0, -y0};
  }
  // UserUnit scales the translation too, so that the box's lower-left
  // corner stays at the origin.
  if (page.user_unit != 1.0) {
    const double u = page.user_unit;
    ctm = utils::mult_matrix(ctm, Matrix{u, 0.0, 0.0, u, 0.0, 0.0});
  }
  device_.set_resolver(doc_.get());
  // begin_page must come before init_state, whose set_ctm is the first CTM report of the page.
  device_.begin_page(page.pageid, box, ctm);
  init_resources(page.resources);
  init_state(ctm);
}

// Also empties the q/Q stack and its byte accounting, so nothing saved on an earlier page or run
// can be restored here.
void PDFPageInterpreter::init_state(const Matrix& ctm) {
  gstack_.clear();
  gstack_bytes_ = 0;
  gstack_skipped_ = 0;
  ctm_ = ctm;
  device_.set_ctm(ctm_);
  textstate_ = model::PDFTextState();
  graphicstate_ = model::PDFGraphicState();
  drop_path();
}

// doc_ may be null, in which case references in the resources cannot be followed.
void PDFPageInterpreter::init_resources(const model::Dict& resources) {
  resources_ = init_resources_shared(resources, doc_.get());
}

void PDFPageInterpreter::execute(std::vector<std::string> streams) {
  // A spent budget, such as one left at zero by an earlier stream or form, also skips the run.
  if (streams.empty() || ops_left_ == 0) return;
  // Forms nest through execute; a chain deeper than the cap is not run.
  if (exec_depth_ > limits::kMaxFormNesting) return;
  PDFContentParser parser(std::move(streams));
  run_parser(parser);
}

// exec_depth_ counts the runs in progress, so a form started from an operator here sees the depth
// one higher.
void PDFPageInterpreter::run_parser(PDFContentParser& parser) {
  ++exec_depth_;
  // The parser's operand list is the operand stack: reused, never reallocated.
  Args& args = parser.operands();
  Keyword kw;
  PSToken::Dict dict;
  std::string data;
  for (;;) {
    const auto step = parser.next_operation(kw, dict, data);
    if (step == PDFContentParser::Step::End) break;
    // Every operation costs one from the budget, inline images included.
    if (!charge(1)) break;
    ++ops_executed_;
    if (step == PDFContentParser::Step::Keyword) {
      dispatch_operator(kw, args);
    } else {
      do_inline_image(std::move(dict), std::move(data));
      // Resets the moved-from dict and buffer to a known empty state before they are filled again.
      dict = PSToken::Dict();
      data.clear();
    }
    // What the operator left on the stack goes with the next operation.
    if (ops_left_ == 0) break;
  }
  // Each exit from the loop is a break, so the depth is always restored.
  --exec_depth_;
}

// Runs streams as a fresh content run with its own resources and CTM; it neither begins nor ends a
// page on the device.
void PDFPageInterpreter::render_contents(const model::Dict& resources, std::vector<std::string> streams,
                                         const Matrix& ctm) {
  init_resources(resources);
  init_state(ctm);
  execute(std::move(streams));
}

// The graphics stack, path and resources are moved out and left empty; the text and graphics
// states are copied, so the interpreter keeps their values. The budgets are not part of the
// snapshot.
InterpreterState PDFPageInterpreter::snapshot_state() {
  InterpreterState s;
  s.gstack = std::move(gstack_);
  // A moved-from vector has no guaranteed contents; clearing makes it empty for the next run.
  gstack_.clear();
  s.gstack_bytes = std::exchange(gstack_bytes_, 0);
  s.gstack_skipped = std::exchange(gstack_skipped_, 0);
  s.ctm = ctm_;
  s.textstate = textstate_.copy();
  s.graphicstate = graphicstate_.copy();
  s.curpath = std::move(curpath_);
  curpath_.clear();
  s.current_point = current_point_;
  s.resources = std::exchange(resources_, std::make_shared<PageResources>());
  return s;
}

// The device hears the restored CTM, since the nested run may have reported others.
void PDFPageInterpreter::restore_state(InterpreterState state) {
  gstack_ = std::move(state.gstack);
  gstack_bytes_ = state.gstack_bytes;
  gstack_skipped_ = state.gstack_skipped;
  ctm_ = state.ctm;
  device_.set_ctm(ctm_);
  textstate_ = std::move(state.textstate);
  graphicstate_ = std::move(state.graphicstate);
  // The form's own path goes; the saved one was charged when it was built.
  drop_path();
  curpath_ = std::move(state.curpath);
  current_point_ = state.current_point;
  resources_ = std::move(state.resources);
}

// Unlike snapshot_state, this leaves the stack, path and resources where they are.
SavedState PDFPageInterpreter::get_current_state() const {
  return SavedState{ctm_, textstate_.copy(), graphicstate_.copy()};
}

// The device hears the new CTM straight away.
void PDFPageInterpreter::set_current_state(SavedState state) {
  ctm_ = state.ctm;
  textstate_ = std::move(state.textstate);
  graphicstate_ = std::move(state.graphicstate);
  device_.set_ctm(ctm_);
}

// ---------------------------------------------------------------- dispatch

void PDFPageInterpreter::dispatch_operator(const Keyword& kw, Args& args) {
  // Scratch space for counted operands; six is the most that any operator here takes (c).
  double v[6];
  switch (kw.id()) {
    // graphics state
    case Keyword::Qq: do_q(); break;
    case Keyword::Q: do_Q(); break;
    case Keyword::Cm:
      if (auto m = pop_matrix(args)) do_cm(*m);
      break;
    case Keyword::Ww:
      if (auto n = take_number(args)) do_w(*n);
      break;
    case Keyword::J:
      if (auto n = pop_int(args)) do_J(*n);
      break;
    case Keyword::Jj:
      if (auto n = pop_int(args)) do_j(*n);
      break;
    case Keyword::M:
      if (auto n = take_number(args)) do_M(*n);
      break;
    case Keyword::D: do_d(args); break;
    case Keyword::Ri:
      if (auto n = pop_name(args)) do_ri(std::move(*n));
      break;
    case Keyword::I:
      if (auto n = take_number(args)) do_i(*n);
      break;
    case Keyword::Gs: pop_name(args); break;
    // path construction
    case Keyword::Mm:
      if (auto p = take_point(args)) do_m((*p)[0], (*p)[1]);
      break;
    case Keyword::L:
      if (auto p = take_point(args)) do_l((*p)[0], (*p)[1]);
      break;
    case Keyword::C:
      // pop_counted fills v from its end, so v holds the operands in written order.
      if (pop_counted(args, v, 6)) do_c(v);
      break;
    case Keyword::V:
      if (pop_counted(args, v, 4)) do_v(v);
      break;
    case Keyword::Y:
      if (pop_counted(args, v, 4)) do_y(v);
      break;
    case Keyword::H: do_h(); break;
    case Keyword::Re:
      if (pop_counted(args, v, 4)) do_re(v);
      break;
    // path painting
    case Keyword::S: do_S(); break;
    case Keyword::Ss: do_s(); break;
    case Keyword::F:
    case Keyword::Ff: do_f(); break;
    case Keyword::FStar: do_f_star(); break;
    case Keyword::B: do_B(); break;
    case Keyword::BStar: do_B_star(); break;
    case Keyword::Bb: do_b(); break;
    case Keyword::BbStar: do_b_star(); break;
    case Keyword::N: do_n(); break;
    // text
    case Keyword::BT: do_BT(); break;
    case Keyword::Tc:
      if (auto n = take_number(args)) do_Tc(*n);
      break;
    case Keyword::Tw:
      if (auto n = take_number(args)) do_Tw(*n);
      break;
    case Keyword::Tz:
      if (auto n = take_number(args)) do_Tz(*n);
      break;
    case Keyword::TL:
      if (auto n = take_number(args)) do_TL(*n);
      break;
    case Keyword::Tr:
      if (auto n = pop_int(args)) do_Tr(*n);
      break;
    case Keyword::Ts:
      if (auto n = take_number(args)) do_Ts(*n);
      break;
    // Needs two operands; a non-numeric size becomes 12 and a non-name font becomes an empty id.
    // Example: "/F1 (x) Tf" gives font F1 with size 12.
    case Keyword::Tf: {
      if (args.size() < 2) break;
      const double size = take_number(args).value_or(12.0);
      const std::string fontid = pop_name(args).value_or(std::string());
      do_Tf(fontid, size);
      break;
    }
    case Keyword::Td:
      if (auto p = take_point(args)) do_Td((*p)[0], (*p)[1]);
      break;
    case Keyword::TD:
      if (auto p = take_point(args)) do_TD((*p)[0], (*p)[1]);
      break;
    case Keyword::Tm:
      if (auto m = pop_matrix(args)) do_Tm(*m);
      break;
    case Keyword::TStar: do_T_star(); break;
    case Keyword::Tj:
      if (auto s = pop_string(args)) do_Tj(std::move(*s));
      break;
    case Keyword::TJ:
      // The array stays on the stack, which the next operation clears: its
      // item list is then reused for a later array.
      if (!args.empty()) {
        if (auto* a = args.back().if_array()) {
          text_seq_.clear();
          append_text_seq(*a, text_seq_);
          do_TJ(text_seq_);
        }
      }
      break;
    case Keyword::Quote:
      if (auto s = pop_string(args)) do_quote(std::move(*s));
      break;
    case Keyword::DoubleQuote: {
      // Written "aw ac string \"", so the string is popped first, then ac, then aw; mistyped ones
      // become 0 or empty.
      if (args.size() < 3) break;
      std::string s = pop_string(args).value_or(std::string());
      const double ac = take_number(args).value_or(0.0);
      const double aw = take_number(args).value_or(0.0);
      do_doublequote(aw, ac, std::move(s));
      break;
    }
    // colour
    case Keyword::CS:
      if (auto n = pop_name(args)) do_CS(*n);
      break;
    case Keyword::Cs:
      if (auto n = pop_name(args)) do_cs(*n);
      break;
    case Keyword::SC:
    // The colour handlers get the whole stack, since the number of components depends on the
    // colour space.
    case Keyword::SCN: do_SC(args); break;
    case Keyword::Sc:
    case Keyword::Scn: do_sc(args); break;
    case Keyword::G:
      if (auto n = take_number(args)) do_G(*n);
      break;
    case Keyword::Gg:
      if (auto n = take_number(args)) do_g(*n);
      break;
    case Keyword::RG:
      if (pop_counted(args, v, 3)) do_RG(v[0], v[1], v[2]);
      break;
    case Keyword::Rg:
      if (pop_counted(args, v, 3)) do_rg(v[0], v[1], v[2]);
      break;
    case Keyword::K:
      if (pop_counted(args, v, 4)) do_K(v[0], v[1], v[2], v[3]);
      break;
    case Keyword::Kk:
      if (pop_counted(args, v, 4)) do_k(v[0], v[1], v[2], v[3]);
      break;
    // XObjects
    case Keyword::Do:
      if (auto n = pop_name(args)) do_Do(std::move(*n));
      break;
    // marked content
    case Keyword::BMC: do_BMC(args); break;
    case Keyword::BDC: do_BDC(args); break;
    case Keyword::EMC: do_EMC(); break;
    // W, W*, ET, BI, ID, EI, MP, DP, sh, d0, d1, BX, EX, the PostScript and
    // CMap words and unknown words: operands discarded, nothing else.
    default: break;
  }
}

// ---------------------------------------------------------------- operands

std::optional<double> PDFPageInterpreter::pop_number(Args& args) { return take_number(args); }

// Integers keep their low 32 bits (2^32 + 1 gives 1, -1 stays -1); reals saturate (3e10 gives
// INT32_MAX). Any other operand is popped and gives nullopt.
std::optional<std::int32_t> PDFPageInterpreter::pop_int(Args& args) {
  if (args.empty()) return std::nullopt;
  std::optional<std::int32_t> v;
  const PSToken& t = args.back();
  if (const auto* i = t.if_int()) {
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*i)));
  } else if (const auto* r = t.if_real()) {
    v = utils::saturating_cast<std::int32_t>(*r);
  }
  args.pop_back();
  return v;
}

// Takes a literal name, or a bare word as a name when it is valid UTF-8; anything else is popped
// and gives nullopt.
std::optional<std::string> PDFPageInterpreter::pop_name(Args& args) {
  if (args.empty()) return std::nullopt;
  std::optional<std::string> v;
  PSToken& t = args.back();
  if (const auto* n = t.if_literal()) {
    v = *n;
  } else if (const auto* k = t.if_keyword()) {
    const std::string_view text = k->as_bytes();
    if (utils::valid_utf8(text)) v = std::string(text);
  }
  args.pop_back();
  return v;
}

std::optional<std::string> PDFPageInterpreter::pop_string(Args& args) {
  if (args.empty()) return std::nullopt;
  std::optional<std::string> v;
  // The bytes are moved out of the token, which is popped right after.
  if (auto* s = args.back().if_string()) v = std::move(*s);
  args.pop_back();
  return v;
}

// Non-numeric elements are dropped without failing: [1 /a 2] gives {1, 2}. A non-array top gives
// nullopt.
std::optional<std::vector<double>> PDFPageInterpreter::pop_array(Args& args) {
  if (args.empty()) return std::nullopt;
  std::optional<std::vector<double>> v;
  if (const auto* a = args.back().if_array()) {
    v.emplace();
    for (const PSToken& e : *a)
      if (auto n = number_of(e)) v->push_back(*n);
  }
  args.pop_back();
  return v;
}

std::optional<Matrix> PDFPageInterpreter::pop_matrix(Args& args) {
  if (args.size() < 6) return std::nullopt;
  Matrix m;
  // Fills from m[5] down, since the last number is on top: "1 0 0 1 10 20 cm" gives {1, 0, 0, 1,
  // 10, 20}. A non-number fails the whole matrix, with the operands above it already popped.
  for (std::size_t i = 6; i-- > 0;) {
    const auto n = pop_number(args);
    if (!n) return std::nullopt;
    m[i] = *n;
  }
  return m;
}

// Unlike pop_matrix, a non-number becomes 0 instead of failing: "0 0 /w 50 re" gives {0, 0, 0,
// 50}. Too few operands pops nothing.
bool PDFPageInterpreter::pop_counted(Args& args, double* out, std::size_t n) {
  if (args.size() < n) return false;
  for (std::size_t i = n; i-- > 0;) out[i] = take_number(args).value_or(0.0);
  return true;
}

// Appends without clearing out; string bytes are moved out of the array, and items that are
// neither strings nor numbers are skipped.
void PDFPageInterpreter::append_text_seq(PSToken::Array& a, std::vector<PDFTextSeqItem>& out) {
  out.reserve(out.size() + a.size());
  for (PSToken& e : a) {
    if (auto* s = e.if_string()) {
      out.push_back(PDFTextSeqItem::bytes(std::move(*s)));
    } else if (auto n = number_of(e)) {
      out.push_back(PDFTextSeqItem::number(*n));
    }
  }
}

Matrix PDFPageInterpreter::parse_matrix(const model::PDFObject* obj, const model::ValueResolver* resolver) {
  const model::ReadValue v = model::read_value(obj, resolver);
  const model::Array* a = v.array();
  Matrix m;
  // Anything that does not resolve to an array readable as numbers gives the identity matrix.
  if (!a || !model::read_numbers(*a, m, resolver)) return utils::MATRIX_IDENTITY;
  return m;
}

}  // namespace vantrel::interp
