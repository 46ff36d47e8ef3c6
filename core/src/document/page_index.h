// The document's pages as an ordered list of references (object number,
// inheritance chain, label), built once per document by the same walk as
// PageIterator: entry i is the i-th item the walker yields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/page.h"
#include "document/page_labels.h"
#include "error/error.h"

namespace vantrel::document {

class PDFDocument;

struct PageRef {
  std::uint32_t objid = 0;
  InheritedNode::Shared inherited;  // null for a scan-found page without a readable parent
  std::optional<std::string> label;
  SharedObject in_place;  // a page written inside /Kids (objid 0), else null
};

class PageIndex {
 public:
  // An unreadable tree gives the object scan's pages; when there are none
  // and the tree's root could not be read, throws that failure.
  explicit PageIndex(const PDFDocument& doc);

  std::vector<PageRef> pages;

  std::size_t len() const noexcept { return pages.size(); }

  // Nothing when the catalog's /Pages is missing or not a reference.
  // `unread_node_error` receives why the first node of the tree that could
  // not be read (the root, or one below it) failed, if one did.
  static std::optional<std::vector<PageRef>> collect_from_page_tree(const PDFDocument& doc,
                                                                    std::optional<PdfError>* unread_node_error = nullptr);
  static std::vector<PageRef> collect_from_fallback(const PDFDocument& doc);
  // The labels of `pages` page nodes (the list the collection found).
  static std::optional<PageLabels> labels_iter(const PDFDocument& doc, std::size_t pages);
  static std::optional<std::string> next_label(std::optional<PageLabels>& labels);

  // Each page's media box, in page order: its own /MediaBox, or only when it
  // has none the inherited one; US Letter when that is unreadable. Throws
  // the first page's fetch error or SyntaxError "Page object missing dict".
  std::vector<Box> mediaboxes(const PDFDocument& doc) const;
};

}  // namespace vantrel::document
