#include "document/document.h"
#include "document/document_state.h"
#include "error/input_limits.h"

#include <algorithm>
#include <limits>

#include "document/byte_scan.h"
#include "document/xref_chain.h"
#include "document/security/create_security_handler.h"
#include "error/error.h"

namespace vantrel::document {

using model::Dict;
using model::PDFObject;

std::pair<std::int64_t, std::size_t> read_number(std::string_view bytes) {
  std::size_t i = 0;
  const bool neg = !bytes.empty() && bytes[0] == '-';
  if (neg) i = 1;
  const std::size_t digits_at = i;
  // The magnitude may reach 2^63 for the most negative value.
  const std::uint64_t limit = neg ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t v = 0;
  bool overflow = false;
  for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
    const auto d = static_cast<std::uint64_t>(bytes[i] - '0');
    if (overflow || v > (limit - d) / 10) {
      overflow = true;
      continue;
    }
    v = v * 10 + d;
  }
  if (i == digits_at) throw PdfError::syntax("expected number");
  if (overflow) throw PdfError::syntax("invalid number");
  // Two's complement negation in unsigned arithmetic covers -2^63.
  const std::uint64_t bits = neg ? ~v + 1 : v;
  return {static_cast<std::int64_t>(bits), i};
}

PDFDocument::PDFDocument(PdfBytes data, std::size_t cache_capacity)
    : data_(std::move(data)), state_(std::make_unique<DocumentState>(cache_capacity)) {}

PDFDocument::~PDFDocument() = default;

std::shared_ptr<PDFDocument> PDFDocument::new_with_cache(std::string_view data, std::string_view password,
                                                         std::size_t cache_capacity) {
  return new_with_cache_inner(PdfBytes::owned(model::SharedBytes::copy_of(data)), password, cache_capacity);
}

std::shared_ptr<PDFDocument> PDFDocument::new_from_bytes_with_cache(model::SharedBytes data,
                                                                    std::string_view password,
                                                                    std::size_t cache_capacity) {
  return new_with_cache_inner(PdfBytes::shared(std::move(data)), password, cache_capacity);
}

std::shared_ptr<PDFDocument> PDFDocument::new_from_mmap_with_cache(model::SharedBytes mapping,
                                                                   std::string_view password,
                                                                   std::size_t cache_capacity) {
  return new_with_cache_inner(PdfBytes::shared(std::move(mapping)), password, cache_capacity);
}

std::shared_ptr<PDFDocument> PDFDocument::new_with_cache_inner(PdfBytes data, std::string_view password,
                                                               std::size_t cache_capacity) {
  std::shared_ptr<PDFDocument> doc(new PDFDocument(std::move(data), cache_capacity));
  doc->parse(password);
  return doc;
}

