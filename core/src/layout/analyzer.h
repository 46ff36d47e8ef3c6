// The device core shared by the page aggregator and the table collector: it
// records a page into the page arena as the interpreter reports it. It keeps
// the open containers (the page, then nested figures), the CTM, the
// marked-content sections and the page counter; painted paths become lines,
// rectangles and curves (paint_path.cpp) and shown text becomes placed
// characters (render_text.cpp).
//
// Everything recorded lives in the arena until its next reset.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arena/page_arena.h"
#include "arena/types.h"
#include "interp/device.h"
#include "layout/params.h"
#include "layout/types.h"
#include "model/graphic_state.h"

namespace vantrel::font {
class PDFFont;
}
namespace vantrel::image {
class ImageWriter;
}
namespace vantrel::model {
class PDFStream;
}
namespace vantrel::parser {
class PSLiteral;
}

namespace vantrel::layout {

using arena::ArenaItem;
using arena::ArenaList;
using arena::StringId;

// An open page or figure receiving items. Its list lives in the arena.
struct ArenaContainer {
  Rect bbox{};
  ArenaList<ArenaItem> items;

  static ArenaContainer new_in(const arena::ArenaContext& arena, const Rect& bbox) {
    return ArenaContainer{bbox, ArenaList<ArenaItem>(arena.bump())};
  }
  // Grows four-fold: each growth moves every item (the old storage stays in
  // the bump memory until the page ends), so fewer, larger steps move a
  // page's items about a third as often as doubling does, for about the
  // same bump memory in all.
  void add(ArenaItem&& item) {
    if (items.size() == items.capacity()) items.reserve(items.capacity() < 16 ? 64 : items.capacity() * 4);
    items.push_back(std::move(item));
  }
};

struct FigureState {
  StringId name;
  Rect bbox{};     // the begin_figure argument, unchanged
  Matrix matrix{};  // the figure matrix combined with the CTM
};

struct MarkedContentState {
  StringId tag;
  std::optional<std::int32_t> mcid;
  // The mcid of the innermost entry up to this one that has one, so that the
  // mcid of the current section is found without walking the stack (a page
  // can open sections without closing them, then draw many glyphs).
  std::optional<std::int32_t> inherited_mcid;
};

// One operator of a painted path: its letter ('m', 'l', 'c' or 'h') and
// operands (2, 2, 6 or none), as written in the content stream.
struct PathOperation {
  char letter = 'h';
  std::uint8_t count = 0;
  std::array<double, 6> operands{};
};

// One pair per segment, in order.
std::vector<PathOperation> path_segments_to_path_ops(std::span<const interp::PathSegment> path);
// The same into `out` (cleared first), so that a device reuses one list.
void path_segments_to_path_ops(std::span<const interp::PathSegment> path, std::vector<PathOperation>& out);

// |a - b| < 1e-6; false when either is NaN.
inline bool approx_eq(double a, double b) noexcept { return std::abs(a - b) < 1e-6; }

// One byte shown with no font selected.
struct FallbackCharRender {
  Matrix char_matrix{};
  double fontsize = 0.0;
  double scaling = 1.0;  // the factor, not percent
  double rise = 0.0;
  std::uint32_t cid = 0;
  std::optional<std::string> fallback_fontname;
};

class PDFLayoutAnalyzer {
 public:
  PDFLayoutAnalyzer(std::optional<LAParams> laparams, std::int32_t pageno,
                    std::shared_ptr<image::ImageWriter> image_writer, arena::PageArena& arena);

  void set_ctm(const Matrix& ctm) noexcept { ctm_ = ctm; }
  void begin_page(const Rect& mediabox, const Matrix& ctm);
  // The recorded page, or none when no page is open. Throws
  // std::logic_error "stack not empty" while a figure is still open.
  std::optional<arena::ArenaPage> end_page_arena();
  // The page materialised (and analysed when layout parameters are set).
  std::optional<LTPage> end_page();
  // Off for a consumer that never reads a page's groups (the text pipeline):
  // end_page then leaves them unset and moves the boxes out of the hierarchy
  // instead of copying them. Items and their order are the same. On by default.
  void set_keep_groups(bool keep) noexcept { keep_groups_ = keep; }
  // Off for a consumer that never reads a path item's original_path (table
  // extraction): paths are then recorded without it, saving an allocation
  // per path operator. Everything else of the items is the same. On by default.
  void set_keep_original_paths(bool keep) noexcept { keep_original_paths_ = keep; }
  // Off for a consumer that reads of a character only its text, box, size
  // and uprightness (table extraction): its font name, colours and colour
  // spaces are then left at their defaults instead of interned for every
  // text-showing operator. On by default.
  void set_keep_glyph_styles(bool keep) noexcept { keep_glyph_styles_ = keep; }
  void begin_figure(std::string_view name, const Rect& bbox, const Matrix& matrix);
  void end_figure(std::string_view name);
  void render_image(std::string_view name, const model::PDFStream& stream, const model::ValueResolver* resolver);
  void begin_tag(const parser::PSLiteral& tag, const interp::PropertyList* props);
  void end_tag() noexcept;

