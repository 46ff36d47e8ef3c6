/*
 * Records one page into the arena as the interpreter reports it. begin_page opens the page
 * container; begin_figure and end_figure nest figure containers. stack_ holds the enclosing
 * containers, and figure_stack_ holds the matching figure states, pushed and popped together.
 * render_image and begin_tag record images and marked-content sections against the open container.
 * end_page_arena requires every figure closed, and end_page materialises the page and analyses it
 * when layout parameters are set.
 */
#include "layout/analyzer.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "error/error.h"
#include "image/image_writer.h"
#include "layout/analysis/analyze.h"
#include "layout/materialize.h"
#include "model/objects.h"
#include "parser/ps_token.h"

namespace vantrel::layout {

namespace {

// The low 32 bits, as the integer conversions of image dictionaries take them.
std::int32_t truncate_i32(std::int64_t v) noexcept {
  // Keeps the low 32 bits and reads them as signed: 4294967301 gives 5, and 4294967295 gives -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// None when the entry is not an integer, so a real-valued Width or Height yields none.
std::optional<std::int32_t> int_entry(const model::ReadValue& v) noexcept {
  if (const std::optional<std::int64_t> i = v.integer()) return truncate_i32(*i);
  return std::nullopt;
}

}  // namespace

// pageno is the number given to the next page ended; the analyzer keeps the arena's context rather
// than the arena itself.
PDFLayoutAnalyzer::PDFLayoutAnalyzer(std::optional<LAParams> laparams, std::int32_t pageno,
                                     std::shared_ptr<image::ImageWriter> image_writer, arena::PageArena& arena)
    : pageno_(pageno),
      laparams_(std::move(laparams)),
      image_writer_(std::move(image_writer)),
      arena_(arena.context()) {}

void PDFLayoutAnalyzer::begin_page(const Rect& mediabox, const Matrix& ctm) {
  // Only the extents of the transformed box matter: corners mapped to (-792, 0) and (0, 612) give
  // a page of 792 by 612.
  const auto [x0, y0, x1, y1] = utils::apply_matrix_rect(ctm, mediabox);
  marked_content_stack_.clear();
  // A page left open is dropped: its items are released before the new container replaces it.
  if (cur_item_) arena::clear_items(cur_item_->items);
  // The page sits with its lower left corner at the origin, whatever the
  // page box's origin and the rotation.
  cur_item_ = ArenaContainer::new_in(arena_, Rect{0.0, 0.0, std::abs(x0 - x1), std::abs(y0 - y1)});
}

void PDFLayoutAnalyzer::begin_figure(std::string_view name, const Rect& bbox, const Matrix& matrix) {
  if (cur_item_) {
    // The open container is parked so the figure's items go to a fresh one; end_figure takes it
    // back as the parent.
    stack_.push_back(std::move(*cur_item_));
    cur_item_.reset();
  }
  const Matrix combined = utils::mult_matrix(matrix, ctm_);
  // The box argument is (x, y, width, height): a form's BBox array arrives
  // as given, so its far corner is added to its near one.
  const auto [x, y, w, h] = bbox;
  // For a bbox of (10, 20, 100, 50), the rectangle (10, 20)–(110, 70) is transformed.
  const Rect fig_bbox = utils::apply_matrix_rect(combined, Rect{x, y, x + w, y + h});
  figure_stack_.push_back(FigureState{arena_.intern(name), bbox, combined});
  cur_item_ = ArenaContainer::new_in(arena_, fig_bbox);
}

void PDFLayoutAnalyzer::end_figure(std::string_view) {
  if (!cur_item_) return;
  ArenaContainer closed = std::move(*cur_item_);
  cur_item_.reset();
  // Adding to a parent needs both a figure state and a parked container; otherwise the figure has
  // nowhere to go.
  if (!figure_stack_.empty() && !stack_.empty()) {
    FigureState fig = figure_stack_.back();
    figure_stack_.pop_back();
    ArenaContainer parent = std::move(stack_.back());
    stack_.pop_back();
    // The figure keeps the untransformed box argument and the combined matrix, and takes the
    // closed container's items.
    parent.add(arena::ArenaFigure(fig.name, fig.bbox, fig.matrix, std::move(closed.items)));
    cur_item_ = std::move(parent);
    return;
  }
  // With no parent, the figure's items are released and its state is discarded.
  arena::clear_items(closed.items);
  if (!figure_stack_.empty()) figure_stack_.pop_back();
}

void PDFLayoutAnalyzer::render_image(std::string_view name, const model::PDFStream& stream,
                                     const model::ValueResolver* resolver) {
  // Images are recorded only inside a figure, while some container is parked.
  if (!in_figure()) return;
  // The image takes the enclosing figure's transformed box, not a box of its own.
  const Rect bbox = cur_item_ ? cur_item_->bbox : Rect{0.0, 0.0, 0.0, 0.0};
  const std::optional<std::int32_t> width = int_entry(model::read_any(stream, {"Width", "W"}, resolver));
  const std::optional<std::int32_t> height = int_entry(model::read_any(stream, {"Height", "H"}, resolver));
  const bool imagemask = model::read_any(stream, {"ImageMask", "IM"}, resolver).boolean().value_or(false);
  // One bit per component when the entry is absent or not an integer.
  const std::int32_t bits = int_entry(model::read_any(stream, {"BitsPerComponent", "BPC"}, resolver)).value_or(1);
  std::vector<std::string_view> colorspace;
  // The names' holders: elements given by reference.
  std::vector<model::ReadValue> held;
  // An array colour space contributes only its name elements, in order; numbers, strings and other
  // elements are skipped.
  if (const model::ReadValue o = model::read_any(stream, {"ColorSpace", "CS"}, resolver)) {
    if (const std::string* n = o.name()) {
      colorspace.push_back(*n);
      held.push_back(o);
    } else if (const model::Array* a = o.array()) {
      held.push_back(o);
      for (std::size_t i = 0; i < a->size(); ++i) {
        model::ReadValue e = model::read_element(*a, i, resolver);
        if (const std::string* en = e.name()) {
          colorspace.push_back(*en);
          held.push_back(std::move(e));
        }
      }
    }
  }
  const StringId name_key = arena_.intern(name);
  ArenaList<StringId> cs_keys(arena_.bump());
  cs_keys.reserve(colorspace.size());
  for (std::string_view cs : colorspace) cs_keys.push_back(arena_.intern(cs));
  if (image_writer_) {
    // An image that cannot be written is still recorded, and the page goes
    // on; the writer keeps a trace for the caller to report.
    try {
      // The writer gets owned copies of the names, and its result is not used.
      std::vector<std::string> names(colorspace.begin(), colorspace.end());
      (void)image_writer_->export_image(name, stream, width, height, bits, names);
    } catch (const PdfError& e) {
      image_writer_->note_failure(name, e.text());
    } catch (const std::exception& e) {
      image_writer_->note_failure(name, e.what());
    }
  }
  if (cur_item_) {
    arena::ArenaImage img{name_key, bbox, {width, height}, imagemask, bits, std::move(cs_keys)};
    cur_item_->add(std::move(img));
  }
}

void PDFLayoutAnalyzer::begin_tag(const parser::PSLiteral& tag, const interp::PropertyList* props) {
  std::optional<std::int32_t> mcid;
  if (props != nullptr) {
    if (auto it = props->find(std::string_view("MCID")); it != props->end()) {
      // Only an integer MCID counts; anything else leaves the section with no mcid of its own.
      if (const std::int64_t* v = it->second.if_int()) mcid = truncate_i32(*v);
    }
  }
  // A section without an MCID, opened inside one with MCID 3, inherits 3.
  const std::optional<std::int32_t> inherited = mcid ? mcid : current_mcid();
  marked_content_stack_.push_back(MarkedContentState{arena_.intern(tag.name()), mcid, inherited});
}

void PDFLayoutAnalyzer::end_tag() noexcept {
  // An end_tag with no open section is ignored.
  if (!marked_content_stack_.empty()) marked_content_stack_.pop_back();
}

std::optional<arena::ArenaPage> PDFLayoutAnalyzer::end_page_arena() {
  // Throws before the current container is touched, so the page stays open.
  if (!stack_.empty()) throw std::logic_error("stack not empty");
  if (!cur_item_) return std::nullopt;
  ArenaContainer page = std::move(*cur_item_);
  cur_item_.reset();
  arena::ArenaPage out(pageno_, page.bbox, 0.0, std::move(page.items));
  // The page number advances only when a page is actually returned.
  pageno_ += 1;
  return out;
}

std::optional<LTPage> PDFLayoutAnalyzer::end_page() {
  std::optional<arena::ArenaPage> page = end_page_arena();
  if (!page) return std::nullopt;
  LTPage ltpage = materialize(std::move(*page), arena_);
  if (laparams_) {
    // Without groups, analysis moves boxes out of the hierarchy instead of copying them.
    if (keep_groups_)
      analyze(ltpage, *laparams_);
    else
      analyze_without_groups(ltpage, *laparams_);
  }
  return ltpage;
}

}  // namespace vantrel::layout