void PDFDocument::parse(std::string_view password) {
  const std::optional<std::size_t> start = find_startxref();
  try {
    if (start) load_xrefs(*start);
  } catch (const PdfError&) {
    // A broken chain keeps the sections read before the break.
    state_->tables_incomplete = true;
  }
  if (sections_short_of_size()) state_->tables_incomplete = true;
  if (xrefs_.empty()) {
    xrefs_.push_back(load_xref_fallback());
    // A file that ends without a startxref, or with one that leads nowhere
    // readable (junk after its end, a cut), may keep its trailers in
    // cross-reference streams only: the latest of them gives what the
    // scan's trailer lacks.
    if (!xrefs_.back().trailer.contains(std::string_view("Root"))) {
      if (std::optional<Dict> t = latest_xref_stream_trailer())
        for (auto& [key, value] : *t) xrefs_.back().trailer.try_emplace(key, std::move(value));
    }
  }

  // Encryption: the first trailer that names it decides.
  for (const XRef& x : xrefs_) {
    auto it = x.trailer.find("Encrypt");
    if (it == x.trailer.end()) continue;
    // The numbers the dictionary is stored under stay unencrypted whenever
    // they are fetched again.
    std::vector<std::uint32_t> chain;
    SharedObject enc = resolve_chain(it->second, &chain);
    state_->plain_objids.insert(chain.begin(), chain.end());
    const Dict* encrypt = enc->if_dict();
    if (!encrypt) throw PdfError::type_error("dict", enc->type_name());
    std::vector<model::Bytes> ids;
    auto id = x.trailer.find("ID");
    if (id != x.trailer.end())
      if (const auto* arr = id->second.if_array())
        for (const PDFObject& e : *arr)
          if (const auto* s = e.if_string()) ids.push_back(*s);
    security_handler_ = security::create_security_handler(encryption_entries(*encrypt), ids, password);
    break;
  }

  bool have_catalog = false;
  for (const XRef& x : xrefs_) {
    auto root = x.trailer.find("Root");
    // An empty dictionary counts, yet a later section may give a fuller one.
    if (root != x.trailer.end() && catalog_.empty()) have_catalog = read_catalog(root->second) || have_catalog;
    auto info = x.trailer.find("Info");
    if (info != x.trailer.end()) {
      const model::ReadValue i = model::read_value(info->second, this);
      if (const Dict* d = i.dict()) info_.push_back(*d);
    }
  }
  if (!have_catalog) have_catalog = find_catalog_by_scan();
  // No trailer names a catalog at all (one cut short, say): the latest
  // object that calls itself the catalog serves. A /Root that names
  // something else is not second-guessed.
  if (!have_catalog && std::none_of(xrefs_.begin(), xrefs_.end(), [](const XRef& x) {
        return x.trailer.contains(std::string_view("Root"));
      }))
    have_catalog = find_catalog_object() || find_catalog_in_object_streams();
  // Nothing to read pages from: an error, never an empty document.
  if (!have_catalog) throw PdfError::syntax("no catalog found: no trailer's /Root leads to a dictionary");
  // The sections are final: what none of them finds stays missing.
  state_->lookups.remember_failed_fetches();
}

bool PDFDocument::read_catalog(const PDFObject& root) {
  const model::ReadValue c = model::read_value(root, this);
  const Dict* d = c.dict();
  if (!d) return false;
  catalog_ = *d;
  return true;
}

Dict PDFDocument::encryption_entries(const Dict& encrypt) {
  // Read before any handler exists: what the entries name is read as
  // stored, and stays unencrypted whenever it is fetched again. An object
  // inside an object stream could only be read through the handler being
  // built, and reading its stream now would keep it undecrypted in the
  // caches, so such a reference reads as absent.
  auto in_object_stream = [this](std::uint32_t objid) {
    for (const XRef& x : xrefs_)
      if (const XRefEntry* e = x.get_pos(objid)) return e->in_stream;
    return false;
  };
  auto read_plain = [&](const PDFObject& v) -> std::optional<PDFObject> {
    const model::PDFObjRef* ref = v.if_ref();
    if (!ref) return v;
    if (in_object_stream(ref->objid)) return std::nullopt;
    std::vector<std::uint32_t> chain;
    std::optional<PDFObject> out;
    try {
      out = *resolve_chain(v, &chain);
    } catch (const PdfError&) {
    }
    state_->plain_objids.insert(chain.begin(), chain.end());
    return out;
  };
  // Each entry of `d` read so; one that does not resolve is left out.
  auto read_entries = [&](const Dict& d) {
    Dict out;
    for (const auto& [key, value] : d)
      if (std::optional<PDFObject> v = read_plain(value)) out.insert_or_assign(key, std::move(*v));
    return out;
  };
  Dict out = read_entries(encrypt);
  // The crypt filters, and the entries of each.
  if (auto cf = out.find(std::string_view("CF")); cf != out.end()) {
    if (Dict* filters = std::get_if<Dict>(&cf->second.value())) {
      Dict read = read_entries(*filters);
      for (auto& [name, filter] : read)
        if (const Dict* f = filter.if_dict()) filter = PDFObject(read_entries(*f));
      *filters = std::move(read);
    }
  }
  return out;
}

