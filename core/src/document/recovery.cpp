#include "document/recovery.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

#include "document/byte_scan.h"
#include "document/document.h"
#include "document/document_state.h"
#include "document/object_stream.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "utils/char_class.h"

namespace vantrel::document {

using model::Dict;
using model::PDFObject;

namespace {

// The white space between the numbers is the table's ASCII white space
// (tab, line feed, vertical tab, form feed, carriage return and space),
// not PDF's, which counts NUL and leaves out the vertical tab.
bool is_space(char c) { return utils::chars::is(c, utils::chars::kAsciiSpace); }

bool is_digit(char c) { return utils::chars::is(c, utils::chars::kDigit); }

// A byte that would continue "obj" into a longer word: ASCII letters,
// digits and the underscore.
bool is_word(char c) {
  return is_digit(c) || c == '_' || static_cast<unsigned>((c | 0x20) - 'a') < 26;
}

// The digit run at s[pos..] as a value no larger than `max`; pos moves past it.
std::optional<std::uint64_t> digits_value(std::string_view s, std::size_t& pos, std::uint64_t max) {
  std::uint64_t v = 0;
  bool fits = true;
  for (; pos < s.size() && is_digit(s[pos]); ++pos) {
    const auto d = static_cast<std::uint64_t>(s[pos] - '0');
    if (!fits || v > (max - d) / 10) {
      fits = false;
      continue;
    }
    v = v * 10 + d;
  }
  if (!fits) return std::nullopt;
  return v;
}

// Where a header ending just before `end` starts: a digit run, white space,
// a digit run and white space, each at least one byte and the first run
// taken whole. npos when the bytes before `end` are not that.
std::size_t header_start(std::string_view s, std::size_t end) {
  std::size_t i = end;
  for (int part = 0; part < 4; ++part) {
    const bool digits = part % 2 == 1;
    const std::size_t from = i;
    while (i > 0 && (digits ? is_digit(s[i - 1]) : is_space(s[i - 1]))) --i;
    if (i == from) return std::string_view::npos;
  }
  return i;
}

// Where the first "obj" at or after pos - 2 ends (its "j"), or `end`;
// pos is at least 2. The bytes are looked at in place a few at a time
// between searches for the next "j": where the byte is frequent, a call per
// find would cost more than the look.
std::size_t next_obj(const char* base, std::size_t pos, std::size_t end) {
  auto is_obj = [base](std::size_t j) { return base[j] == 'j' && base[j - 1] == 'b' && base[j - 2] == 'o'; };
  while (pos < end) {
    for (const std::size_t near = std::min(end, pos + 16); pos < near; ++pos)
      if (is_obj(pos)) return pos;
    if (pos >= end) break;
    const void* p = std::memchr(base + pos, 'j', end - pos);
    if (p == nullptr) break;
    pos = static_cast<std::size_t>(static_cast<const char*>(p) - base);
    if (is_obj(pos)) return pos;
    ++pos;
  }
  return end;
}

}  // namespace

void for_each_object_header(std::string_view data, std::uint32_t max_genno,
                            const std::function<void(std::size_t, std::uint32_t, std::uint32_t)>& fn) {
  // Every header ends in "obj", so the search looks for its "j" (a rare
  // byte in text) and reads the numbers backwards from there. What it reads
  // back is only digits and white space, which cannot hold the "j" of an
  // earlier "obj": each byte is read back at most once, and headers come in
  // file order and never overlap.
  const char* const base = data.data();
  const std::size_t size = data.size();
  for (std::size_t j = next_obj(base, 2, size); j < size; j = next_obj(base, j + 1, size)) {
    if (j + 1 < size && is_word(base[j + 1])) continue;
    const std::size_t start = header_start(data, j - 2);
    if (start == std::string_view::npos) continue;
    std::size_t i = start;
    const auto objid = digits_value(data, i, 0xFFFFFFFFu);
    while (is_space(data[i])) ++i;
    const auto gen = digits_value(data, i, max_genno);
    if (!objid || !gen) continue;
    fn(start, static_cast<std::uint32_t>(*objid), static_cast<std::uint32_t>(*gen));
  }
}

namespace detail {

std::optional<std::size_t> length_near(std::string_view d, std::size_t start, std::size_t n) {
  const std::size_t lands = start + n;
  const std::size_t word = detail::skip_blanks_and_eols(d, lands);
  if (detail::starts_with_at(d, word, "endstream")) return n;
  // "endobj" is this object's end only when no "endstream" ends just
  // before it, inside what the length counted.
  std::size_t before = lands;
  while (before > start && detail::is_blank_or_eol(d[before - 1])) --before;
  const bool keyword_counted = before - start >= 9 && d.substr(before - 9, 9) == "endstream";
  if (!keyword_counted && detail::starts_with_at(d, word, "endobj")) return n;
  const std::size_t slack = limits::kStreamLengthSlack;
  const std::string_view after = d.substr(lands, std::min(d.size() - lands, slack + 9));
  std::size_t line_end = word - lands;
  while (line_end < after.size() && after[line_end] != '\r' && after[line_end] != '\n') ++line_end;
  const std::size_t endobj = detail::find_bytes(after, "endobj");
  const std::size_t later = detail::find_bytes(after.substr(0, std::min(endobj, after.size())), "endstream");
  const std::size_t from = lands - std::min(n, slack);
  // Occurrences starting before where the length lands.
  const std::size_t earlier = d.substr(from, lands - from + 8).rfind("endstream");
  std::optional<std::size_t> end;
  if (earlier != std::string_view::npos) end = from + earlier;
  if (later != std::string_view::npos && (!end || later <= lands - *end)) end = lands + later;
  if (!end) {
    if (!keyword_counted && endobj != std::string_view::npos && endobj <= detail::skip_blanks_and_eols(after, line_end)) return n;
    return std::nullopt;
  }
  std::size_t at = *end;
  while (at > start && detail::is_header_space(d[at - 1])) --at;
  return at - start;
}

}  // namespace detail

namespace {

// An object stream by its /Type as stored: the scan reads streams before
// any table could resolve a reference.
bool is_object_stream(const model::PDFStream& s) {
  const PDFObject* type = model::entry_as_written(s.attrs, "Type");
  return type && type->if_name() && *type->if_name() == "ObjStm";
}

// The number in the object header at `offset` (after white space and
// comments, as a fetch reads it), when there is a header there.
std::optional<std::uint32_t> header_number_at(std::string_view d, std::size_t offset) {
  if (offset >= d.size()) return std::nullopt;
  std::size_t pos = detail::skip_white_and_comments(d, offset, limits::kMaxObjectOffsetSkip);
  // Most places that hold no header fail at their first byte: told so
  // without an exception, as a table may name millions of them.
  auto digit_at = [d](std::size_t at) { return at < d.size() && is_digit(d[at]); };
  if (!digit_at(pos)) return std::nullopt;
  try {
    auto [num, n1] = read_number(d.substr(pos, 24));
    pos = detail::skip_header_space(d, pos + n1);
    if (!digit_at(pos)) return std::nullopt;
    auto [gen, n2] = read_number(d.substr(pos, 24));
    (void)gen;
    pos = detail::skip_header_space(d, pos + n2);
    if (num < 0 || !detail::starts_with_at(d, pos, "obj")) return std::nullopt;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(num));
  } catch (const PdfError&) {
    return std::nullopt;
  }
}

}  // namespace

