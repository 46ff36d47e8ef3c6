/*
 * Reports whether a page draws any edges: it runs the page through a page interpreter with an
 * edge-probe device and returns the probe's flag once processing ends.
 */
#include "layout/table/page_objects.h"

#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"

namespace vantrel::table {

bool page_has_edges(const document::PDFPage& page, std::shared_ptr<const document::PDFDocument> doc,
                    bool caching) {
  auto rsrcmgr = interp::PDFResourceManager::with_caching(caching);
  layout::PDFEdgeProbe probe;
  interp::PDFPageInterpreter interpreter(rsrcmgr, probe);
  interpreter.process_page(page, std::move(doc));
  return probe.has_edges;
}

}  // namespace vantrel::table
