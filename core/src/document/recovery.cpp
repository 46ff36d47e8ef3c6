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
#include "document/object_header.h"
#include "document/object_stream.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "utils/char_class.h"

namespace vantrel::document {

using model::Dict;
using model::PDFObject;

namespace {

bool is_digit(char c) { return utils::chars::is(c, utils::chars::kDigit); }

// A byte that would continue "obj" into a longer word: ASCII letters,
// digits and the underscore.
bool is_word(char c) {
  return is_digit(c) || c == '_' || static_cast<unsigned>((c | 0x20) - 'a') < 26;
}

// Where a header ending just before `end` starts: a digit run, white space,
// a digit run and white space, each at least one byte and the first run
// taken whole. npos when the bytes before `end` are not that.
std::size_t header_start(std::string_view s, std::size_t end) {
  std::size_t i = end;
  for (int part = 0; part < 4; ++part) {
    const bool digits = part % 2 == 1;
    const std::size_t from = i;
    while (i > 0 && (digits ? is_digit(s[i - 1]) : detail::is_white(s[i - 1]))) --i;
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
  // byte in text) and finds backwards from there where the numbers start.
  // What it reads back is only digits and white space, which cannot hold
  // the "j" of an earlier "obj": each byte is read back at most once, and
  // forwards once more by the header's reader, which a fetch reads it with.
  // Headers come in file order and never overlap.
  const char* const base = data.data();
  const std::size_t size = data.size();
  for (std::size_t j = next_obj(base, 2, size); j < size; j = next_obj(base, j + 1, size)) {
    if (j + 1 < size && is_word(base[j + 1])) continue;
    const std::size_t start = header_start(data, j - 2);
    if (start == std::string_view::npos) continue;
    const ObjectHeaderRead h = read_object_header(data, start);
    if (h.fault != HeaderFault::None || h.end != j + 1) continue;
    if (static_cast<std::uint64_t>(h.objid) > 0xFFFFFFFFu || static_cast<std::uint64_t>(h.genno) > max_genno)
      continue;
    fn(start, static_cast<std::uint32_t>(h.objid), static_cast<std::uint32_t>(h.genno));
  }
}

std::vector<ObjectHeader> scan_object_headers(std::string_view data, std::uint32_t max_genno) {
  std::vector<ObjectHeader> headers;
  for_each_object_header(data, max_genno, [&](std::size_t at, std::uint32_t objid, std::uint32_t genno) {
    headers.push_back(ObjectHeader{at, objid, genno, detail::begins_object(data, at)});
  });
  std::size_t next_any = data.size();
  std::size_t next_begins = data.size();
  for (auto h = headers.rbegin(); h != headers.rend(); ++h) {
    h->span_end = h->begins ? next_begins : next_any;
    next_any = h->at;
    if (h->begins) next_begins = h->at;
  }
  return headers;
}

std::size_t header_span_end(const std::vector<ObjectHeader>& headers, std::size_t at, std::size_t size) {
  const auto next = std::lower_bound(headers.begin(), headers.end(), at,
                                     [](const ObjectHeader& h, std::size_t pos) { return h.at < pos; });
  if (next != headers.end() && next->at == at) return next->span_end;
  return next == headers.end() ? size : next->at;
}

void for_each_scanned_entry(const std::vector<ObjectHeader>& headers,
                            const std::function<void(const ObjectHeader&)>& put) {
  for (const bool begins : {false, true})
    for (const ObjectHeader& h : headers)
      if (h.begins == begins) put(h);
}

namespace detail {

namespace {

// Where the blanks before `at` start, back to a line's start; a line start
// (or the data's) is reported in `line_start`. Each header and keyword
// looks back over its own blanks only, so all of them read each byte once.
std::size_t blanks_before(std::string_view d, std::size_t at, bool& line_start) {
  while (at > 0 && is_line_blank(d[at - 1])) --at;
  line_start = at == 0 || d[at - 1] == '\r' || d[at - 1] == '\n';
  return at;
}

// Whether "endstream" ends right before `lands`, past blanks and line ends,
// inside the data from `start`: a length that took the keyword in. Looked
// for no further back than a length a little off reaches, as the end of
// the data is: many lengths landing in one long run of blanks must not each
// read it all. Blanks all the way back count as the keyword, which the
// length then is not trusted over.
bool keyword_counted(std::string_view d, std::size_t start, std::size_t lands) {
  const std::size_t from = lands - std::min(lands - start, limits::kStreamLengthSlack);
  std::size_t before = lands;
  while (before > from && is_blank_or_eol(d[before - 1])) --before;
  if (before == from && from > start && is_blank_or_eol(d[from - 1])) return true;
  return before - start >= 9 && d.substr(before - 9, 9) == "endstream";
}

// A line that stands where "endstream" should, written wrong (blanks after
// it aside): the keyword's length with at most two bytes other than the
// keyword's, or a word of about its length that begins like it.
bool misspelt_keyword(std::string_view line) {
  while (!line.empty() && is_line_blank(line.back())) line.remove_suffix(1);
  constexpr std::string_view kWord = "endstream";
  if (line.size() >= 7 && line.size() <= 11 && line.starts_with("endst")) return true;
  if (line.size() != kWord.size()) return false;
  int differ = 0;
  for (std::size_t i = 0; i < kWord.size(); ++i) differ += line[i] != kWord[i] ? 1 : 0;
  return differ <= 2;
}

}  // namespace

bool endobj_stands(std::string_view d, std::size_t at) {
  bool line_start = false;
  const std::size_t i = blanks_before(d, at, line_start);
  return line_start || (i >= 9 && d.substr(i - 9, 9) == "endstream") || (i >= 2 && d.substr(i - 2, 2) == ">>");
}

bool begins_object(std::string_view d, std::size_t at) {
  bool line_start = false;
  const std::size_t i = blanks_before(d, at, line_start);
  return line_start || (i >= 6 && d.substr(i - 6, 6) == "endobj" && endobj_stands(d, i - 6));
}

bool length_stands(std::string_view d, std::size_t start, std::size_t n) {
  const std::size_t lands = start + n;
  // No further than a length a little off is: a long run of blanks after
  // where it lands is not the data's end.
  const std::size_t word = skip_blanks_and_eols(d.substr(0, lands + limits::kStreamLengthSlack), lands);
  if (starts_with_at(d, word, "endstream")) return true;
  return starts_with_at(d, word, "endobj") && !keyword_counted(d, start, lands);
}

std::size_t data_end_before(std::string_view d, std::size_t start, std::size_t at) {
  // As many blanks as may stand on the line of "stream": a longer run is data.
  const std::size_t from = at - std::min(at - start, limits::kMaxStreamLineBlanks);
  std::size_t line = at;
  while (line > from && is_line_blank(d[line - 1])) --line;
  if (line > start && d[line - 1] == '\n') {
    --line;
    if (line > start && d[line - 1] == '\r') --line;
    return line;
  }
  if (line > start && d[line - 1] == '\r') return line - 1;
  return at;
}

std::size_t length_in_object(std::string_view d, std::size_t start, std::optional<std::size_t> n,
                             const StreamEnds& ends) {
  // The object's own bytes: up to the next object that begins, and there up
  // to its last "endobj" (a word "endobj" in the data comes before it).
  const auto next = std::upper_bound(ends.object_starts.begin(), ends.object_starts.end(), start);
  const std::size_t stop = next == ends.object_starts.end() ? d.size() : *next;
  const auto endobjs_to = std::lower_bound(ends.endobjs.begin(), ends.endobjs.end(), stop);
  const bool closed = endobjs_to != ends.endobjs.begin() && *std::prev(endobjs_to) >= start;
  const std::size_t closing = closed ? *std::prev(endobjs_to) : stop;
  const auto first = std::lower_bound(ends.endstreams.begin(), ends.endstreams.end(), start);
  const auto last = std::lower_bound(first, ends.endstreams.end(), closing);
  if (n) {
    const std::size_t lands = start + *n;
    const std::size_t slack = limits::kStreamLengthSlack;
    const auto after = std::lower_bound(first, last, lands);
    std::optional<std::size_t> end;
    if (after != first && lands - *std::prev(after) <= slack) end = *std::prev(after);
    if (after != last && *after - lands <= slack && (!end || *after - lands <= lands - *end)) end = *after;
    if (end) return data_end_before(d, start, *end) - start;
    // A length that lands at the end of a line, which one more line (a
    // keyword misspelt) and this object's "endobj" follow, stands. Blanks
    // are skipped no further than a length a little off reaches, as the
    // check that the length stands skips them. (closing is no blank: a
    // skip stops there at the latest.)
    const std::size_t near = std::min(closing, lands + slack);
    const std::size_t word = lands <= closing ? skip_blanks_and_eols(d.substr(0, near), lands) : closing;
    const bool at_line_end =
        word > lands && d.substr(lands, word - lands).find_first_of("\r\n") != std::string_view::npos;
    if (closed && at_line_end && word < near && !keyword_counted(d, start, lands)) {
      std::size_t line_end = word;
      while (line_end < closing && line_end - word <= slack && d[line_end] != '\r' && d[line_end] != '\n')
        ++line_end;
      if (skip_blanks_and_eols(d.substr(0, std::min(closing, line_end + slack)), line_end) == closing) return *n;
    }
  }
  if (first != last) return data_end_before(d, start, *first) - start;
  std::size_t end = data_end_before(d, start, closing);
  // The last line, looked for only as far back as a keyword's line reaches.
  const std::size_t from = end - std::min(end - start, 9 + limits::kMaxStreamLineBlanks);
  std::size_t line = end;
  while (line > from && d[line - 1] != '\r' && d[line - 1] != '\n') --line;
  if ((line == start || line > from) && misspelt_keyword(d.substr(line, end - line)))
    end = data_end_before(d, start, line);
  return end - start;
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
// comments, as a fetch reads it), when there is a header there; its long
// runs read once for all the entries that lead into them.
std::optional<std::uint32_t> header_number_at(std::string_view d, std::size_t offset, LookupMemo& memo) {
  if (offset >= d.size()) return std::nullopt;
  const ObjectHeaderRead h =
      memo.read_header(d, detail::skip_white_and_comments(d, offset, limits::kMaxObjectOffsetSkip));
  if (h.fault != HeaderFault::None) return std::nullopt;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(h.objid));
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
        const std::optional<std::uint32_t> there = header_number_at(d, e.offset, state_->lookups);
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
    state_->headers = scan_object_headers(data_.as_slice(), 0xFFFFFFFFu);
  });
  return state_->headers;
}

namespace {

XRef::Map scan_table(const std::vector<ObjectHeader>& headers) {
  XRef::Map offsets;
  for_each_scanned_entry(headers, [&](const ObjectHeader& h) {
    offsets[h.objid] = XRefEntry{h.at, h.genno, false, std::nullopt};
  });
  offsets.seal();
  return offsets;
}

}  // namespace

const XRef& PDFDocument::scanned_headers() const {
  // From the one scan of the file's headers; a number found twice is the
  // later object's, unless only the earlier begins an object.
  state_->scan_once.call([this] { state_->scan.offsets = scan_table(object_headers()); });
  return state_->scan;
}

XRef PDFDocument::load_xref_fallback() const {
  XRef x;
  x.is_fallback = true;
  x.offsets = scan_table(object_headers());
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
  // the whole search reads each object at most once. A hit is the nearest
  // header's; when that one begins no object (words "N G obj" within a line
  // of a string before the token), it is also the object's that holds
  // those words.
  std::vector<bool> tried(headers.size());
  auto attempt = [&](std::size_t index) {
    if (tried[index]) return false;
    tried[index] = true;
    const ObjectHeader& h = headers[index];
    return fn(h.at, h.objid, h.genno);
  };
  // For each header, the last header at or before it that begins an object.
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> enclosing(headers.size());
  for (std::size_t k = 0, last = kNone; k < headers.size(); ++k) enclosing[k] = last = headers[k].begins ? k : last;
  for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit) {
    auto after = std::upper_bound(headers.begin(), headers.end(), *hit,
                                  [](std::size_t pos, const ObjectHeader& h) { return pos < h.at; });
    if (after == headers.begin()) continue;
    const auto index = static_cast<std::size_t>(std::prev(after) - headers.begin());
    if (attempt(index)) return;
    if (enclosing[index] != kNone && enclosing[index] != index && attempt(enclosing[index])) return;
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

const std::vector<std::pair<ObjectHeader, model::PDFStream>>& PDFDocument::scanned_object_streams() const {
  state_->scanned_objstms_once.call([this] {
    // Each header read once, and only within its span: a value that never
    // closes (a string left open) would otherwise make every header's
    // reading run to the end of the file.
    const std::vector<ObjectHeader>& headers = object_headers();
    const std::string_view d = data_.as_slice();
    for (const ObjectHeader& h : headers) {
      // Only a span that holds the keyword "stream" can hold a stream.
      const std::size_t end = h.span_end;
      if (detail::find_bytes(d.substr(h.at, end - h.at), "stream") == std::string_view::npos) continue;
      // Read as stored: the stream's data are decrypted with its decoding.
      PDFObject obj;
      try {
        obj = parse_object_at_impl(h.at, true, nullptr, 0, end);
      } catch (const PdfError&) {
        continue;
      }
      const model::PDFStream* s = obj.if_stream();
      if (s && is_object_stream(*s)) state_->scanned_objstms.emplace_back(h, *s);
    }
  });
  return state_->scanned_objstms;
}

bool PDFDocument::find_catalog_in_object_streams() {
  // Compressed, the catalog's /Type is in no byte of the file: the object
  // streams, latest first, are read once each for it.
  const auto& streams = scanned_object_streams();
  for (auto it = streams.rbegin(); it != streams.rend(); ++it) {
    const auto& [h, s] = *it;
    std::optional<ObjStmContents> contents;
    try {
      contents.emplace(s, decode_stream_with_objid(s, h.objid, static_cast<std::uint16_t>(h.genno)));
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
  for (const auto& [h, s] : scanned_object_streams()) {
    // Generations past 16 bits name no object a fetch can ask for.
    if (h.genno > 0xFFFFu) continue;
    if (index.where.size() >= limits::kMaxXRefEntries) break;
    std::string decoded;
    try {
      decoded = decode_stream_with_objid(s, h.objid, static_cast<std::uint16_t>(h.genno));
    } catch (const PdfError&) {
      continue;
    }
    // The header read as a fetch reads it; the pairs before the first that
    // does not parse count.
    const ObjStmContents contents(s, std::move(decoded));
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
  const std::size_t at = detail::find_bytes(bytes, "endstream");
  if (at == std::string_view::npos) return std::nullopt;
  return detail::data_end_before(bytes, 0, at);
}

std::size_t PDFDocument::stream_data_length(std::size_t start, std::optional<std::size_t> n) const {
  const std::string_view d = data_.as_slice();
  if (n && detail::length_stands(d, start, *n)) return *n;
  if (!n) {
    // Nearby first: stream data are usually short, and an "endstream" with
    // no "obj" before it (of an "endobj" or of a header) is this object's
    // own, found without the tables of the whole file.
    const std::string_view window = d.substr(start, DocumentState::kEndstreamNearby);
    if (const std::optional<std::size_t> at = find_endstream(window))
      if (detail::find_bytes(window.substr(0, *at), "obj") == std::string_view::npos) return *at;
  }
  state_->stream_ends_once.call([this] { build_stream_ends(); });
  return detail::length_in_object(d, start, n, state_->stream_ends);
}

void PDFDocument::build_stream_ends() const {
  const std::string_view d = data_.as_slice();
  StreamEnds& ends = state_->stream_ends;
  auto all = [d](std::string_view word, std::vector<std::size_t>& out) {
    for (std::size_t pos = 0; pos < d.size();) {
      const std::size_t at = detail::find_bytes(d.substr(pos), word);
      if (at == std::string_view::npos) break;
      out.push_back(pos + at);
      pos += at + word.size();
    }
  };
  all("endstream", ends.endstreams);
  all("endobj", ends.endobjs);
  // An "endobj" that does not stand (within a line, not after ">>" or
  // "endstream": in a string or a comment, as a rule) ends nothing, nor
  // does a header after it begin an object.
  std::erase_if(ends.endobjs, [d](std::size_t at) { return !detail::endobj_stands(d, at); });
  for (const ObjectHeader& h : object_headers())
    if (h.begins) ends.object_starts.push_back(h.at);
}

}  // namespace vantrel::document
