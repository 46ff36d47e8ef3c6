/*
 * Implements the three page devices by passing interpreter callbacks on to a PDFLayoutAnalyzer.
 * The aggregator keeps the LTPage that end_page returns. The table collector keeps the arena page
 * instead, and also notes whether any path had a line or curve segment. The edge probe records
 * only that flag. Both the aggregator and the collector convert each path into their reused ops_
 * buffer before the analyzer sees it, so the analyzer gets operator letters rather than segments.
 * A result exists only once an end_page has produced one.
 */
#include "layout/devices.h"

#include <stdexcept>
#include <utility>
#include <vector>

namespace vantrel::layout {

namespace {

// True as soon as one segment is a LineTo or a CurveTo. A path of only moves and close-paths, or
// an empty path, gives false.
bool has_line_or_curve(std::span<const interp::PathSegment> path) noexcept {
  for (const interp::PathSegment& seg : path) {
    const auto k = seg.kind();
    if (k == interp::PathSegment::Kind::LineTo || k == interp::PathSegment::Kind::CurveTo) return true;
  }
  return false;
}

}  // namespace

// ---- page aggregator

const LTPage& PDFPageAggregator::get_result() const {
  if (!result_) throw std::logic_error("No result available");
  return *result_;
}

// Moving the page out and then resetting leaves result_ empty, so a second take_result throws
// instead of handing back a moved-from page.
LTPage PDFPageAggregator::take_result() {
  if (!result_) throw std::logic_error("No result available");
  LTPage page = std::move(*result_);
  result_.reset();
  return page;
}

void PDFPageAggregator::begin_page(std::uint32_t, const Rect& mediabox, const Matrix& ctm) {
  analyzer_.begin_page(mediabox, ctm);
}

void PDFPageAggregator::end_page(std::uint32_t) {
  // An end_page that yields no page keeps the previous result rather than clearing it.
  if (std::optional<LTPage> page = analyzer_.end_page()) result_ = std::move(page);
}

void PDFPageAggregator::begin_figure(std::string_view name, const Rect& bbox, const Matrix& matrix) {
  analyzer_.begin_figure(name, bbox, matrix);
}

void PDFPageAggregator::end_figure(std::string_view name) { analyzer_.end_figure(name); }

void PDFPageAggregator::paint_path(const model::PDFGraphicState& graphicstate, bool stroke, bool fill,
                                   bool evenodd, std::span<const interp::PathSegment> path) {
  // The conversion clears ops_ and refills it, so its capacity carries over from one path to the
  // next.
  path_segments_to_path_ops(path, ops_);
  analyzer_.paint_path(graphicstate, stroke, fill, evenodd, ops_);
}

void PDFPageAggregator::render_image(std::string_view name, const model::PDFStream& stream) {
  analyzer_.render_image(name, stream, resolver());
}

void PDFPageAggregator::render_string(model::PDFTextState& textstate, std::span<const interp::PDFTextSeqItem> seq,
                                      const model::PDFColorSpace&, const model::PDFGraphicState& graphicstate) {
  // The colour-space argument is not passed on; only the text state, the sequence and the graphic
  // state reach the analyzer.
  render_text_sequence(analyzer_, textstate, seq, graphicstate);
}

void PDFPageAggregator::begin_tag(const parser::PSLiteral& tag, const interp::PropertyList* props) {
  analyzer_.begin_tag(tag, props);
}

void PDFPageAggregator::end_tag() { analyzer_.end_tag(); }

// ---- table collector

void PDFTableCollector::begin_page(std::uint32_t, const Rect& mediabox, const Matrix& ctm) {
  analyzer_.begin_page(mediabox, ctm);
}

void PDFTableCollector::end_page(std::uint32_t) {
  // As with the aggregator, a page-less end_page leaves the earlier arena page in place.
  if (std::optional<arena::ArenaPage> page = analyzer_.end_page_arena()) result_ = std::move(page);
}

void PDFTableCollector::begin_figure(std::string_view name, const Rect& bbox, const Matrix& matrix) {
  analyzer_.begin_figure(name, bbox, matrix);
}

void PDFTableCollector::end_figure(std::string_view name) { analyzer_.end_figure(name); }

void PDFTableCollector::paint_path(const model::PDFGraphicState& graphicstate, bool stroke, bool fill,
                                   bool evenodd, std::span<const interp::PathSegment> path) {
  // Once true, the flag stays true: begin_page does not reset it, so over several pages it reports
  // whether any of them painted an edge. The short-circuit also skips scanning later paths.
  if (!painted_edge_) painted_edge_ = has_line_or_curve(path);
  path_segments_to_path_ops(path, ops_);
  analyzer_.paint_path(graphicstate, stroke, fill, evenodd, ops_);
}

void PDFTableCollector::render_image(std::string_view name, const model::PDFStream& stream) {
  analyzer_.render_image(name, stream, resolver());
}

void PDFTableCollector::render_string(model::PDFTextState& textstate, std::span<const interp::PDFTextSeqItem> seq,
                                      const model::PDFColorSpace&, const model::PDFGraphicState& graphicstate) {
  render_text_sequence(analyzer_, textstate, seq, graphicstate);
}

// ---- edge probe

void PDFEdgeProbe::paint_path(const model::PDFGraphicState&, bool, bool, bool,
                              std::span<const interp::PathSegment> path) {
  // Nothing is analysed. Once has_edges is set, later paths are not scanned.
  if (!has_edges) has_edges = has_line_or_curve(path);
}

}  // namespace vantrel::layout
