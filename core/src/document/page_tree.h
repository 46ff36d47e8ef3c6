// The walk over a document's pages: depth first through the page tree from
// the catalog's /Pages, carrying inheritable attributes down, or, when the
// tree reaches no page node at all, a scan of every object for /Type /Page.
// The page walker (PageIterator) and the page index share these steps, so
// they agree page for page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/object_cache.h"
#include "document/page.h"
#include "document/page_labels.h"
#include "error/error.h"
#include "model/hash.h"

namespace vantrel::document {

class PDFDocument;

// A page node the walk reached: its number (0 for a page written in place
// inside /Kids), its dictionary and the chain of its parent (for pages found
// by the object scan, the chain of their /Parent links; null without a
// readable parent).
struct PageNode {
  std::uint32_t objid = 0;
  SharedObject obj;  // a non-empty dictionary
  InheritedNode::Shared inherited;
};

// The tree part of the walk. Unreadable nodes are skipped silently (the
// first one's failure is kept, for the walk that finds no page at all); every
// object number is visited once, and /Pages nodes deeper than
// limits::kMaxTreeDepth contribute no kids, so cycles and chains a file
// makes up cannot loop or nest without end.
class PageTreeWalk {
 public:
  explicit PageTreeWalk(const PDFDocument& doc);

  // False when the catalog's /Pages is missing or not a reference.
  bool has_tree() const noexcept { return has_tree_; }
  // The next page node in document order, or nothing once the tree is done.
  std::optional<PageNode> next();
  // Why the first node the walk met that could not be read failed: the
  // root that /Pages names, or else a node below it.
  const std::optional<PdfError>& unread_node_error() const noexcept { return unread_node_error_; }

 private:
  struct Pending {
    std::uint32_t objid;
    InheritedNode::Shared inherited;  // the chain of the object's parent
    std::size_t depth;                // /Pages nodes above it
    SharedObject in_place;            // a node written inside /Kids (objid 0)
  };

  const PDFDocument* doc_;
  bool has_tree_ = false;
  std::optional<PdfError> unread_node_error_;
  std::vector<Pending> stack_;
  std::unordered_set<std::uint32_t, model::SeededIntHash> visited_;
  std::size_t kids_read_ = 0;  // Kids entries read so far, against kMaxPageTreeKids
};

// The object-scan part: every object number in ascending order; a non-empty
// dictionary whose /Type (only that key, read like any value) is the name
// Page is a page. It inherits along its /Parent links with the walk's rules
// and bounds.
class PageObjectScan {
 public:
  explicit PageObjectScan(const PDFDocument& doc) : doc_(&doc) {}
  std::optional<PageNode> next();

 private:
  const PDFDocument* doc_;
  bool listed_ = false;
  std::vector<std::uint32_t> fallback_objids_;
  std::size_t fallback_idx_ = 0;
  // The chain read from each /Parent object met so far.
  std::unordered_map<std::uint32_t, InheritedNode::Shared, model::SeededIntHash> chains_;
};

// Yields the pages of a document one by one. An error item (a page that
// next() throws for) does not end the walk: the next call goes on with the
// following node. When neither the tree nor the scan finds a page and the
// tree's root could not be read, that failure is the one error item. Once next() has given nothing, it keeps
// giving nothing. Must not outlive the document.
class PageIterator {
 public:
  explicit PageIterator(const PDFDocument& doc);

  // The next page; nothing when the walk is over. Throws PdfError for a page
  // node whose record cannot be built.
  std::optional<PDFPage> next();
  std::optional<std::string> get_next_label();

 private:
  const PDFDocument* doc_;
  PageTreeWalk tree_;
  PageObjectScan scan_;
  std::optional<PageLabels> labels_;
  bool fallback_mode_;
  bool pages_yielded_ = false;
  bool unread_node_reported_ = false;
};

// The document's label iterator for a walk that reaches `pages` page nodes
// (one label each): a failure, including a document without labels, gives
// none.
std::optional<PageLabels> walk_labels(const PDFDocument& doc, std::size_t pages);

}  // namespace vantrel::document
