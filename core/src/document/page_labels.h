// Page labels: the catalog's /PageLabels number tree read into ranges, and an
// iterator giving one label per page from the first page on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/object_cache.h"
#include "model/objects.h"

namespace vantrel::document {

class PDFDocument;

class PageLabels {
 public:
  // The key and the range's label dictionary, shared rather than copied: a
  // file can name one large dictionary from any number of ranges. The
  // object is always a dictionary (empty for a value that is not one).
  using Range = std::pair<std::int64_t, SharedObject>;

  // Reads the label tree and starts at the first page. Labels run out at
  // page `page_count` (the tree's /Count, which a file can set to anything)
  // and in any case after `max_labels` labels; only the ranges that so many
  // labels can reach are kept. Throws NoPageLabels (no
  // tree, or one without ranges), TypeError for a wrong kind where the tree
  // needs one, or a resolution error. PDFDocument::get_page_labels is the
  // public entry.
  static PageLabels open(const PDFDocument& doc, std::size_t page_count, std::size_t max_labels = SIZE_MAX);

  // The next label, or nothing once the labels are exhausted. A label holds
  // at most limits::kMaxLabelLength characters.
  std::optional<std::string> next();

  // The (key, label dictionary) pairs of a number tree, sorted by key (stable:
  // a node's own Nums first, then its kids' in order). Kids already being
  // read and kids deeper than limits::kMaxTreeDepth are left out.
  static std::vector<Range> parse_number_tree(const PDFDocument& doc, const model::Dict& node);

  const std::vector<Range>& ranges() const noexcept { return ranges_; }
  std::size_t page_count() const noexcept { return page_count_; }

 private:
  PageLabels(const PDFDocument& doc, std::vector<Range> ranges, std::size_t page_count, std::size_t max_labels);
  void init_range(std::size_t i);

  const PDFDocument* doc_;
  std::vector<Range> ranges_;
  std::size_t range_idx_ = 0;
  std::int64_t current_value_ = 1;
  std::int64_t current_page_ = 0;
  std::optional<std::int64_t> range_end_;
  std::optional<std::string> style_;
  std::string prefix_;
  std::size_t page_count_;
  std::size_t labels_left_;
};

// Lower-case roman numerals without an upper limit ("m" per thousand); 0 gives
// the empty text. Stops at `max_chars` characters, so that a huge value
// costs no more than the label it can end up in.
std::string format_roman(std::uint64_t n, std::size_t max_chars = SIZE_MAX);
// Bijective base 26 in lower case: 1..26 give a..z, 27 gives aa; 0 gives "".
std::string format_alpha(std::uint64_t n);

}  // namespace vantrel::document
