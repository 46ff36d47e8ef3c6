#include "document/page_labels.h"

#include <algorithm>
#include <unordered_set>

#include "document/document.h"
#include "document/page_index.h"
#include "document/page_tree.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "utils/text.h"

namespace vantrel::document {

using model::Dict;
using model::PDFObject;

namespace {

// Cuts valid UTF-8 after `max_chars` code points.
void truncate_chars(std::string& s, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (chars == max_chars) {
      s.resize(i);
      return;
    }
    ++chars;
  }
}

void to_upper_ascii(std::string& s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// One empty dictionary for every range whose value is not a dictionary.
const SharedObject& empty_dict() {
  static const SharedObject* empty = new SharedObject(std::make_shared<const PDFObject>(Dict{}));
  return *empty;
}

// Reading state of one number tree: every node is read at most once, so a
// Kids cycle (or a node listed twice) cannot loop or multiply the work.
// Only the `keep` first ranges in key order are kept: nodes may share one
// Nums array by reference, so a small file can list billions of pairs, but
// the labels never reach more ranges than they have pages.
struct TreeReader {
  struct Entry {
    PageLabels::Range range;
    std::uint64_t seq;  // reading order, which breaks ties between equal keys
  };
  static bool before(const Entry& a, const Entry& b) {
    return a.range.first != b.range.first ? a.range.first < b.range.first : a.seq < b.seq;
  }

  const PDFDocument& doc;
  std::size_t keep = SIZE_MAX;
  std::unordered_set<std::uint32_t, model::SeededIntHash> visited;
  std::vector<Entry> heap;  // the last kept range on top
  std::uint64_t seq = 0;
  // Pairs the walk may still read (limits::kMaxNumberTreePairs in all): nodes
  // sharing one large Nums array would otherwise cost nodes x pairs. At zero
  // the walk ends as if the tree stopped there.
  std::size_t pairs_left = limits::kMaxNumberTreePairs;

  void add(std::int64_t key, SharedObject dict) {
    Entry e{{key, std::move(dict)}, seq++};
    if (heap.size() < keep) {
      heap.push_back(std::move(e));
      std::push_heap(heap.begin(), heap.end(), before);
    } else if (!heap.empty() && before(e, heap.front())) {
      std::pop_heap(heap.begin(), heap.end(), before);
      heap.back() = std::move(e);
      std::push_heap(heap.begin(), heap.end(), before);
    }
  }

  // The kept ranges sorted by key, equal keys in reading order.
  std::vector<PageLabels::Range> sorted() {
    std::sort(heap.begin(), heap.end(), before);
    std::vector<PageLabels::Range> out;
    out.reserve(heap.size());
    for (Entry& e : heap) out.push_back(std::move(e.range));
    return out;
  }

  void read(const Dict& node, std::size_t depth) {
    if (pairs_left == 0) return;
    if (auto it = node.find(std::string_view("Nums")); it != node.end()) {
      const ResolvedView nums = doc.resolve_view(it->second);
      const model::Array* a = nums->if_array();
      if (!a) throw PdfError::type_error("array", nums->type_name());
      for (std::size_t i = 0; i + 1 < a->size(); i += 2) {
        if (pairs_left == 0) return;
        --pairs_left;
        const model::ReadValue key = model::read_element(*a, i, &doc);
        if (!key.integer()) throw PdfError::type_error("int", key ? key->type_name() : (*a)[i].type_name());
        SharedObject value = doc.resolve_shared((*a)[i + 1]);
        add(*key.integer(), value->if_dict() ? std::move(value) : empty_dict());
      }
    }
    if (auto it = node.find(std::string_view("Kids")); it != node.end()) {
      const ResolvedView kids = doc.resolve_view(it->second);
      const model::Array* a = kids->if_array();
      if (!a) throw PdfError::type_error("array", kids->type_name());
      for (const PDFObject& kid : *a) {
        if (const model::PDFObjRef* r = kid.if_ref(); r && !visited.insert(r->objid).second) continue;
        SharedObject resolved = doc.resolve_shared(kid);
        const Dict* d = resolved->if_dict();
        if (!d) throw PdfError::type_error("dict", resolved->type_name());
        if (depth + 1 < limits::kMaxTreeDepth) read(*d, depth + 1);
      }
    }
  }
};

}  // namespace

std::string format_roman(std::uint64_t n, std::size_t max_chars) {
  static constexpr std::pair<std::uint64_t, const char*> kNumerals[] = {
      {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"},
  };
  std::string out;
  // The thousands in one go: a file can ask for billions of them.
  const std::uint64_t thousands = n / 1000;
  if (thousands >= max_chars) return std::string(max_chars, 'm');
  out.assign(static_cast<std::size_t>(thousands), 'm');
  n %= 1000;
  for (const auto& [value, letters] : kNumerals) {
    while (n >= value) {
      out += letters;
      n -= value;
    }
  }
  if (out.size() > max_chars) out.resize(max_chars);
  return out;
}

std::string format_alpha(std::uint64_t n) {
  std::string out;
  while (n > 0) {
    n -= 1;
    out.insert(out.begin(), static_cast<char>('a' + n % 26));
    n /= 26;
  }
  return out;
}

std::vector<PageLabels::Range> PageLabels::parse_number_tree(const PDFDocument& doc, const Dict& node) {
  TreeReader reader{doc, SIZE_MAX, {}, {}, 0};
  reader.read(node, 0);
  return reader.sorted();
}

PageLabels::PageLabels(const PDFDocument& doc, std::vector<Range> ranges, std::size_t page_count,
                       std::size_t max_labels)
    : doc_(&doc), ranges_(std::move(ranges)), page_count_(page_count), labels_left_(max_labels) {
  init_range(0);
}

PageLabels PageLabels::open(const PDFDocument& doc, std::size_t page_count, std::size_t max_labels) {
  auto it = doc.catalog().find(std::string_view("PageLabels"));
  if (it == doc.catalog().end()) throw PdfError::no_page_labels();
  SharedObject root = doc.resolve_shared(it->second);
  const Dict* d = root->if_dict();
  if (!d) throw PdfError::type_error("dict", root->type_name());
  TreeReader reader{doc, SIZE_MAX, {}, {}, 0};
  // Each label enters at most one range, and the range after the last one
  // entered gives its end: beyond these, ranges can change nothing.
  const std::size_t labels = std::min(page_count, max_labels);
  reader.keep = labels < SIZE_MAX - 2 ? labels + 2 : SIZE_MAX;
  if (const model::PDFObjRef* r = it->second.if_ref()) reader.visited.insert(r->objid);
  reader.read(*d, 0);
  std::vector<Range> ranges = reader.sorted();
  if (ranges.empty()) throw PdfError::no_page_labels();
  if (ranges.front().first != 0) ranges.insert(ranges.begin(), Range{0, empty_dict()});
  return PageLabels(doc, std::move(ranges), page_count, max_labels);
}

void PageLabels::init_range(std::size_t i) {
  if (i >= ranges_.size()) return;
  const std::int64_t key = ranges_[i].first;
  const Dict& dict = *ranges_[i].second->if_dict();
  range_idx_ = i;
  current_page_ = key;

  style_.reset();
  if (const model::ReadValue s = model::read_entry(dict, "S", doc_); s.name()) style_ = *s.name();

  prefix_.clear();
  if (const model::ReadValue pv = model::read_entry(dict, "P", doc_)) {
    if (const model::Bytes* p = pv.string()) {
      // UTF-8 as stored; UTF-16BE behind its mark and PDFDocEncoding (both
      // are how files really store text strings) are decoded.
      prefix_ = utils::valid_utf8(*p) ? *p : utils::decode_text(*p);
      truncate_chars(prefix_, limits::kMaxLabelLength);
    }
  }

  current_value_ = 1;
  if (auto st = model::read_entry(dict, "St", doc_).integer()) current_value_ = *st;

  range_end_.reset();
  if (i + 1 < ranges_.size()) range_end_ = ranges_[i + 1].first;
}

std::optional<std::string> PageLabels::next() {
  if (labels_left_ == 0) return std::nullopt;
  if (current_page_ < 0 || static_cast<std::uint64_t>(current_page_) >= page_count_) return std::nullopt;
  if (range_end_ && current_page_ >= *range_end_) init_range(range_idx_ + 1);

  std::string numeral;
  if (style_ && style_->size() == 1) {
    const std::uint64_t v = current_value_ > 0 ? static_cast<std::uint64_t>(current_value_) : 0;
    switch ((*style_)[0]) {
      case 'D':
        numeral = std::to_string(current_value_);
        break;
      case 'R':
        numeral = format_roman(v, limits::kMaxLabelLength);
        to_upper_ascii(numeral);
        break;
      case 'r':
        numeral = format_roman(v, limits::kMaxLabelLength);
        break;
      case 'A':
        numeral = format_alpha(v);
        to_upper_ascii(numeral);
        break;
      case 'a':
        numeral = format_alpha(v);
        break;
      default:
        break;
    }
  }
  std::string label = prefix_ + numeral;
  truncate_chars(label, limits::kMaxLabelLength);

  // A file sets both counters; they wrap rather than overflow.
  current_page_ = static_cast<std::int64_t>(static_cast<std::uint64_t>(current_page_) + 1);
  current_value_ = static_cast<std::int64_t>(static_cast<std::uint64_t>(current_value_) + 1);
  --labels_left_;
  return label;
}

std::optional<std::size_t> PDFDocument::stated_page_count() const {
  const model::ReadValue pages = model::read_entry(catalog_, "Pages", this);
  const Dict* d = pages.dict();
  if (!d) return std::nullopt;
  const std::optional<std::int64_t> count = model::read_entry(*d, "Count", this).integer();
  if (!count || *count < 0) return std::nullopt;
  // Every page is an object of the file, or a dictionary inside one of its
  // /Kids arrays, which the walk would count the same: a count beyond the
  // listed objects is made up.
  std::uint64_t listed = 0;
  for (const XRef& x : xrefs_) listed += x.listed_count();
  if (static_cast<std::uint64_t>(*count) > listed) return std::nullopt;
  return static_cast<std::size_t>(*count);
}

std::size_t PDFDocument::page_count() const {
  const std::optional<std::size_t> stated = stated_page_count();
  // The stated count stands beside a tree that gives pages. A tree that
  // gives none (an empty /Kids, say) leaves the pages to the object scan,
  // which every road then reads: the count is the scan's too, so that one
  // document never says both 0 and the pages it yields.
  std::size_t found = 0;
  try {
    if (stated && PageTreeWalk(*this).next()) return *stated;
    found = page_index().len();
  } catch (const PdfError&) {
    // no page anywhere: the tree's root cannot be read
  }
  return found == 0 && stated ? *stated : found;
}

PageLabels PDFDocument::get_page_labels() const {
  // A stated /Count may exceed what the walk finds; the pages that the index
  // actually found bound the list.
  return PageLabels::open(*this, page_count(), page_index().len());
}

}  // namespace vantrel::document
