/*
 * Holds one decoded object stream and parses its members on request. The constructor reads /N and
 * /First and then the header pairs. Any error found there is stored, not thrown, and each later
 * parse call throws it again. From the distinct member starts it derives, for each index, where
 * that member's bytes end and which shared slot it uses. parse_shared keeps one weak_ptr and one
 * failure bit per slot under memo_mutex_. parse_member_shared tries the hint first, then a
 * number-to-index map that is built once.
 */
#include "document/object_stream.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "document/byte_scan.h"
#include "parser/pdf_parser.h"

namespace vantrel::document {

using model::PDFObject;

namespace {

// /N or /First as a size; throws with the key's messages.
std::size_t size_entry(const model::PDFStream& s, std::string_view key) {
  const PDFObject* v = s.get(key);
  if (!v) throw PdfError::syntax(fmt::format("missing {} in ObjStm", key));
  const std::int64_t i = v->as_int();
  if (i < 0) throw PdfError::syntax(fmt::format("invalid {} in ObjStm: {}", key, i));
  if (static_cast<std::uint64_t>(i) > std::numeric_limits<std::size_t>::max())
    throw PdfError::syntax(fmt::format("{} out of range in ObjStm: {}", key, i));
  return static_cast<std::size_t>(i);
}

}  // namespace

ObjStmContents::ObjStmContents(const model::PDFStream& stream, std::string decoded, std::string_view undecoded_filter)
    : data_(std::move(decoded)) {
  construct(stream);
  // With an undecoded filter, only errors already recorded are replaced by one naming that filter;
  // a stream that did read keeps working.
  if (undecoded_filter.empty()) return;
  for (std::optional<PdfError>* error : {&stream_error_, &header_error_}) {
    if (*error)
      *error = PdfError::object_not_found(
          0, fmt::format("its object stream is under {}, which is not supported", undecoded_filter));
  }
}

void ObjStmContents::construct(const model::PDFStream& stream) {
  try {
    n_ = size_entry(stream, "N");
    first_ = size_entry(stream, "First");
    // Bounding /First and /N by the data size keeps the reservations below from growing with a
    // forged count.
    if (first_ > data_.size())
      throw PdfError::syntax(fmt::format("First {} exceeds ObjStm data length {}", first_, data_.size()));
    if (n_ > data_.size())
      throw PdfError::syntax(fmt::format("N {} exceeds ObjStm data length {}", n_, data_.size()));
  } catch (const PdfError& e) {
    stream_error_ = e;
    return;
  }
  // Every pair must read, although a fetch uses one of them.
  try {
    parser::PDFParser p(std::string_view(data_).substr(0, first_));
    // Each pair needs at least two bytes of the /First prefix, so at most first_/2+1 pairs can be
    // read there, whatever /N claims.
    offsets_.reserve(std::min<std::size_t>(n_, first_ / 2 + 1));
    objids_.reserve(offsets_.capacity());
    for (std::size_t k = 0; k < n_; ++k) {
      const std::int64_t objid = p.parse_object().as_int();
      const std::int64_t off = p.parse_object().as_int();
      if (off < 0) throw PdfError::syntax(fmt::format("negative ObjStm object offset: {}", off));
      if (static_cast<std::uint64_t>(off) > std::numeric_limits<std::size_t>::max())
        throw PdfError::syntax(fmt::format("ObjStm offset out of range: {}", off));
      offsets_.push_back(static_cast<std::uint64_t>(off));
      // As in a reference, a number that does not fit 32 bits names no
      // object (0, which no fetch asks for), never the one its low bits name.
      const bool fits = objid >= INT32_MIN && objid <= std::int64_t{UINT32_MAX};
      // Unfit numbers become 0, which lists() and every fetch exclude.
      objids_.push_back(fits ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(objid)) : 0);
    }
  } catch (const PdfError& e) {
    header_error_ = e;
    // objids_ keeps the pairs read so far for listed_objids, but slot_ stays empty, so
    // parse_shared goes straight to parse, which throws header_error_.
    offsets_.clear();
    offsets_.shrink_to_fit();
    return;
  }
  // Example: offsets {10, 0, 10, 25} give starts {0, 10, 25}. Index 0 then ends at 25 in slot 1,
  // index 1 ends at 10 in slot 0, index 2 matches index 0, and index 3 ends at the max value in
  // slot 2.
  std::vector<std::uint64_t> starts(offsets_);
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  ends_.reserve(offsets_.size());
  slot_.reserve(offsets_.size());
  for (std::uint64_t off : offsets_) {
    auto next = std::upper_bound(starts.begin(), starts.end(), off);
    ends_.push_back(next == starts.end() ? std::numeric_limits<std::uint64_t>::max() : *next);
    slot_.push_back(static_cast<std::uint32_t>(next - starts.begin() - 1));
  }
  memo_.resize(starts.size());
  failed_.resize(starts.size());
}