bool PDFDocument::sections_short_of_size() const {
  std::uint64_t size = 0;
  std::uint64_t listed = 0;
  for (const XRef& x : xrefs_) {
    auto it = x.trailer.find(std::string_view("Size"));
    if (it != x.trailer.end() && it->second.is_int() && it->second.as_int() > 0)
      size = std::max(size, static_cast<std::uint64_t>(it->second.as_int()));
    listed = std::max(listed, x.listed_end);
  }
  return listed < size;
}

bool PDFDocument::tables_damaged() const {
  if (state_->tables_incomplete) return true;
  state_->entries_checked_once.call([this] {
    const std::string_view d = data_.as_slice();
    // Each place without a header is read once, however many entries name
    // it; a place with one is read again only by an entry of another number,
    // which that finds misplaced.
    std::unordered_set<std::size_t, model::SeededIntHash> headerless;
    for (const XRef& x : xrefs_) {
      if (x.is_fallback) continue;
      for (const auto& [objid, e] : x.offsets) {
        if (e.in_stream || headerless.contains(e.offset)) continue;
        const std::optional<std::uint32_t> there = header_number_at(d, e.offset);
        if (!there) headerless.insert(e.offset);
        if (there && *there != objid) {
          state_->entries_misplaced = true;
          return;
        }
      }
    }
  });
  return state_->entries_misplaced;
}