std::optional<std::size_t> PDFDocument::find_startxref() const {
  const std::string_view d = data_.as_slice();
  if (d.size() < 9) return std::nullopt;
  const std::size_t window_at = d.size() > 1024 ? d.size() - 1024 : 0;
  const std::size_t at = d.substr(window_at).rfind("startxref");
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t pos = detail::skip_white(d, window_at + at + 9);
  if (pos >= d.size()) return std::nullopt;
  std::size_t value = 0;
  const std::size_t digits_at = pos;
  for (; pos < d.size() && d[pos] >= '0' && d[pos] <= '9'; ++pos) {
    const auto digit = static_cast<std::size_t>(d[pos] - '0');
    if (value > (std::numeric_limits<std::size_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (pos == digits_at) return std::nullopt;
  return value;
}

namespace {

// A trailer value usable as an offset: an integer as stored, its bits taken
// as an unsigned size (a negative one lies beyond any file).
std::optional<std::size_t> offset_entry(const Dict& trailer, std::string_view key) {
  auto it = trailer.find(key);
  if (it == trailer.end() || !it->second.is_int()) return std::nullopt;
  return static_cast<std::size_t>(static_cast<std::uint64_t>(it->second.as_int()));
}

}  // namespace

std::size_t PDFDocument::header_offset() const {
  const std::string_view d = data_.as_slice();
  const std::size_t at = detail::find_bytes(d.substr(0, limits::kMaxHeaderSearch), "%PDF-");
  return at == std::string_view::npos ? 0 : at;
}

void PDFDocument::load_xrefs(std::size_t start) {
  // Bytes before "%PDF-" (a banner, a mail header) move the whole file
  // while every offset in it still counts from the header. A link that
  // finds no section where it points is read again that far on, and the
  // entries of a section found so move with it.
  const std::size_t shift = header_offset();
  std::unordered_set<std::size_t, model::SeededIntHash> visited;
  // Newest first, the sections hold what they add to the newer ones, within
  // one budget for the whole chain.
  XRefChain chain(limits::kMaxXRefChainEntries);
  auto load = [&](std::size_t offset, auto&& loader) -> std::optional<XRef> {
    try {
      chain.move_offsets(0, data_.len());
      return loader(detail::skip_white_and_comments(data_.as_slice(), offset));
    } catch (const PdfError&) {
      if (shift == 0 || offset > data_.len() - shift) throw;
    }
    const std::size_t moved = detail::skip_white_and_comments(data_.as_slice(), offset + shift);
    if (visited.contains(moved)) return std::nullopt;
    chain.move_offsets(shift, data_.len());
    XRef section = loader(moved);
    visited.insert(moved);
    return section;
  };
  // A section placed last in the chain, its numbers made known to the older
  // sections when `older` ones follow; false when it spent the budget, which
  // ends the chain as a broken /Prev would: the older sections add nothing.
  auto keep = [&](XRef section, bool older) {
    xrefs_.push_back(std::move(section));
    if (older) chain.accept(xrefs_.back());
    if (!chain.spent()) return true;
    state_->tables_incomplete = true;
    return false;
  };
  std::size_t offset = start;
  for (;;) {
    // A /Prev naming a section already read ends the chain; the sections
    // before it are then unknown, so objects no section lists are looked
    // for by the object scan.
    if (!visited.insert(offset).second) {
      state_->tables_incomplete = true;
      return;
    }
    // An offset into the blank space before a section reads the section
    // there; offsets landing on one section read it once.
    const std::size_t at = detail::skip_white_and_comments(data_.as_slice(), offset);
    if (at != offset && !visited.insert(at).second) {
      state_->tables_incomplete = true;
      return;
    }
    std::optional<XRef> section = load(offset, [&](std::size_t o) { return load_xref_at(o, chain); });
    if (!section) {
      state_->tables_incomplete = true;
      return;
    }
    const auto xrefstm = offset_entry(section->trailer, "XRefStm");
    const auto prev = offset_entry(section->trailer, "Prev");
    if (!keep(std::move(*section), xrefstm || prev)) return;
    if (xrefstm && !visited.contains(*xrefstm)) {
      std::optional<XRef> stm;
      try {
        stm = load(*xrefstm, [&](std::size_t o) { return load_recorded_xref_stream(o, &chain); });
      } catch (const PdfError&) {
        // An unreadable /XRefStm stream leaves its table on its own.
      }
      if (stm) {
        visited.insert(*xrefstm);
        if (!keep(std::move(*stm), prev.has_value())) return;
      }
    }
    if (!prev) return;
    offset = *prev;
  }
}

XRef PDFDocument::load_xref_at(std::size_t offset, XRefChain& chain) {
  if (detail::starts_with_at(data_.as_slice(), offset, "xref")) return load_traditional_xref(offset, chain);
  return load_recorded_xref_stream(offset, &chain);
}

XRef PDFDocument::load_recorded_xref_stream(std::size_t pos, XRefChain* chain) {
  std::uint32_t objid = 0;
  XRef x = load_xref_stream(pos, &objid, chain);
  // Stored unencrypted: a later fetch of this number must not decrypt it.
  state_->plain_objids.insert(objid);
  return x;
}

namespace {

std::size_t skip_line(std::string_view d, std::size_t pos) {
  while (pos < d.size() && d[pos] != '\r' && d[pos] != '\n') ++pos;
  while (pos < d.size() && (d[pos] == '\r' || d[pos] == '\n')) ++pos;
  return pos;
}

std::size_t skip_spaces(std::string_view d, std::size_t pos) {
  while (pos < d.size() && d[pos] == ' ') ++pos;
  return pos;
}

}  // namespace

XRef PDFDocument::load_traditional_xref(std::size_t offset, XRefChain& chain) const {
  const std::string_view d = data_.as_slice();
  XRef x;
  // The rows are text: reading them all costs the table's bytes, also
  // once the chain's budget is spent and they are no longer stored.
  chain.begin(x, 0);
  // Evidence that the table lost entries: the objects that it does not
  // list are then looked for by the object scan.
  bool damaged = false;
  std::vector<std::uint64_t> subsection_ends;
  std::size_t pos = detail::skip_white(d, offset + 4);
  while (pos < d.size()) {
    pos = detail::skip_white(d, pos);
    if (detail::starts_with_at(d, pos, "trailer")) {
      pos += 7;
      break;
    }
    auto [first, n1] = read_number(d.substr(pos));
    pos = detail::skip_white(d, pos + n1);
    auto [count, n2] = read_number(d.substr(pos));
    pos = skip_line(d, pos + n2);
    if (count <= 0) continue;
    // Object numbers have 31 bits; a start or count beyond them was cut or
    // mangled, and the numbers the entries get say nothing.
    constexpr std::uint64_t kObjectNumbers = std::uint64_t{1} << 31;
    const bool fits = first >= 0 && static_cast<std::uint64_t>(first) < kObjectNumbers &&
                      static_cast<std::uint64_t>(count) <= kObjectNumbers - static_cast<std::uint64_t>(first);
    damaged = damaged || !fits;
    // Object numbers wrap in 32 bits, as the table's numbers are cut to them.
    auto base = static_cast<std::uint64_t>(first);
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(count); ++i) {
      // A count running past the section's entries: the trailer keeps what
      // the entries before it say.
      if (detail::starts_with_at(d, detail::skip_white(d, pos), "trailer")) {
        damaged = true;
        break;
      }
      auto [off, k1] = read_number(d.substr(pos));
      pos = skip_spaces(d, pos + k1);
      auto [gen, k2] = read_number(d.substr(pos));
      pos = skip_spaces(d, pos + k2);
      char type = 'f';
      if (pos < d.size()) type = d[pos++];
      // A first subsection numbered from 1 whose first entry is the head of
      // the free list really starts at object 0.
      if (i == 0 && first >= 1 && type == 'f' && off == 0 && gen == 65535) base -= 1;
      const auto objid = static_cast<std::uint32_t>(base + i);
      pos = skip_line(d, pos);
      if (type == 'n') {
        chain.add(objid, XRefEntry{static_cast<std::size_t>(static_cast<std::uint64_t>(off)),
                                   static_cast<std::uint32_t>(static_cast<std::uint64_t>(gen)), false,
                                   std::nullopt});
      }
    }
    if (fits) subsection_ends.push_back(base + static_cast<std::uint64_t>(count));
  }
  x.trailer = detail::trailer_at(d, pos);
  // A subsection past the trailer's /Size does not fit either.
  const auto size = x.trailer.find(std::string_view("Size"));
  const std::uint64_t entries =
      size != x.trailer.end() && size->second.is_int() && size->second.as_int() > 0
          ? static_cast<std::uint64_t>(size->second.as_int())
          : std::numeric_limits<std::uint64_t>::max();
  for (std::uint64_t end : subsection_ends) {
    if (end > entries) damaged = true;
    x.listed_end = std::max(x.listed_end, end);
  }
  if (damaged) state_->tables_incomplete = true;
  x.offsets.seal();
  x.offsets.shrink();
  return x;
}

}  // namespace vantrel::document
