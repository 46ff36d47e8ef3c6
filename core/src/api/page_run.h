// Running one page: the only place where a page, a resource manager and a
// device meet the content interpreter, so that a rule for every page run
// (a budget, a cache) has one home. The whole-document entry points, the
// table probe, the Python page functions and the tools call these.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "layout/types.h"

namespace vantrel::document {
class PDFDocument;
class PDFPage;
}  // namespace vantrel::document
namespace vantrel::interp {
class PDFDevice;
class PDFResourceManager;
}  // namespace vantrel::interp
namespace vantrel::layout {
class PDFPageAggregator;
}

namespace vantrel::api {

// Interprets `page` into `device`, resolving objects in `doc`. Problems in
// the content are absorbed by the interpreter; a fault is thrown.
void run_page(interp::PDFDevice& device, const document::PDFPage& page,
              const std::shared_ptr<const document::PDFDocument>& doc, interp::PDFResourceManager& rsrcmgr);
// The same over content streams the caller gathered (from the page's own
// document, for instance); the page's /Contents is not read.
void run_page(interp::PDFDevice& device, const document::PDFPage& page,
              const std::shared_ptr<const document::PDFDocument>& doc, interp::PDFResourceManager& rsrcmgr,
              std::vector<std::string> contents);

// Lays out one page: runs it into `aggregator` and moves the analysed page
// out of it (the aggregator holds no result afterwards).
layout::LTPage analyse_page(layout::PDFPageAggregator& aggregator, const document::PDFPage& page,
                            const std::shared_ptr<const document::PDFDocument>& doc,
                            interp::PDFResourceManager& rsrcmgr);
layout::LTPage analyse_page(layout::PDFPageAggregator& aggregator, const document::PDFPage& page,
                            const std::shared_ptr<const document::PDFDocument>& doc,
                            interp::PDFResourceManager& rsrcmgr, std::vector<std::string> contents);

// Whether the page paints a line or curve segment (run with the edge probe
// and a resource manager of its own; problems in the content do not
// surface). Lets table extraction skip pages that cannot hold ruled tables.
bool page_has_edges(const document::PDFPage& page, const std::shared_ptr<const document::PDFDocument>& doc,
                    bool caching);

#ifdef VANTREL_TEST_HOOKS
// An observer called on the running thread just before each page is
// interpreted, by every road above. Test builds of the module install one
// to hold a page inside the pipeline and so make concurrency observable
// without timing; nullptr (the default) removes it. It must not throw.
// Released builds have neither the setter nor the check.
using PageRunHook = void (*)(const document::PDFPage& page) noexcept;
void set_page_run_hook(PageRunHook hook) noexcept;
#endif

}  // namespace vantrel::api