const std::vector<ObjectHeader>& PDFDocument::object_headers() const {
  state_->headers_once.call([this] {
    state_->header_scans.fetch_add(1, std::memory_order_relaxed);
    for_each_object_header(data_.as_slice(), 0xFFFFFFFFu, [&](std::size_t at, std::uint32_t objid, std::uint32_t gen) {
      state_->headers.push_back(ObjectHeader{at, objid, gen});
    });
  });
  return state_->headers;
}

const XRef& PDFDocument::scanned_headers() const {
  // From the one scan of the file's headers; a number found twice is the
  // later object's.
  state_->scan_once.call([this] {
    for (const ObjectHeader& h : object_headers())
      state_->scan.offsets[h.objid] = XRefEntry{h.at, h.genno, false, std::nullopt};
    state_->scan.offsets.seal();
  });
  return state_->scan;
}

XRef PDFDocument::load_xref_fallback() const {
  XRef x;
  x.is_fallback = true;
  for (const ObjectHeader& h : object_headers())
    x.offsets[h.objid] = XRefEntry{h.at, h.genno, false, std::nullopt};
  x.offsets.seal();
  x.trailer = find_trailer();
  if (x.offsets.empty()) throw PdfError::no_valid_xref();
  return x;
}

Dict PDFDocument::find_trailer() const {
  const std::string_view d = data_.as_slice();
  if (d.size() < 8) return {};
  // The last occurrence that ends at least one byte before the end.
  const std::size_t at = d.substr(0, d.size() - 1).rfind("trailer");
  if (at == std::string_view::npos) return {};
  return detail::trailer_at(d, at + 7);
}

bool PDFDocument::find_catalog_by_scan() {
  // A document opened by the scan has read its trailer already.
  if (std::any_of(xrefs_.begin(), xrefs_.end(), [](const XRef& x) { return x.is_fallback; })) return false;
  // The tables do not lead to a catalog, so they cannot be trusted for the
  // rest either: the objects the scan finds serve after them, as in a file
  // opened by the scan, and every trailer's /Root is tried again.
  XRef scan;
  scan.is_fallback = true;
  scan.offsets = scanned_headers().offsets;
  if (scan.offsets.empty()) return false;
  scan.trailer = find_trailer();
  xrefs_.push_back(std::move(scan));
  for (const XRef& x : xrefs_) {
    auto root = x.trailer.find("Root");
    if (root != x.trailer.end() && read_catalog(root->second)) return true;
  }
  return false;
}

