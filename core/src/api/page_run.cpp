/*
 * Sends every page interpretation through run_page. run_page first calls the test observer in
 * builds with VANTREL_TEST_HOOKS, then drives a new PDFPageInterpreter over the caller's resource
 * manager and device. analyse_page wraps run_page with a layout aggregator and moves its result
 * out. page_has_edges wraps it with an edge probe and reports the probe's flag.
 */
#include "api/page_run.h"

#include <atomic>
#include <utility>

#include "document/page.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "layout/devices.h"

namespace vantrel::api {

namespace {

#ifdef VANTREL_TEST_HOOKS
// Atomic so that tests can install or clear the hook while worker threads run pages; the release
// store in set_page_run_hook pairs with the acquire load here.
std::atomic<PageRunHook> g_page_run_hook{nullptr};

void notify_page_run(const document::PDFPage& page) noexcept {
  if (PageRunHook hook = g_page_run_hook.load(std::memory_order_acquire)) hook(page);
}
#else
// Without test hooks the call does nothing, so released builds do no load per page.
void notify_page_run(const document::PDFPage&) noexcept {}
#endif

}  // namespace

#ifdef VANTREL_TEST_HOOKS
void set_page_run_hook(PageRunHook hook) noexcept { g_page_run_hook.store(hook, std::memory_order_release); }
#endif

void run_page(interp::PDFDevice& device, const document::PDFPage& page,
              const std::shared_ptr<const document::PDFDocument>& doc, interp::PDFResourceManager& rsrcmgr) {
  notify_page_run(page);
  interp::PDFPageInterpreter interpreter(rsrcmgr, device);
  interpreter.process_page(page, doc);
}

void run_page(interp::PDFDevice& device, const document::PDFPage& page,
              const std::shared_ptr<const document::PDFDocument>& doc, interp::PDFResourceManager& rsrcmgr,
              std::vector<std::string> contents) {
  notify_page_run(page);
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
  // The probe gets a resource manager of its own, so its run shares no cached state with the
  // caller's extraction.
  auto rsrcmgr = interp::PDFResourceManager::with_caching(caching);
  layout::PDFEdgeProbe probe;
  run_page(probe, page, doc, rsrcmgr);
  return probe.has_edges;
}

}  // namespace vantrel::api
