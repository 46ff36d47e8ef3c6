// PDFPageInterpreter runs the content streams of one page (and, nested, of
// the Form XObjects it draws) and reports what they paint to a device. It
// keeps the CTM, the text, graphics and path state and the q/Q save stack;
// the operator bodies live in one source per family (ops_graphics.cpp,
// ops_path.cpp, ops_text.cpp, ops_color.cpp, ops_xobject.cpp, ops_marked.cpp).
//
// Interpreting a page never fails: malformed content is skipped or defaulted
// where it occurs. A page's work is bounded: past kMaxPageOperators executed
// operators (forms included) the page ends as though its content ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "interp/device.h"
#include "interp/resources.h"
#include "model/graphic_state.h"
#include "model/hash.h"
#include "model/objects.h"
#include "parser/ps_token.h"

namespace vantrel::document {
class PDFDocument;
class PDFPage;
}  // namespace vantrel::document

namespace vantrel::interp {

class PDFContentParser;
class PDFResourceManager;

// The operand stack of one content run.
using Args = std::vector<parser::PSToken>;

// One entry of the q/Q save stack.
struct SavedState {
  Matrix ctm;
  model::PDFTextState textstate;
  model::PDFGraphicState graphicstate;
};

// The state set aside while a form runs.
struct InterpreterState {
  std::vector<SavedState> gstack;
  std::size_t gstack_bytes = 0;
  std::size_t gstack_skipped = 0;
  Matrix ctm;
  model::PDFTextState textstate;
  model::PDFGraphicState graphicstate;
  std::vector<PathSegment> curpath;
  std::optional<Point> current_point;
  SharedResources resources;  // fonts, XObjects and the dictionary itself
};

class PDFPageInterpreter {
 public:
  // Borrows both for the interpreter's lifetime.
  PDFPageInterpreter(PDFResourceManager& rsrcmgr, PDFDevice& device);

  // Interprets one page: begin_page, resources, set_ctm, the content, end_page.
  void process_page(const document::PDFPage& page, std::shared_ptr<const document::PDFDocument> doc);
  // The same with content streams gathered by the caller (from another
  // document than the one objects are resolved in, for instance); the
  // page's own /Contents is not read.
  void process_page(const document::PDFPage& page, std::shared_ptr<const document::PDFDocument> doc,
                    std::vector<std::string> contents);

  // Resets the state for a new content run under `ctm` (save stack, text
  // and graphics state, path); sends the CTM to the device.
  void init_state(const Matrix& ctm);
  // Loads the fonts and XObjects of `resources` through the interpreter's document.
  void init_resources(const model::Dict& resources);
  // Installs resources loaded elsewhere (tests; a caller that loads once).
  void set_resources(SharedResources r) { resources_ = std::move(r); }
  // Runs the streams as one token sequence.
  void execute(std::vector<std::string> streams);
  // Runs one operator against the operand stack.
  void dispatch_operator(const parser::Keyword& kw, Args& args);
  // A form's content: its resources, a fresh state under `ctm`, its streams.
  void render_contents(const model::Dict& resources, std::vector<std::string> streams, const Matrix& ctm);

  // Around a form: the state is moved out, and put back afterwards (the CTM
  // is sent to the device again).
  InterpreterState snapshot_state();
  void restore_state(InterpreterState state);

  SavedState get_current_state() const;
  void set_current_state(SavedState state);

  // Operand pops from the top of the stack (the operand written last first).
  static std::optional<double> pop_number(Args& args);
  static std::optional<std::int32_t> pop_int(Args& args);
  static std::optional<std::string> pop_name(Args& args);
  static std::optional<std::string> pop_string(Args& args);
  static std::optional<std::vector<double>> pop_array(Args& args);
  static std::optional<Matrix> pop_matrix(Args& args);
  // The strings (moved out) and numbers of a TJ array, in order, appended to `out`.
  static void append_text_seq(parser::PSToken::Array& a, std::vector<PDFTextSeqItem>& out);
  // The counted rule: with at least n operands, pops n into out[0..n) (the
  // last written into out[n-1]), 0.0 for a non-number; false with fewer.
  static bool pop_counted(Args& args, double* out, std::size_t n);