void PDFDocument::for_each_latest_object_with(std::string_view token,
                                              const std::function<bool(std::size_t, std::uint32_t, std::uint32_t)>& fn) {
  const std::string_view d = data_.as_slice();
  const std::vector<ObjectHeader>& headers = object_headers();
  std::vector<std::size_t> hits;
  for (std::size_t pos = 0; pos < d.size();) {
    const std::size_t at = detail::find_bytes(d.substr(pos), token);
    if (at == std::string_view::npos) break;
    hits.push_back(pos + at);
    pos += at + token.size();
  }
  // Latest first; an object holding the token many times is tried once, so
  // the whole search reads each object at most once.
  std::size_t tried = std::numeric_limits<std::size_t>::max();
  for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
    auto after = std::upper_bound(headers.begin(), headers.end(), *hit,
                                  [](std::size_t pos, const ObjectHeader& h) { return pos < h.at; });
    if (after == headers.begin()) continue;
    const ObjectHeader& h = *std::prev(after);
    const auto index = static_cast<std::size_t>(std::prev(after) - headers.begin());
    if (index == tried) continue;
    tried = index;
    if (fn(h.at, h.objid, h.genno)) return;
  }
}

std::optional<Dict> PDFDocument::latest_xref_stream_trailer() {
  std::optional<Dict> out;
  for_each_latest_object_with("/XRef", [&](std::size_t at, std::uint32_t, std::uint32_t) {
    try {
      out = load_recorded_xref_stream(at).trailer;
    } catch (const PdfError&) {
      return false;
    }
    return out->contains(std::string_view("Root"));
  });
  if (out && !out->contains(std::string_view("Root"))) return std::nullopt;
  return out;
}

bool PDFDocument::find_catalog_object() {
  bool found = false;
  for_each_latest_object_with("/Catalog", [&](std::size_t at, std::uint32_t objid, std::uint32_t genno) {
    SharedObject obj = fetch_at(objid, at, genno, true);
    const Dict* d = obj ? obj->if_dict() : nullptr;
    if (!d) return false;
    const model::ReadValue type = model::read_entry(*d, "Type", this);
    if (!type.name() || *type.name() != "Catalog") return false;
    catalog_ = *d;
    found = true;
    return true;
  });
  return found;
}

bool PDFDocument::find_catalog_in_object_streams() {
  // Compressed, the catalog's /Type is in no byte of the file: the object
  // streams, latest first, are read once each for it.
  const std::vector<ObjectHeader>& headers = object_headers();
  for (auto h = headers.rbegin(); h != headers.rend(); ++h) {
    // Read as stored: the stream's data are decrypted with its decoding.
    PDFObject obj;
    try {
      obj = parse_object_at(h->at, true);
    } catch (const PdfError&) {
      continue;
    }
    const model::PDFStream* s = obj.if_stream();
    if (!s || !is_object_stream(*s)) continue;
    std::optional<ObjStmContents> contents;
    try {
      contents.emplace(*s, decode_stream_with_objid(*s, h->objid, static_cast<std::uint16_t>(h->genno)));
    } catch (const PdfError&) {
      continue;
    }
    for (std::size_t k = contents->listed_objids().size(); k-- > 0;) {
      PDFObject member;
      try {
        member = contents->parse(k);
      } catch (const PdfError&) {
        continue;
      }
      const Dict* d = member.if_dict();
      if (!d) continue;
      const model::ReadValue t = model::read_entry(*d, "Type", this);
      if (!t.name() || *t.name() != "Catalog") continue;
      catalog_ = *d;
      return true;
    }
  }
  return false;
}

std::optional<PDFObject> PDFDocument::find_obj_in_objstms(std::uint32_t objid) const {
  std::optional<std::pair<std::uint32_t, std::size_t>> where;
  bool built = false;
  {
    std::shared_lock lock(state_->objstm_index_mutex);
    if (state_->objstm_index) {
      built = true;
      auto it = state_->objstm_index->where.find(objid);
      if (it != state_->objstm_index->where.end()) where = it->second;
    }
  }
  if (!built) {
    ObjStmIndex index = build_objstm_index();
    auto it = index.where.find(objid);
    if (it != index.where.end()) where = it->second;
    std::unique_lock lock(state_->objstm_index_mutex);
    state_->objstm_index = std::move(index);
  }
  if (!where) return std::nullopt;
  return parse_object_from_stream(where->first, where->second);
}

