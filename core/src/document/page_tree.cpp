#include "document/page_tree.h"

#include <string_view>

#include <fmt/format.h>

#include "document/document.h"
#include "document/page_index.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "model/resolver.h"

namespace vantrel::document {

using model::Dict;
using model::PDFObject;

namespace {

// A non-empty dictionary fetched by number, or null for anything else
// (failures included); `why` receives what went wrong.
SharedObject fetch_dict(const PDFDocument& doc, std::uint32_t objid, std::string* why = nullptr) {
  try {
    SharedObject obj = doc.getobj_shared(objid);
    const Dict* d = obj->if_dict();
    if (d && !d->empty()) return obj;
    if (why) *why = d ? "it is an empty dictionary" : std::string("it is not a dictionary (") + obj->type_name() + ")";
  } catch (const PdfError& e) {
    if (why) *why = e.what();
  }
  return nullptr;
}

enum class NodeKind { Page, Pages, Other };

// What a node of the tree is. Its /Type (or, without one, /type) decides,
// read like any value; a node without either is told by its shape, as the
// tree leaves no doubt: one with /Kids (or the /Count only inner nodes
// carry) is an inner node, any other a page.
NodeKind node_kind(const PDFDocument& doc, const Dict& d) {
  const Dict::const_iterator type = d.contains(std::string_view("Type")) ? d.find(std::string_view("Type"))
                                                                        : d.find(std::string_view("type"));
  if (type != d.end()) {
    const model::ReadValue kind = model::read_value(type->second, &doc);
    if (kind) {
      const std::string* name = kind.name();
      if (name && *name == "Page") return NodeKind::Page;
      if (name && *name == "Pages") return NodeKind::Pages;
      return NodeKind::Other;
    }
    // A /Type by reference that does not resolve says nothing.
  }
  return d.contains(std::string_view("Kids")) || d.contains(std::string_view("Count")) ? NodeKind::Pages
                                                                                      : NodeKind::Page;
}

// What a page reached outside the tree's /Kids inherits: the chain of its
// /Parent links, read as the walk reads the tree (only /Pages nodes, each
// object once, at most limits::kMaxTreeDepth of them), with the catalog
// above them as above the tree's root. Null when the page has no readable
// parent, so that it keeps only its own entries.
InheritedNode::Shared parent_chain(const PDFDocument& doc, const Dict& page) {
  std::vector<SharedObject> up;
  std::unordered_set<std::uint32_t, model::SeededIntHash> seen;
  const Dict* node = &page;
  while (up.size() < limits::kMaxTreeDepth) {
    auto it = node->find(std::string_view("Parent"));
    if (it == node->end()) break;
    const model::PDFObjRef* ref = it->second.if_ref();
    if (!ref || !seen.insert(ref->objid).second) break;
    SharedObject parent = fetch_dict(doc, ref->objid);
    if (!parent || node_kind(doc, *parent->if_dict()) != NodeKind::Pages) break;
    node = parent->if_dict();
    up.push_back(std::move(parent));
  }
  if (up.empty()) return nullptr;
  InheritedNode::Shared chain = InheritedNode::from_dict(nullptr, doc.catalog());
  for (auto it = up.rbegin(); it != up.rend(); ++it)
    chain = InheritedNode::from_dict(std::move(chain), *(*it)->if_dict());
  return chain;
}

}  // namespace

PageTreeWalk::PageTreeWalk(const PDFDocument& doc) : doc_(&doc) {
  const Dict& catalog = doc.catalog();
  auto it = catalog.find(std::string_view("Pages"));
  if (it == catalog.end()) return;
  const model::PDFObjRef* ref = it->second.if_ref();
  if (!ref) return;
  has_tree_ = true;
  // The catalog is the root of inheritance: attributes it carries reach
  // every page.
  stack_.push_back(Pending{ref->objid, InheritedNode::from_dict(nullptr, catalog), 0, nullptr});
}

std::optional<PageNode> PageTreeWalk::next() {
  while (!stack_.empty()) {
    Pending top = std::move(stack_.back());
    stack_.pop_back();
    SharedObject obj = std::move(top.in_place);
    if (!obj) {
      if (!visited_.insert(top.objid).second) continue;
      // Why the first node that cannot be read failed is kept: should the
      // walk and the scan find no page at all, that is the reason.
      std::string why;
      obj = fetch_dict(*doc_, top.objid, unread_node_error_ ? nullptr : &why);
      if (!obj && !unread_node_error_)
        unread_node_error_ = PdfError::syntax(
            top.depth == 0 ? fmt::format("the page tree root (object {}) cannot be read: {}", top.objid, why)
                           : fmt::format("no page can be read: the page tree's node {} cannot be read: {}",
                                         top.objid, why));
      if (!obj) continue;
    }
    const Dict& d = *obj->if_dict();
    const NodeKind kind = node_kind(*doc_, d);
    if (kind == NodeKind::Page) {
      // /Pages naming a page: the tree above it is reached through its
      // /Parent, as for a page the scan finds.
      if (top.depth == 0)
        if (auto chain = parent_chain(*doc_, d)) top.inherited = std::move(chain);
      return PageNode{top.objid, std::move(obj), std::move(top.inherited)};
    }
    if (kind != NodeKind::Pages) continue;

    auto chain = InheritedNode::from_dict(std::move(top.inherited), d);
    if (top.depth >= limits::kMaxTreeDepth) continue;
    auto kids_it = d.find(std::string_view("Kids"));
    if (kids_it == d.end()) continue;
    PDFObject kids;
    try {
      kids = doc_->resolve(kids_it->second);
    } catch (const PdfError&) {
      continue;
    }
    const model::Array* a = kids.if_array();
    if (!a) continue;
    // Past the budget the walk ends here, as if the tree stopped.
    if (a->size() > limits::kMaxPageTreeKids - kids_read_) {
      stack_.clear();
      break;
    }
    kids_read_ += a->size();
    // Reversed, so that the kids come off the stack in array order.
    for (auto k = a->rbegin(); k != a->rend(); ++k) {
      if (const model::PDFObjRef* r = k->if_ref()) {
        stack_.push_back(Pending{r->objid, chain, top.depth + 1, nullptr});
      } else if (k->is_int()) {
        // An object number; one no object can have is skipped, never wrapped
        // onto another object.
        const std::int64_t n = k->as_int();
        if (n > 0 && n <= std::int64_t{UINT32_MAX})
          stack_.push_back(Pending{static_cast<std::uint32_t>(n), chain, top.depth + 1, nullptr});
      } else if (const Dict* kid = k->if_dict(); kid && !kid->empty()) {
        // A node written in place, not as an object of its own: a page
        // without a number (0), read like any other.
        stack_.push_back(Pending{0, chain, top.depth + 1, std::make_shared<const PDFObject>(*k)});
      }
    }
  }
  return std::nullopt;
}

std::optional<PageNode> PageObjectScan::next() {
  if (!listed_) {
    // Only numbers whose entries lead to an object: a table may announce
    // millions that lead nowhere.
    fallback_objids_ = doc_->get_readable_objids();
    listed_ = true;
  }
  while (fallback_idx_ < fallback_objids_.size()) {
    const std::uint32_t objid = fallback_objids_[fallback_idx_++];
    SharedObject obj = fetch_dict(*doc_, objid);
    if (!obj) continue;
    const Dict& d = *obj->if_dict();
    const model::ReadValue kind = model::read_entry(d, "Type", doc_);
    if (!kind.name() || *kind.name() != "Page") continue;
    // Pages under one parent share its chain.
    InheritedNode::Shared chain;
    const auto parent = d.find(std::string_view("Parent"));
    if (const model::PDFObjRef* ref = parent == d.end() ? nullptr : parent->second.if_ref()) {
      auto [at, fresh] = chains_.try_emplace(ref->objid);
      if (fresh) at->second = parent_chain(*doc_, d);
      chain = at->second;
    }
    return PageNode{objid, std::move(obj), std::move(chain)};
  }
  return std::nullopt;
}

std::optional<PageLabels> walk_labels(const PDFDocument& doc, std::size_t pages) {
  try {
    // Not page_count(): the walk that counts may be the caller.
    return PageLabels::open(doc, doc.stated_page_count().value_or(pages), pages);
  } catch (const PdfError&) {
    return std::nullopt;
  }
}

namespace {

// The walker yields exactly the items the page index lists, so the index's
// length bounds its labels (and the ranges worth reading).
std::optional<PageLabels> iterator_labels(const PDFDocument& doc) {
  if (!doc.catalog().contains(std::string_view("PageLabels"))) return std::nullopt;
  return walk_labels(doc, doc.page_index().len());
}

}  // namespace

PageIterator::PageIterator(const PDFDocument& doc)
    : doc_(&doc), tree_(doc), scan_(doc), labels_(iterator_labels(doc)), fallback_mode_(!tree_.has_tree()) {}

PageIterator PDFPage::create_pages(const PDFDocument& doc) { return PageIterator(doc); }

std::optional<std::string> PageIterator::get_next_label() {
  if (!labels_) return std::nullopt;
  return labels_->next();
}

std::optional<PDFPage> PageIterator::next() {
  std::optional<PageNode> node;
  if (!fallback_mode_) {
    node = tree_.next();
    if (node) {
      pages_yielded_ = true;
    } else if (!pages_yielded_) {
      fallback_mode_ = true;
    }
  }
  if (fallback_mode_) {
    node = scan_.next();
    if (node) {
      pages_yielded_ = true;
    } else if (!pages_yielded_ && !unread_node_reported_ && tree_.unread_node_error()) {
      // No page anywhere because the tree cannot be read: a failure,
      // never an empty document. Reported once, then the walk is over.
      unread_node_reported_ = true;
      throw *tree_.unread_node_error();
    }
  }
  if (!node) return std::nullopt;

  Dict attrs = *node->obj->if_dict();
  if (node->inherited) node->inherited->apply_to(attrs);
  std::optional<std::string> label = get_next_label();
  return PDFPage::from_attrs(node->objid, std::move(attrs), std::move(label), *doc_);
}

}  // namespace vantrel::document