  // A form's Matrix entry: six numbers, else the identity. The array and
  // its elements are read through `resolver` (model/resolver.h).
  static Matrix parse_matrix(const model::PDFObject* obj, const model::ValueResolver* resolver = nullptr);

  // --- graphics state (ops_graphics.cpp)
  void do_q();
  void do_Q();
  void do_cm(const Matrix& m);
  void do_w(double width);
  void do_J(std::int32_t cap);
  void do_j(std::int32_t join);
  void do_M(double limit);
  void do_d(Args& args);
  void do_ri(std::string intent);
  void do_i(double flatness);

  // --- path construction and painting (ops_path.cpp)
  void do_m(double x, double y);
  void do_l(double x, double y);
  void do_c(const double* v);  // x1 y1 x2 y2 x3 y3
  void do_v(const double* v);  // x2 y2 x3 y3
  void do_y(const double* v);  // x1 y1 x3 y3
  void do_h();
  void do_re(const double* v);  // x y w h
  void do_S();
  void do_s();
  void do_f();
  void do_f_star();
  void do_B();
  void do_B_star();
  void do_b();
  void do_b_star();
  void do_n();

  // --- text (ops_text.cpp)
  void do_BT();
  void do_Tc(double v);
  void do_Tw(double v);
  void do_Tz(double v);
  void do_TL(double v);
  void do_Tr(std::int32_t v);
  void do_Ts(double v);
  void do_Tf(std::string_view fontid, double fontsize);
  void do_Td(double tx, double ty);
  void do_TD(double tx, double ty);
  void do_Tm(const Matrix& m);
  void do_T_star();
  void do_Tj(std::string s);
  void do_TJ(const std::vector<PDFTextSeqItem>& seq);
  void do_quote(std::string s);
  void do_doublequote(double aw, double ac, std::string s);

  // --- colour (ops_color.cpp)
  void do_CS(std::string_view name);
  void do_cs(std::string_view name);
  void do_SC(Args& args);
  void do_sc(Args& args);
  void do_G(double gray);
  void do_g(double gray);
  void do_RG(double r, double g, double b);
  void do_rg(double r, double g, double b);
  void do_K(double c, double m, double y, double k);
  void do_k(double c, double m, double y, double k);

  // --- XObjects and inline images (ops_xobject.cpp)
  void do_Do(std::string name);
  void do_inline_image(parser::PSToken::Dict dict, std::string data);

  // --- marked content (ops_marked.cpp); each pops its own operands
  void do_BMC(Args& args);
  void do_BDC(Args& args);
  void do_EMC();

  // State, for the operator sources, the devices' tests and diagnostics.
  const Matrix& ctm() const noexcept { return ctm_; }
  const model::PDFTextState& textstate() const noexcept { return textstate_; }
  const model::PDFGraphicState& graphicstate() const noexcept { return graphicstate_; }
  const std::vector<PathSegment>& curpath() const noexcept { return curpath_; }
  const std::optional<Point>& current_point() const noexcept { return current_point_; }
  const SharedResources& resources() const noexcept { return resources_; }
  const std::vector<std::string>& xobj_stack() const noexcept { return xobj_stack_; }
  const document::PDFDocument* doc() const noexcept { return doc_.get(); }
  // True once the page's operator budget is spent: no further operator runs.
  bool budget_exhausted() const noexcept { return ops_left_ == 0; }
  std::uint64_t operators_executed() const noexcept { return ops_executed_; }
  std::uint64_t bytes_left() const noexcept { return bytes_left_; }
  // Open marked-content levels that reached the device.
  std::size_t marked_content_depth() const noexcept { return mc_depth_; }

 private:
  // The save stack's depth and budgets set at will are for tests, through
  // PDFPageInterpreterTestPeer.
  friend class PDFPageInterpreterTestPeer;