ObjStmIndex PDFDocument::build_objstm_index() const {
  ObjStmIndex index;
  for (const ObjectHeader& h : object_headers()) {
    // Generations past 16 bits name no object a fetch can ask for.
    if (h.genno > 0xFFFFu) continue;
    if (index.where.size() >= limits::kMaxXRefEntries) break;
    PDFObject obj;
    try {
      obj = parse_object_at(h.at, true);
    } catch (const PdfError&) {
      continue;
    }
    const model::PDFStream* s = obj.if_stream();
    if (!s || !is_object_stream(*s)) continue;
    std::string decoded;
    try {
      decoded = decode_stream_with_objid(*s, h.objid, static_cast<std::uint16_t>(h.genno));
    } catch (const PdfError&) {
      continue;
    }
    // The header read as a fetch reads it; the pairs before the first that
    // does not parse count.
    const ObjStmContents contents(*s, std::move(decoded));
    const std::vector<std::uint32_t>& listed = contents.listed_objids();
    for (std::size_t k = 0; k < listed.size(); ++k) {
      // As many entries as a cross-reference section may have.
      if (index.where.size() >= limits::kMaxXRefEntries) return index;
      index.where.try_emplace(listed[k], h.objid, k);
    }
  }
  return index;
}

std::optional<std::size_t> PDFDocument::find_endstream(std::string_view bytes) {
  if (bytes.size() < 9) return std::nullopt;
  std::size_t at = detail::find_bytes(bytes, "endstream");
  if (at == std::string_view::npos) return std::nullopt;
  while (at > 0 && detail::is_header_space(bytes[at - 1])) --at;
  return at;
}

std::optional<std::size_t> PDFDocument::find_endstream_from(std::size_t start) const {
  const std::string_view rest = data_.as_slice().substr(start);
  if (rest.size() < 9) return std::nullopt;
  // Nearby first: stream data are usually short. Beyond the window the
  // block table answers, so that many streams without "endstream" cannot
  // make every search run to the end of the file.
  const std::string_view window = rest.substr(0, DocumentState::kEndstreamBlock + 9);
  std::size_t at = detail::find_bytes(window, "endstream");
  if (at == std::string_view::npos) {
    if (window.size() == rest.size()) return std::nullopt;
    state_->endstream_once.call([this] { build_endstream_blocks(); });
    // The window covered every occurrence starting before the next block.
    const std::size_t block = start / DocumentState::kEndstreamBlock + 1;
    if (block >= state_->endstream_blocks.size()) return std::nullopt;
    const std::size_t found = state_->endstream_blocks[block];
    if (found == DocumentState::kNoEndstream) return std::nullopt;
    at = found - start;
  }
  while (at > 0 && detail::is_header_space(rest[at - 1])) --at;
  return at;
}

void PDFDocument::build_endstream_blocks() const {
  const std::string_view d = data_.as_slice();
  const std::size_t blocks = d.size() / DocumentState::kEndstreamBlock + 1;
  std::vector<std::size_t> first(blocks, DocumentState::kNoEndstream);
  // The first occurrence starting in each block, then each block's next
  // occurrence at or after its start, from the back.
  std::size_t pos = 0;
  while (pos < d.size()) {
    const std::size_t at = detail::find_bytes(d.substr(pos), "endstream");
    if (at == std::string_view::npos) break;
    const std::size_t abs = pos + at;
    std::size_t& slot = first[abs / DocumentState::kEndstreamBlock];
    if (slot == DocumentState::kNoEndstream) slot = abs;
    pos = abs + 9;
  }
  for (std::size_t b = blocks - 1; b-- > 0;)
    if (first[b] == DocumentState::kNoEndstream) first[b] = first[b + 1];
  state_->endstream_blocks = std::move(first);
}

}  // namespace vantrel::document
