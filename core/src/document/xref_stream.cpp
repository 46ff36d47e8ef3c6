// Cross-reference streams: binary entries of /W widths over /Index ranges.
#include <algorithm>
#include <cstring>
#include <limits>

#include "document/document.h"
#include "document/xref_chain.h"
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

XRef PDFDocument::load_xref_stream(std::size_t pos, std::uint32_t* header_objid, XRefChain* chain) const {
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
  // As many entries as the rows the data hold, at most.
  std::uint64_t rows = 0;
  if (readable) {
    std::uint64_t announced = 0;
    for (const auto& range : ranges) announced += std::min<std::uint64_t>(range.second, limits::kMaxXRefEntries);
    rows = std::min({announced, static_cast<std::uint64_t>(data.size() / entry), std::uint64_t{limits::kMaxXRefEntries}});
  }
  XRefChain alone(std::numeric_limits<std::uint64_t>::max());
  XRefChain& entries = chain ? *chain : alone;
  entries.begin(x, rows);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  std::size_t at = 0;
  std::uint64_t read = 0;
  // Rows alike in consecutive numbers are added as one run: where a newer
  // section gives those numbers alike too, a run costs a step, not a row.
  std::uint32_t run_first = 0;
  std::uint64_t run_count = 0;
  XRefEntry run_entry;
  auto end_run = [&] {
    if (run_count > 0) entries.add_alike(run_first, run_count, run_entry);
    run_count = 0;
  };
  for (const auto& [first, count] : ranges) {
    if (!readable || entries.spent()) break;
    for (std::uint64_t i = 0; i < count && !entries.spent(); ++i) {
      if (data.size() - at < entry || read == limits::kMaxXRefEntries) break;
      ++read;
      x.listed_end = std::max(x.listed_end, std::uint64_t{first} + i + 1);
      const unsigned char* p = bytes + at;
      at += static_cast<std::size_t>(entry);
      const auto objid = static_cast<std::uint32_t>(first + static_cast<std::uint32_t>(i));
      if (run_count > 0 && std::uint64_t{run_first} + run_count == objid &&
          std::memcmp(p, p - entry, static_cast<std::size_t>(entry)) == 0) {
        ++run_count;
        // Further rows alike, a block at a time: each row equals the one
        // before it exactly when the block equals itself a row earlier.
        const std::uint64_t block = std::min({count - i - 1, (data.size() - at) / entry,
                                              limits::kMaxXRefEntries - read, std::uint64_t{0xFFFFFFFFu} - objid,
                                              std::uint64_t{4096}});
        if (block > 0 && std::memcmp(bytes + at, p, static_cast<std::size_t>(block * entry)) == 0) {
          i += block;
          read += block;
          at += static_cast<std::size_t>(block * entry);
          run_count += block;
          x.listed_end = std::max(x.listed_end, std::uint64_t{first} + i + 1);
        }
        continue;
      }
      end_run();
      const std::uint64_t type = widths[0] == 0 ? 1 : field(p, widths[0]);
      const std::uint64_t f2 = field(p + widths[0], widths[1]);
      const std::uint64_t f3 = field(p + widths[0] + widths[1], widths[2]);
      if (type == 1) {
        run_entry = XRefEntry{static_cast<std::size_t>(f2), static_cast<std::uint32_t>(f3), false, std::nullopt};
      } else if (type == 2) {
        run_entry = XRefEntry{static_cast<std::size_t>(f3), 0, true, static_cast<std::uint32_t>(f2)};
      } else {
        continue;  // free: not stored
      }
      run_first = objid;
      run_count = 1;
    }
  }
  end_run();

  for (const auto& [k, v] : s.attrs) {
    if (k == "Length" || k == "Filter" || k == "DecodeParms" || k == "W" || k == "Index") continue;
    x.trailer.emplace(k, v);
  }
  x.offsets.seal();
  x.offsets.shrink();
  return x;
}

}  // namespace vantrel::document