  std::optional<std::int32_t> current_mcid() const noexcept {
    return marked_content_stack_.empty() ? std::nullopt : marked_content_stack_.back().inherited_mcid;
  }
  std::optional<StringId> current_tag_key() const noexcept {
    if (marked_content_stack_.empty()) return std::nullopt;
    return marked_content_stack_.back().tag;
  }
  bool in_figure() const noexcept { return !stack_.empty(); }

  // Records the path as lines, rectangles and curves, one per sub-path.
  void paint_path(const model::PDFGraphicState& gstate, bool stroke, bool fill, bool evenodd,
                  std::span<const PathOperation> path);

  // Places one glyph of `font` and gives its advance.
  double render_char(const Matrix& matrix, const font::PDFFont& font, double fontsize, double scaling,
                     double rise, std::uint32_t cid, const model::PDFGraphicState& graphicstate);

  // State, for the devices and tests.
  std::int32_t pageno() const noexcept { return pageno_; }
  const std::optional<LAParams>& laparams() const noexcept { return laparams_; }
  const Matrix& ctm() const noexcept { return ctm_; }
  const arena::ArenaContext& arena() const noexcept { return arena_; }
  const std::optional<ArenaContainer>& cur_item() const noexcept { return cur_item_; }
  const std::vector<MarkedContentState>& marked_content_stack() const noexcept { return marked_content_stack_; }
  const std::shared_ptr<image::ImageWriter>& image_writer() const noexcept { return image_writer_; }

 private:
  friend struct TextRenderer;
  friend void render_text_sequence(PDFLayoutAnalyzer&, model::PDFTextState&, std::span<const interp::PDFTextSeqItem>,
                                   const model::PDFGraphicState&);

  void paint_single(const model::PDFGraphicState& gstate, bool stroke, bool fill, bool evenodd,
                    std::span<const PathOperation> path);

  std::int32_t pageno_;
  std::optional<LAParams> laparams_;
  std::vector<ArenaContainer> stack_;
  std::vector<FigureState> figure_stack_;
  std::optional<ArenaContainer> cur_item_;
  Matrix ctm_ = utils::MATRIX_IDENTITY;
  std::shared_ptr<image::ImageWriter> image_writer_;
  arena::ArenaContext arena_;
  std::vector<MarkedContentState> marked_content_stack_;
  // The transformed points of the sub-path being classified; only a curve
  // keeps a copy of them.
  std::vector<Point> pts_scratch_;
  bool keep_groups_ = true;
  bool keep_original_paths_ = true;
  bool keep_glyph_styles_ = true;

  // What one code gives within one text-showing call, whose font, size,
  // scaling, rise and matrix are fixed: its advance, its text key and its
  // box corners relative to the glyph origin. Repeated codes (most of a
  // page) skip the font lookups, the interning and the corner products.
  struct GlyphCacheEntry {
    std::uint32_t generation = 0;  // the call it was filled in; 0 never
    StringId text;                 // 0 until a kept glyph needed it
    // The CID, or for a font whose text is keyed by code the code's key
    // (which names one CID too).
    std::uint64_t key = 0;
    double adv = 0.0;
    std::array<double, 4> ox{};
    std::array<double, 4> oy{};
  };
  static constexpr std::size_t kGlyphCacheSize = 256;
  std::unique_ptr<GlyphCacheEntry[]> glyph_cache_;
  std::uint32_t glyph_cache_generation_ = 0;
};

// Places the glyphs of one text-showing operation and writes the advanced
// text position back into `textstate`.
void render_text_sequence(PDFLayoutAnalyzer& analyzer, model::PDFTextState& textstate,
                          std::span<const interp::PDFTextSeqItem> seq, const model::PDFGraphicState& graphicstate);

// Places one byte shown while no font is selected and gives its advance.
double render_char_without_font(PDFLayoutAnalyzer& analyzer, const model::PDFGraphicState& graphicstate,
                                const FallbackCharRender& render);

}  // namespace vantrel::layout
