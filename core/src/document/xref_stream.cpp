// Cross-reference streams: binary entries of /W widths over /Index ranges.
#include <algorithm>
#include <limits>

#include "document/document.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "model/resolver.h"

namespace vantrel::document {

using model::Dict;
using model::PDFObject;

namespace {

// A cross-reference stream's own entries are direct: they are read to find
// the objects that references name.
const PDFObject& required(const Dict& d, std::string_view key, const char* missing) {
  const PDFObject* value = model::entry_as_written(d, key);
  if (!value) throw PdfError::syntax(missing);
  return *value;
}

// A big-endian field; when wider than 8 bytes its low-order bytes count.
std::uint64_t field(const unsigned char* p, std::uint64_t width) {
  std::uint64_t v = 0;
  for (std::uint64_t i = 0; i < width; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

XRef PDFDocument::load_xref_stream(std::size_t pos, std::uint32_t* header_objid) const {
  PDFObject obj = parse_object_at_impl(pos, false, header_objid, 0);
  const model::PDFStream& s = obj.as_stream();

  const model::Array& w = required(s.attrs, "W", "missing W in xref stream").as_array();
  if (w.size() != 3) throw PdfError::syntax("W must have 3 elements");
  std::uint64_t widths[3];
  for (int i = 0; i < 3; ++i) widths[i] = static_cast<std::uint64_t>(w[i].as_int());
  const std::int64_t size = required(s.attrs, "Size", "missing Size in xref stream").as_int();

  // (first object number, count) pairs.
  std::vector<std::pair<std::uint32_t, std::uint64_t>> ranges;
  const PDFObject* index = model::entry_as_written(s.attrs, "Index");
  if (!index) {
    ranges.emplace_back(0, static_cast<std::uint64_t>(size));
  } else {
    const model::Array& a = index->as_array();
    for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
      const std::int64_t first = a[i].as_int();
      const std::int64_t count = a[i + 1].as_int();
      ranges.emplace_back(static_cast<std::uint32_t>(static_cast<std::uint64_t>(first)),
                          static_cast<std::uint64_t>(count));
    }
  }

  const std::string data = decode_stream(s);

  XRef x;
  // Widths from the file are unsigned sizes; a sum beyond the data (or
  // beyond 64 bits) reads no entry. Entries of no bytes at all describe
  // nothing, however large the counts, so they end the reading too.
  std::uint64_t entry = 0;
  bool readable = true;
  for (std::uint64_t wd : widths) {
    if (wd > std::numeric_limits<std::uint64_t>::max() - entry) readable = false;
    entry += wd;
  }
  if (entry == 0 || entry > data.size()) readable = false;
  // As many entries as the rows the data hold, at most: one array, never
  // grown by copying.
  if (readable) {
    std::uint64_t announced = 0;
    for (const auto& range : ranges) announced += std::min<std::uint64_t>(range.second, limits::kMaxXRefEntries);
    x.offsets.reserve(static_cast<std::size_t>(
        std::min({announced, static_cast<std::uint64_t>(data.size() / entry), std::uint64_t{limits::kMaxXRefEntries}})));
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t at = 0;
  std::uint64_t read = 0;
  for (const auto& [first, count] : ranges) {
    if (!readable) break;
    for (std::uint64_t i = 0; i < count; ++i) {
      if (data.size() - at < entry || read == limits::kMaxXRefEntries) break;
      ++read;
      x.listed_end = std::max(x.listed_end, std::uint64_t{first} + i + 1);
      const unsigned char* p = bytes + at;
      const std::uint64_t type = widths[0] == 0 ? 1 : field(p, widths[0]);
      const std::uint64_t f2 = field(p + widths[0], widths[1]);
      const std::uint64_t f3 = field(p + widths[0] + widths[1], widths[2]);
      at += static_cast<std::size_t>(entry);
      const auto objid = static_cast<std::uint32_t>(first + static_cast<std::uint32_t>(i));
      if (type == 1) {
        x.offsets[objid] = XRefEntry{static_cast<std::size_t>(f2), static_cast<std::uint32_t>(f3), false,
                                     std::nullopt};
      } else if (type == 2) {
        x.offsets[objid] =
            XRefEntry{static_cast<std::size_t>(f3), 0, true, static_cast<std::uint32_t>(f2)};
      }
    }
  }

  for (const auto& [k, v] : s.attrs) {
    if (k == "Length" || k == "Filter" || k == "DecodeParms" || k == "W" || k == "Index") continue;
    x.trailer.emplace(k, v);
  }
  x.offsets.seal();
  return x;
}

}  // namespace vantrel::document