PDFObject ObjStmContents::parse(std::size_t index) const {
  if (stream_error_) throw *stream_error_;
  if (index >= n_) throw PdfError::syntax(fmt::format("index {} >= N {}", index, n_));
  if (header_error_) throw *header_error_;
  const std::uint64_t off = offsets_[index];
  if (off > std::numeric_limits<std::size_t>::max() - first_)
    throw PdfError::syntax(fmt::format("ObjStm offset overflow: first {} + offset {}", first_, off));
  const std::size_t start = first_ + static_cast<std::size_t>(off);
  if (start > data_.size())
    throw PdfError::syntax(fmt::format("ObjStm object offset {} exceeds data length {}", start, data_.size()));
  const std::uint64_t end = ends_[index];
  // end - off is the member's length; it is clamped to the remaining data, which also covers the
  // max-value end of the last start.
  const std::size_t len = end - off > data_.size() - start ? data_.size() - start : static_cast<std::size_t>(end - off);
  return detail::parse_one(std::string_view(data_).substr(start, len));
}

std::shared_ptr<const PDFObject> ObjStmContents::parse_shared(std::size_t index) const {
  // slot_ is filled only when the header read, so this check also skips the memo for out-of-range
  // indices.
  if (index < slot_.size()) {
    std::lock_guard lock(memo_mutex_);
    if (auto same = memo_[slot_[index]].lock()) return same;
    // A repeat of a failed start throws a fixed message, not the first error.
    if (failed_[slot_[index]])
      throw PdfError::syntax(fmt::format("object stream member at offset {} did not parse", offsets_[index]));
  }
  std::shared_ptr<const PDFObject> obj;
  try {
    obj = std::make_shared<const PDFObject>(parse(index));  // throws for a bad index first
  } catch (const PdfError&) {
    if (index < slot_.size()) {
      std::lock_guard lock(memo_mutex_);
      failed_[slot_[index]] = true;
    }
    throw;
  }
  std::lock_guard lock(memo_mutex_);
  // Indices sharing a start share this entry, so the first parse to finish is the one every later
  // caller gets.
  std::weak_ptr<const PDFObject>& held = memo_[slot_[index]];
  if (auto same = held.lock()) return same;  // another thread parsed it meanwhile
  held = obj;
  return obj;
}

std::optional<std::size_t> ObjStmContents::index_of(std::uint32_t objid) const {
  // The map is built once even under concurrent callers; try_emplace keeps the first index for a
  // duplicated number.
  by_objid_once_.call([this] {
    by_objid_.reserve(objids_.size());
    for (std::size_t k = 0; k < objids_.size(); ++k) by_objid_.try_emplace(objids_[k], k);
  });
  auto it = by_objid_.find(objid);
  if (it == by_objid_.end()) return std::nullopt;
  return it->second;
}

bool ObjStmContents::lists(std::uint32_t objid) const {
  return header_read() && objid != 0 && index_of(objid).has_value();
}

std::shared_ptr<const PDFObject> ObjStmContents::parse_member_shared(std::uint32_t objid, std::size_t hint) const {
  if (stream_error_) throw *stream_error_;
  if (header_error_) throw *header_error_;
  // The hint path avoids building the map when the cross-reference entry is right.
  if (hint < objids_.size() && objids_[hint] == objid) return parse_shared(hint);
  const std::optional<std::size_t> index = index_of(objid);
  if (!index) throw PdfError::syntax(fmt::format("object {} is not listed in its object stream", objid));
  return parse_shared(*index);
}

}  // namespace vantrel::document
