// Fetching indirect objects: from their offset in the file or from inside an
// object stream, newest cross-reference section first.
#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "codec/filter_chain.h"
#include "document/byte_scan.h"
#include "document/document.h"
#include "document/document_state.h"
#include "document/fetch_guard.h"
#include "document/object_header.h"
#include "document/recovery.h"
#include "document/object_stream.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "parser/pdf_parser.h"

namespace vantrel::document {

using model::Dict;
using model::PDFObject;

namespace {

// The /Type of a dictionary as stored, when it is a name.
std::string_view type_of(const Dict& d) {
  auto it = d.find("Type");
  if (it == d.end()) return {};
  const std::string* n = it->second.if_name();
  return n ? std::string_view(*n) : std::string_view();
}

// What a decoded object stream is cached under. Undecrypted raw data slice
// the file: one place, one stream; decrypted ones count by their bytes.
ObjStmKey objstm_key(const model::PDFStream& stream) {
  ObjStmKey key;
  const std::string_view raw = stream.get_rawdata();
  if (stream.rawdata_decrypted()) {
    key.raw = model::seeded_hash(raw.data(), raw.size());
    key.size = raw.size() | (std::uint64_t{1} << 63);
  } else {
    key.raw = reinterpret_cast<std::uintptr_t>(raw.data());
    key.size = raw.size();
  }
  key.attrs = model::fingerprint(stream.attrs);
  return key;
}

// The filter an object stream's data stay under when decoded (the
// recovering reading inflates FlateDecode alone), as written; empty when
// they are decoded.
std::string undecoded_filter(const model::PDFStream& stream, const model::ValueResolver* resolver) {
  const codec::RecoveringEntries entries = codec::recovering_entries(stream, resolver);
  if (!entries.filter || !entries.filter->is_null()) return {};
  const PDFObject* f = stream.get("Filter");
  if (const std::string* n = f ? f->if_name() : nullptr) return "/" + n->substr(0, limits::kMaxFilterNameBytes);
  return "a filter chain";
}

// Where a stream's data begin, `pos` being right after the keyword: past
// the end of the keyword's line (CR LF, LF or a lone CR). Blanks before that
// end belong to the line ("stream \r\n" is common); without a line end after
// them the data begin right after the keyword.
std::size_t data_start_after_keyword(std::string_view d, std::size_t pos) {
  std::size_t at = pos;
  const std::size_t stop = std::min(d.size(), pos + limits::kMaxStreamLineBlanks);
  while (at < stop && detail::is_line_blank(d[at])) ++at;
  if (at == d.size() || (d[at] != '\r' && d[at] != '\n')) at = pos;
  if (at < d.size() && d[at] == '\r') ++at;
  if (at < d.size() && d[at] == '\n') ++at;
  return at;
}

}  // namespace

SharedObject PDFDocument::getobj_shared(std::uint32_t objid) const {
  if (objid == 0) throw PdfError::object_not_found(0);
  ThreadLocalGuard guard(this, objid);
  // The capacity never changes, so a cache that stores nothing is not locked.
  const bool caching = state_->cache.capacity() != 0;
  if (caching) {
    std::lock_guard lock(state_->cache_mutex);
    if (SharedObject hit = state_->cache.get(objid)) return hit;
  }
  SharedObject obj = fetch_uncached(objid);
  if (caching) {
    const std::size_t bytes = estimated_size(*obj);  // a walk over the object: not under the lock
    std::vector<SharedObject> dropped;  // released after unlocking
    std::lock_guard lock(state_->cache_mutex);
    dropped = state_->cache.insert(objid, obj, bytes);
  }
  return obj;
}

PDFObject PDFDocument::getobj(std::uint32_t objid) const { return *getobj_shared(objid); }

std::size_t PDFDocument::cache_size() const {
  std::lock_guard lock(state_->cache_mutex);
  return state_->cache.size();
}

std::uint64_t PDFDocument::objstm_inflated_bytes() const {
  std::lock_guard lock(state_->objstm_mutex);
  return state_->objstm_first_bytes + state_->objstm_again_bytes;
}

SharedObject PDFDocument::fetch_uncached(std::uint32_t objid) const {
  // Failed before: failed again at once, for the first fetch's reason.
  if (auto failed = state_->lookups.fetch_failed(objid)) {
    if (failed->failure == LookupMemo::FetchFailure::Unparsed)
      throw PdfError::object_unparsed(objid, std::move(failed->why));
    if (!failed->why.empty()) throw PdfError::object_not_found(objid, std::move(failed->why));
    throw PdfError::object_not_found(objid);
  }
  std::string why;  // the reason an object stream gave for not reading it
  // Why the object, found where an entry or the scan led, did not parse:
  // present but unreadable is said so, not "not found".
  std::string unparsed;
  // Whether the failure is the file's alone: an object stream can fail for
  // what this thread is fetching already, or for the inflate budget.
  bool settled = true;
  bool listed = false;
  bool scanned = false;  // whether a section is the object-header scan's
  for (const XRef& x : xrefs_) {
    scanned = scanned || x.is_fallback;
    const XRefEntry* e = x.get_pos(objid);
    if (!e) continue;
    listed = true;
    if (e->in_stream) {
      if (!e->stream_objid) continue;
      std::shared_ptr<const ObjStmContents> contents;
      try {
        // Objects in object streams were decrypted with their stream.
        contents = objstm_contents(*e->stream_objid);
        return contents->parse_member_shared(objid, e->offset);
      } catch (const PdfError& err) {
        if (err.kind() == ErrorKind::ObjectNotFound && !err.text().empty()) why = err.text();
        if (unparsed.empty() && contents && contents->lists(objid)) unparsed = err.what();
        // A stream that decoded and whose header read fails a member for
        // the member's bytes alone, which never change; anything else (the
        // stream refused while this thread fetches it, or for the inflate
        // budget) may read another time.
        if (!contents || !contents->header_read()) settled = false;
        continue;
      }
    }
    if (SharedObject obj = fetch_at(objid, e->offset, e->genno, x.is_fallback, &unparsed)) return obj;
  }
  // Listed, but no entry led to the object: the tables are off (an offset a
  // byte early, a number another object's), so its header in the file
  // serves; so it does for an object of sections the chain never reached.
  if ((listed || tables_damaged()) && !scanned) {
    if (const XRefEntry* e = scanned_headers().get_pos(objid))
      if (SharedObject obj = fetch_at(objid, e->offset, e->genno, true, &unparsed)) return obj;
  }
  const bool all_fallback =
      std::all_of(xrefs_.begin(), xrefs_.end(), [](const XRef& x) { return x.is_fallback; });
  if (all_fallback) {
    try {
      if (auto found = find_obj_in_objstms(objid)) return std::make_shared<const PDFObject>(std::move(*found));
    } catch (const PdfError&) {
      settled = false;
    }
  }
  // Not found anywhere: every later reference fails at once.
  if (settled) {
    if (!unparsed.empty())
      state_->lookups.remember_failed_fetch(objid, LookupMemo::FetchFailure::Unparsed, unparsed);
    else
      state_->lookups.remember_failed_fetch(objid, LookupMemo::FetchFailure::Absent, why);
  }
  if (!unparsed.empty()) throw PdfError::object_unparsed(objid, unparsed);
  if (!why.empty()) throw PdfError::object_not_found(objid, why);
  throw PdfError::object_not_found(objid);
}

SharedObject PDFDocument::fetch_at(std::uint32_t objid, std::size_t offset, std::uint32_t genno, bool fallback,
                                   std::string* unparsed) const {
  // Without decryption the object at an offset is the same however often it
  // is fetched: in a caching document a large one stays shared while anyone
  // holds it, also after the cache dropped it (without a cache every fetch
  // parses anew). Only the number its header gives finds it.
  const std::uint64_t place = (static_cast<std::uint64_t>(offset) << 1) | (fallback ? 1 : 0);
  const bool share = !security_handler_ && state_->cache.capacity() != 0;
  if (share && state_->any_by_offset.load(std::memory_order_acquire)) {
    std::lock_guard lock(state_->cache_mutex);
    if (auto it = state_->by_offset.find(place); it != state_->by_offset.end() && it->second.first == objid)
      if (SharedObject same = it->second.second.lock()) return same;
  }
  PDFObject obj;
  std::uint32_t header = 0;  // set once the header named the object
  try {
    // An object the scan found is read within its span: one that never
    // closes (a string left open) must not cost the rest of the file.
    const std::size_t span_end =
        fallback ? header_span_end(object_headers(), offset, data_.as_slice().size()) : SIZE_MAX;
    obj = parse_object_at_impl(offset, fallback, &header, objid, span_end);
  } catch (const PdfError& e) {
    if (header != 0 && unparsed && unparsed->empty()) *unparsed = e.what();
    return nullptr;
  }
  if (security_handler_ && !exempt_from_decryption(objid, obj))
    obj = decrypt_object(std::move(obj), objid, static_cast<std::uint16_t>(genno));
  if (!share) return std::make_shared<const PDFObject>(std::move(obj));
  auto shared = std::make_shared<const PDFObject>(std::move(obj));
  // Only objects whose copies would cost are registered: a small one
  // parsed again costs what its cross-reference entry does.
  if (estimated_size(*shared) < DocumentState::kShareFromBytes) return shared;
  std::lock_guard lock(state_->cache_mutex);
  state_->any_by_offset.store(true, std::memory_order_release);
  // Expired entries go when the map has doubled since the last sweep.
  if (state_->by_offset.size() >= state_->by_offset_sweep_at) {
    std::erase_if(state_->by_offset, [](const auto& kv) { return kv.second.second.expired(); });
    state_->by_offset_sweep_at = std::max<std::size_t>(2 * state_->by_offset.size(), 1024);
  }
  auto [it, added] = state_->by_offset.try_emplace(place, objid, shared);
  if (!added) {
    if (it->second.first == objid)
      if (SharedObject same = it->second.second.lock()) return same;  // another thread parsed it meanwhile
    it->second = {objid, shared};
  }
  return shared;
}

bool PDFDocument::exempt_from_decryption(std::uint32_t objid, const PDFObject& obj) const {
  if (state_->plain_objids.contains(objid)) return true;
  // Cross-reference streams are never encrypted, whichever chain they are in.
  const model::PDFStream* s = obj.if_stream();
  return s && type_of(s->attrs) == "XRef";
}

PDFObject PDFDocument::parse_object_at(std::size_t offset, bool fallback) const {
  return parse_object_at_impl(offset, fallback, nullptr, 0);
}

PDFObject PDFDocument::parse_object_at_impl(std::size_t offset, bool fallback, std::uint32_t* header_objid,
                                            std::uint32_t expected_objid, std::size_t span_end) const {
  const std::string_view d = data_.as_slice();
  if (offset >= d.size())
    throw PdfError::syntax(fmt::format("object offset {} exceeds file size {}", offset, d.size()));
  // An offset that lands on the line break or the comment before the header
  // still names the object there.
  const ObjectHeaderRead header =
      state_->lookups.read_header(d, detail::skip_white_and_comments(d, offset, limits::kMaxObjectOffsetSkip));
  switch (header.fault) {
    case HeaderFault::None: break;
    case HeaderFault::NoNumber: throw PdfError::syntax("expected number");
    case HeaderFault::NumberTooLarge: throw PdfError::syntax("invalid number");
    case HeaderFault::NoObj:
      throw PdfError::syntax(fmt::format("expected 'obj' at offset {}, got {}", offset,
                                         detail::quoted_lossy(d.substr(header.end, 10))));
  }
  const std::int64_t num = header.objid;
  const auto found = static_cast<std::uint32_t>(static_cast<std::uint64_t>(num));
  // Checked before the body is parsed: an entry naming another object's
  // place costs only its header.
  if (expected_objid != 0 && num != static_cast<std::int64_t>(expected_objid))
    throw PdfError::syntax(fmt::format("object {} at offset {} is not object {}", num, offset, expected_objid));
  if (header_objid) *header_objid = found;
  std::size_t pos = detail::skip_white(d, header.end);
  std::size_t consumed = 0;
  PDFObject obj = detail::parse_one(d.substr(pos, span_end - std::min(span_end, pos)), &consumed);
  Dict* dict = std::get_if<Dict>(&obj.value());
  if (!dict) return obj;
  pos = detail::skip_white(d, pos + consumed);
  if (!detail::starts_with_at(d, pos, "stream")) return obj;
  const std::size_t start = data_start_after_keyword(d, pos + 6);
  const std::size_t rest = d.size() - start;

  // A /Length counts as written only when "endstream" (or, the keyword
  // missing, "endobj") follows it: a length that is short would otherwise
  // cut the data with no sign of it, and one that is long take "endstream"
  // into them, or another object's. Otherwise the data end inside their
  // own object (stream_data_length).
  std::optional<std::int64_t> n;
  if (auto it = dict->find("Length"); it != dict->end()) {
    if (it->second.is_int()) {
      n = it->second.as_int();
    } else if (it->second.is_ref() && !fallback && type_of(*dict) != "XRef" && type_of(*dict) != "ObjStm") {
      // Cross-reference and object streams (read while the tables are
      // built, or while their members are fetched) and the streams the
      // object scan reads take a direct length only.
      // An unresolvable length counts as none.
      n = model::read_value(it->second, this).integer();
    }
  }
  std::optional<std::size_t> usable;
  if (n && *n >= 1 && static_cast<std::uint64_t>(*n) <= rest) usable = static_cast<std::size_t>(*n);
  model::PDFStream s(std::move(*dict), data_.as_bytes(start, stream_data_length(start, usable)));
  return PDFObject(std::move(s));
}

PDFObject PDFDocument::parse_object_from_stream(std::uint32_t stream_objid, std::size_t index) const {
  // Shared, so that a member that did not parse fails again at once.
  return *objstm_contents(stream_objid)->parse_shared(index);
}

std::size_t ObjStmKeyHash::operator()(const ObjStmKey& k) const noexcept {
  const std::uint64_t v[3] = {k.raw, k.size, k.attrs};
  return static_cast<std::size_t>(model::seeded_hash(v, sizeof v));
}

std::shared_ptr<const ObjStmContents> PDFDocument::objstm_contents(std::uint32_t stream_objid) const {
  // A stream decoded before is neither fetched nor inflated again; the
  // document never changes, so its contents are what a fetch would give.
  // Fetching it would be refused while this thread is fetching it already.
  DocumentState::SharedObjStm contents;
  {
    std::lock_guard lock(state_->objstm_mutex);
    contents = state_->objstm_by_objid.get(stream_objid).lock();
  }
  if (contents) {
    if (ThreadLocalGuard::resolving(this, stream_objid))
      throw PdfError::syntax(fmt::format("circular reference detected for obj {}", stream_objid));
    return contents;
  }
  SharedObject holder = getobj_shared(stream_objid);
  const model::PDFStream& stream = holder->as_stream();
  const ObjStmKey key = objstm_key(stream);
  bool again = false;
  {
    std::lock_guard lock(state_->objstm_mutex);
    contents = state_->objstm_cache.get(key);
    if (!contents) {
      again = state_->objstm_inflated.contains(key);
      if (again && state_->objstm_again_bytes > limits::kMaxObjStmReinflateBytes + 4 * state_->objstm_first_bytes)
        throw PdfError::object_not_found(
            stream_objid, "object stream not inflated again: the document's inflate budget is spent");
    }
  }
  std::vector<DocumentState::SharedObjStm> dropped;  // released after unlocking
  if (!contents) {
    contents = std::make_shared<const ObjStmContents>(stream, decode_stream(stream), undecoded_filter(stream, this));
    const std::size_t size = contents->footprint();
    std::lock_guard lock(state_->objstm_mutex);
    if (again) {
      state_->objstm_again_bytes += size;
    } else if (state_->objstm_inflated.insert(key).second) {
      state_->objstm_first_bytes += size;
    }
    dropped = state_->objstm_cache.insert(key, contents, size);
  }
  std::lock_guard lock(state_->objstm_mutex);
  state_->objstm_by_objid.insert(stream_objid, contents);
  return contents;
}

}  // namespace vantrel::document
