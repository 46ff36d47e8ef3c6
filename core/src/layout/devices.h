// The three devices the page pipelines drive: the page aggregator (an
// LTPage per page, analysed when layout parameters are given, images
// optionally written to files), the table collector (the recorded arena
// page, for table extraction) and the edge probe (does the page paint any
// straight or curved segment).
//
// One device per page, on the thread that interprets it; the aggregator and
// the collector borrow the arena given to them, which the caller resets only
// after reading the result.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "layout/analyzer.h"

namespace vantrel::layout {

class PDFPageAggregator final : public interp::PDFDevice {
 public:
  PDFPageAggregator(std::optional<LAParams> laparams, std::int32_t pageno, arena::PageArena& arena)
      : analyzer_(std::move(laparams), pageno, nullptr, arena) {}
  static PDFPageAggregator new_with_imagewriter(std::optional<LAParams> laparams, std::int32_t pageno,
                                                std::shared_ptr<image::ImageWriter> image_writer,
                                                arena::PageArena& arena) {
    return PDFPageAggregator(std::move(laparams), pageno, std::move(image_writer), arena);
  }

  // The last page that ended. Throws std::logic_error "No result available"
  // before any page ended.
  const LTPage& get_result() const;
  // The same page moved out, for a caller about to drop the aggregator
  // (no copy of the page); afterwards there is no result until the next
  // page ends. Throws like get_result().
  LTPage take_result();
  bool has_result() const noexcept { return result_.has_value(); }

  PDFLayoutAnalyzer& analyzer() noexcept { return analyzer_; }

  void set_ctm(const Matrix& ctm) override { analyzer_.set_ctm(ctm); }
  void begin_page(std::uint32_t pageid, const Rect& mediabox, const Matrix& ctm) override;
  void end_page(std::uint32_t pageid) override;
  void begin_figure(std::string_view name, const Rect& bbox, const Matrix& matrix) override;
  void end_figure(std::string_view name) override;
  void paint_path(const model::PDFGraphicState& graphicstate, bool stroke, bool fill, bool evenodd,
                  std::span<const interp::PathSegment> path) override;
  void render_image(std::string_view name, const model::PDFStream& stream) override;
  void render_string(model::PDFTextState& textstate, std::span<const interp::PDFTextSeqItem> seq,
                     const model::PDFColorSpace& ncs, const model::PDFGraphicState& graphicstate) override;
  void begin_tag(const parser::PSLiteral& tag, const interp::PropertyList* props) override;
  void end_tag() override;

 private:
  PDFPageAggregator(std::optional<LAParams> laparams, std::int32_t pageno,
                    std::shared_ptr<image::ImageWriter> image_writer, arena::PageArena& arena)
      : analyzer_(std::move(laparams), pageno, std::move(image_writer), arena) {}

  PDFLayoutAnalyzer analyzer_;
  std::optional<LTPage> result_;
  std::vector<PathOperation> ops_;  // reused by every paint_path
};

// Records pages like the aggregator but keeps the arena page, without
// marked content, images written or analysis.
class PDFTableCollector final : public interp::PDFDevice {
 public:
  PDFTableCollector(std::optional<LAParams> laparams, std::int32_t pageno, arena::PageArena& arena)
      : analyzer_(std::move(laparams), pageno, nullptr, arena) {}

  // The last page that ended, moved out; none when no page ended since.
  std::optional<arena::ArenaPage> take_result() noexcept { return std::exchange(result_, std::nullopt); }

  PDFLayoutAnalyzer& analyzer() noexcept { return analyzer_; }

  // Whether a painted path had a line or curve segment, as the edge probe
  // decides it: a page the probe would skip is known after this one pass.
  bool painted_edge() const noexcept { return painted_edge_; }

  void set_ctm(const Matrix& ctm) override { analyzer_.set_ctm(ctm); }
  void begin_page(std::uint32_t pageid, const Rect& mediabox, const Matrix& ctm) override;
  void end_page(std::uint32_t pageid) override;
  void begin_figure(std::string_view name, const Rect& bbox, const Matrix& matrix) override;
  void end_figure(std::string_view name) override;
  void paint_path(const model::PDFGraphicState& graphicstate, bool stroke, bool fill, bool evenodd,
                  std::span<const interp::PathSegment> path) override;
  void render_image(std::string_view name, const model::PDFStream& stream) override;
  void render_string(model::PDFTextState& textstate, std::span<const interp::PDFTextSeqItem> seq,
                     const model::PDFColorSpace& ncs, const model::PDFGraphicState& graphicstate) override;

 private:
  PDFLayoutAnalyzer analyzer_;
  std::optional<arena::ArenaPage> result_;
  std::vector<PathOperation> ops_;  // reused by every paint_path
  bool painted_edge_ = false;
};

// Only notes whether the page paints a line or curve segment, so that table
// extraction can skip pages without ruling lines.
class PDFEdgeProbe final : public interp::PDFDevice {
 public:
  PDFEdgeProbe() = default;

  bool has_edges = false;
  std::optional<Matrix> ctm;

  void set_ctm(const Matrix& m) override { ctm = m; }
  void paint_path(const model::PDFGraphicState& graphicstate, bool stroke, bool fill, bool evenodd,
                  std::span<const interp::PathSegment> path) override;
};

}  // namespace vantrel::layout
