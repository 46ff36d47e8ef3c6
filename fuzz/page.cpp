// A whole PDF file, each of its first pages interpreted with the tag
// extractor as device: page resources (fonts, XObjects, JBIG2 globals),
// Form XObjects and their nesting, inline images, marked content with
// property lists named in the resources, and the tag text written out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "document/document.h"
#include "document/page.h"
#include "error/error.h"
#include "interp/byte_writer.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "interp/tag_extractor.h"

namespace {

using namespace vantrel;

// Pages one input may run, so that each run stays short.
constexpr std::size_t kMaxPages = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::shared_ptr<document::PDFDocument> doc;
  try {
    doc = document::PDFDocument::new_with_cache(std::string_view(reinterpret_cast<const char*>(data), size), "", 64);
  } catch (const PdfError&) {
    return 0;
  }
  interp::TagExtractor dev(std::make_unique<interp::StringWriter>());
  for (std::size_t i = 0; i < kMaxPages; ++i) {
    std::optional<document::PDFPage> page;
    try {
      page = document::PDFPage::get_page_by_index(*doc, i);
    } catch (const PdfError&) {
      break;
    }
    auto rm = interp::PDFResourceManager::with_caching(true);
    interp::PDFPageInterpreter interp(rm, dev);
    interp.process_page(*page, doc);
    dev.increment_pageno();
  }
  return 0;
}