  // process_page up to the content: the page's state, begin_page, resources, CTM.
  void begin_page_run(const document::PDFPage& page, std::shared_ptr<const document::PDFDocument> doc);
  // The operator loop of execute, over a parser set up by the caller.
  void run_parser(PDFContentParser& parser);
  // Takes `units` from the page's budget; false (and nothing taken) once spent.
  bool charge(std::uint64_t units) noexcept {
    if (ops_left_ < units) {
      ops_left_ = 0;
      return false;
    }
    ops_left_ -= units;
    return true;
  }
  // Takes up to `n` marks (glyph codes shown, subpaths painted, figures)
  // from the page's kMaxPageMarks and returns how many may be drawn. When
  // fewer than n are left the operator budget is spent as well, so the page
  // ends after the current operator.
  // Each mark also costs `bytes_each` of the page's kMaxPageBytes; fewer
  // are granted when those run out, with the same ending.
  std::uint64_t take_marks(std::uint64_t n, std::uint64_t bytes_each) noexcept;
  // Takes `n` bytes from the page's kMaxPageBytes; when fewer are left,
  // takes nothing, spends the operator budget and returns false.
  bool take_bytes(std::uint64_t n) noexcept;
  // Appends to the current path with its bytes charged. Past the page's
  // bytes the path is dropped (and the page ends).
  bool push_segment(const PathSegment& seg);
  // Empties the current path, giving back the bytes its segments took.
  void drop_path() noexcept;
  // Counts a BMC or BDC as an open level; false (counted as skipped) past
  // the nesting cap or the page's bytes.
  bool open_marked_content() noexcept;
  void paint(bool close, bool stroke, bool fill, bool evenodd);
  // The form steps of Do (ops_xobject.cpp); `outer` holds the resources in force.
  void run_form(const std::string& name, const model::PDFStream& xobj, const SharedResources& outer);
  // The resources a form runs with (ops_xobject.cpp).
  SharedResources form_resources(const std::string& name, const model::PDFStream& xobj,
                                 const SharedResources& outer);

  PDFResourceManager& rsrcmgr_;
  PDFDevice& device_;
  std::shared_ptr<const document::PDFDocument> doc_;

  std::vector<SavedState> gstack_;
  // Approximate bytes held by gstack_, and q operators not saved (past the
  // cap) whose Q must not pop an outer entry.
  std::size_t gstack_bytes_ = 0;
  std::size_t gstack_skipped_ = 0;
  Matrix ctm_ = utils::MATRIX_IDENTITY;
  model::PDFTextState textstate_;
  model::PDFGraphicState graphicstate_;
  std::vector<PathSegment> curpath_;
  std::optional<Point> current_point_;
  SharedResources resources_;

  // The items of the TJ being run; kept so that its capacity is reused.
  std::vector<PDFTextSeqItem> text_seq_;

  std::size_t inline_image_id_ = 0;
  std::vector<std::string> xobj_stack_;
  // The object number of each form on xobj_stack_, when it has one.
  std::vector<std::optional<std::uint32_t>> xobj_objids_;
  // Resources of forms loaded from this document, by the object number of
  // the Resources dictionary or of the form holding it directly, so that a
  // form drawn again does not load its fonts and XObjects again.
  std::unordered_map<std::uint64_t, SharedResources, model::SeededIntHash> form_resources_;
  std::size_t form_resources_bytes_ = 0;  // their estimated size
  std::weak_ptr<const document::PDFDocument> form_resources_doc_;
  std::size_t exec_depth_ = 0;
  std::uint64_t ops_left_;
  std::uint64_t marks_left_;
  std::uint64_t bytes_left_;
  // Open marked-content levels sent to the device, and those past the
  // nesting cap that were not (their EMC must not close an outer one).
  std::size_t mc_depth_ = 0;
  std::size_t mc_skipped_ = 0;
  std::uint64_t ops_executed_ = 0;
};

}  // namespace vantrel::interp
