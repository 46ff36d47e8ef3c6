/*
 * Builds, once per document, the ordered list of page references from the page-tree walk, or from
 * an object scan when the tree yields no pages, then gives each page its label. page_index() runs
 * the constructor on first use and keeps the result in the document state. get_page_by_index and
 * mediaboxes read the list and fetch each page's dictionary on demand, either the one kept in
 * place or the object by its number.
 */
#include "document/page_index.h"

#include "document/document.h"
#include "document/document_state.h"
#include "document/page_tree.h"
#include "error/error.h"

namespace vantrel::document {

using model::Dict;

std::optional<PageLabels> PageIndex::labels_iter(const PDFDocument& doc, std::size_t pages) {
  return walk_labels(doc, pages);
}

// With no labels every page gets nothing; once the labels run out, the remaining pages get nothing
// too.
std::optional<std::string> PageIndex::next_label(std::optional<PageLabels>& labels) {
  if (!labels) return std::nullopt;
  return labels->next();
}

namespace {

// One label per page in walk order; read once the pages are known, so that
// their number bounds the label tree's ranges.
void attach_labels(const PDFDocument& doc, std::vector<PageRef>& pages) {
  // With no pages the label tree is never opened, so its errors cannot surface for an empty
  // document.
  if (pages.empty()) return;
  std::optional<PageLabels> labels = PageIndex::labels_iter(doc, pages.size());
  for (PageRef& ref : pages) ref.label = PageIndex::next_label(labels);
}

}  // namespace

std::optional<std::vector<PageRef>> PageIndex::collect_from_page_tree(const PDFDocument& doc,
                                                                      std::optional<PdfError>* unread_node_error) {
  PageTreeWalk walk(doc);
  if (!walk.has_tree()) return std::nullopt;
  std::vector<PageRef> out;
  while (auto node = walk.next()) {
    // A page written inside /Kids has object number 0 and cannot be fetched again by number, so
    // its dictionary is kept here.
    SharedObject in_place = node->objid == 0 ? std::move(node->obj) : nullptr;
    out.push_back(PageRef{node->objid, std::move(node->inherited), std::nullopt, std::move(in_place)});
  }
  // The failure is reported even when pages were found; the constructor only rethrows it when
  // every route found none.
  if (unread_node_error) *unread_node_error = walk.unread_node_error();
  attach_labels(doc, out);
  return out;
}

std::vector<PageRef> PageIndex::collect_from_fallback(const PDFDocument& doc) {
  PageObjectScan scan(doc);
  std::vector<PageRef> out;
  while (auto node = scan.next())
    out.push_back(PageRef{node->objid, std::move(node->inherited), std::nullopt, nullptr});
  attach_labels(doc, out);
  return out;
}

// The tree is tried first, and a tree that exists but yields no pages falls through to the scan
// just as a missing tree does.
PageIndex::PageIndex(const PDFDocument& doc) {
  std::optional<PdfError> unread_node_error;
  auto tree = collect_from_page_tree(doc, &unread_node_error);
  if (tree && !tree->empty()) {
    pages = std::move(*tree);
    return;
  }
  pages = collect_from_fallback(doc);
  // As the walker: no page anywhere because the tree cannot be read.
  if (pages.empty() && unread_node_error) throw *unread_node_error;
}

namespace {

// The dictionary of a listed page: written in place, or its object's.
SharedObject page_object(const PDFDocument& doc, const PageRef& ref) {
  return ref.in_place ? ref.in_place : doc.getobj_shared(ref.objid);
}

}  // namespace

std::vector<Box> PageIndex::mediaboxes(const PDFDocument& doc) const {
  std::vector<Box> out;
  out.reserve(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageRef& ref = pages[i];
    // A fetch error for any page propagates and aborts the whole list.
    SharedObject obj = page_object(doc, ref);
    const Dict* d = obj->if_dict();
    if (!d) throw PdfError::syntax("Page object missing dict");
    const model::PDFObject* value = nullptr;
    // A page's own /MediaBox wins even when unreadable. A page with a malformed box under a parent
    // with a valid one gets US Letter, not the parent's box.
    if (auto it = d->find(std::string_view("MediaBox")); it != d->end())
      value = &it->second;
    else if (ref.inherited)
      value = ref.inherited->resolve_mediabox();
    std::optional<Box> box;
    if (value) box = PDFPage::parse_box_obj(*value, doc);
    out.push_back(box.value_or(default_mediabox()));
  }
  return out;
}

const PageIndex& PDFDocument::page_index() const {
  // The lambda builds the index on first use, and later calls return the same stored index.
  state_->page_index_once.call([this] { state_->page_index = std::make_shared<const PageIndex>(*this); });
  return *state_->page_index;
}

std::vector<Box> PDFDocument::page_mediaboxes() const { return page_index().mediaboxes(*this); }

PDFPage PDFPage::get_page_by_index(const PDFDocument& doc, std::size_t index) {
  const PageIndex& idx = doc.page_index();
  // Index 0 is the first page the walk yielded.
  if (index >= idx.len()) throw PdfError::invalid_argument("page index out of range");
  const PageRef& ref = idx.pages[index];
  SharedObject obj = page_object(doc, ref);
  const Dict* d = obj->if_dict();
  if (!d) throw PdfError::syntax("Page object missing dict");
  // The shared dictionary is copied so that inherited keys are added only to this page's copy.
  Dict attrs = *d;
  if (ref.inherited) ref.inherited->apply_to(attrs);
  return from_attrs(ref.objid, std::move(attrs), ref.label, doc);
}

}  // namespace vantrel::document
