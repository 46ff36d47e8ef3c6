#include "api/page_run.h"

#include <utility>

#include "document/page.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"

namespace vantrel::api {

void run_page(interp::PDFDevice& device, const document::PDFPage& page,
              const std::shared_ptr<const document::PDFDocument>& doc, interp::PDFResourceManager& rsrcmgr) {
  interp::PDFPageInterpreter interpreter(rsrcmgr, device);
  interpreter.process_page(page, doc);
}

void run_page(interp::PDFDevice& device, const document::PDFPage& page,
              const std::shared_ptr<const document::PDFDocument>& doc, interp::PDFResourceManager& rsrcmgr,
              std::vector<std::string> contents) {
  interp::PDFPageInterpreter interpreter(rsrcmgr, device);
  interpreter.process_page(page, doc, std::move(contents));
}

layout::LTPage analyse_page(layout::PDFPageAggregator& aggregator, const document::PDFPage& page,
                            const std::shared_ptr<const document::PDFDocument>& doc,
                            interp::PDFResourceManager& rsrcmgr) {
  run_page(aggregator, page, doc, rsrcmgr);
  return aggregator.take_result();
}

layout::LTPage analyse_page(layout::PDFPageAggregator& aggregator, const document::PDFPage& page,
                            const std::shared_ptr<const document::PDFDocument>& doc,
                            interp::PDFResourceManager& rsrcmgr, std::vector<std::string> contents) {
  run_page(aggregator, page, doc, rsrcmgr, std::move(contents));
  return aggregator.take_result();
}

bool page_has_edges(const document::PDFPage& page, const std::shared_ptr<const document::PDFDocument>& doc,
                    bool caching) {
  auto rsrcmgr = interp::PDFResourceManager::with_caching(caching);
  layout::PDFEdgeProbe probe;
  run_page(probe, page, doc, rsrcmgr);
  return probe.has_edges;
}

}  // namespace vantrel::api
