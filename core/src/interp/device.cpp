/*
 * Default bodies for every PDFDevice callback: each ignores its arguments and returns, so a device
 * overrides only what it needs and the interpreter can call all of them without checks.
 */
#include "interp/device.h"

namespace vantrel::interp {

// Out of line so the vtable lives in one object file.
PDFDevice::~PDFDevice() = default;

void PDFDevice::set_ctm(const Matrix&) {}
void PDFDevice::begin_page(std::uint32_t, const Rect&, const Matrix&) {}
void PDFDevice::end_page(std::uint32_t) {}
void PDFDevice::begin_figure(std::string_view, const Rect&, const Matrix&) {}
void PDFDevice::end_figure(std::string_view) {}
// The flags and path arrive unused here; a path with no segments is as valid as any other.
void PDFDevice::paint_path(const model::PDFGraphicState&, bool, bool, bool, std::span<const PathSegment>) {}
void PDFDevice::render_image(std::string_view, const model::PDFStream&) {}
void PDFDevice::render_string(model::PDFTextState&, std::span<const PDFTextSeqItem>, const model::PDFColorSpace&,
                              const model::PDFGraphicState&) {}
void PDFDevice::begin_tag(const parser::PSLiteral&, const PropertyList*) {}
void PDFDevice::end_tag() {}
void PDFDevice::do_tag(const parser::PSLiteral&, const PropertyList*) {}

}  // namespace vantrel::interp
