#include "document/page_index.h"

#include <fmt/format.h>

#include "document/document.h"
#include "document/page_tree.h"
#include "error/error.h"

namespace vantrel::document {

using model::Dict;

std::optional<PageLabels> PageIndex::labels_iter(const PDFDocument& doc) { return walk_labels(doc); }

std::optional<std::string> PageIndex::next_label(std::optional<PageLabels>& labels) {
  if (!labels) return std::nullopt;
  return labels->next();
}

std::optional<std::vector<PageRef>> PageIndex::collect_from_page_tree(const PDFDocument& doc) {
  PageTreeWalk walk(doc);
  if (!walk.has_tree()) return std::nullopt;
  std::optional<PageLabels> labels = labels_iter(doc);
  std::vector<PageRef> out;
  while (auto node = walk.next()) out.push_back(PageRef{node->objid, std::move(node->inherited), next_label(labels)});
  return out;
}

std::vector<PageRef> PageIndex::collect_from_fallback(const PDFDocument& doc) {
  PageObjectScan scan(doc);
  std::optional<PageLabels> labels = labels_iter(doc);
  std::vector<PageRef> out;
  while (auto node = scan.next()) out.push_back(PageRef{node->objid, nullptr, next_label(labels)});
  return out;
}

PageIndex::PageIndex(const PDFDocument& doc) {
  auto tree = collect_from_page_tree(doc);
  if (tree && !tree->empty())
    pages = std::move(*tree);
  else
    pages = collect_from_fallback(doc);
}

std::vector<Box> PageIndex::mediaboxes(const PDFDocument& doc) const {
  std::vector<Box> out;
  out.reserve(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageRef& ref = pages[i];
    SharedObject obj = doc.getobj_shared(ref.objid);
    const Dict* d = obj->if_dict();
    if (!d) throw PdfError::syntax("Page object missing dict");
    const model::PDFObject* value = nullptr;
    if (auto it = d->find(std::string_view("MediaBox")); it != d->end())
      value = &it->second;
    else if (ref.inherited)
      value = ref.inherited->resolve_mediabox();
    std::optional<Box> box;
    if (value) box = PDFPage::parse_box_obj(*value, doc);
    if (!box) throw PdfError::syntax(fmt::format("Page {} missing mediabox", i));
    out.push_back(*box);
  }
  return out;
}

const PageIndex& PDFDocument::page_index() const {
  std::call_once(page_index_once_, [this] { page_index_ = std::make_shared<const PageIndex>(*this); });
  return *page_index_;
}

std::vector<Box> PDFDocument::page_mediaboxes() const { return page_index().mediaboxes(*this); }

PDFPage PDFPage::get_page_by_index(const PDFDocument& doc, std::size_t index) {
  const PageIndex& idx = doc.page_index();
  if (index >= idx.len()) throw PdfError::invalid_argument("page index out of range");
  const PageRef& ref = idx.pages[index];
  SharedObject obj = doc.getobj_shared(ref.objid);
  const Dict* d = obj->if_dict();
  if (!d) throw PdfError::syntax("Page object missing dict");
  Dict attrs = *d;
  if (ref.inherited) ref.inherited->apply_to(attrs);
  return from_attrs(ref.objid, std::move(attrs), ref.label, doc);
}

}  // namespace vantrel::document
