// Resolution of references, decryption of fetched objects and the listings
// of object numbers and trailers.
#include <algorithm>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "document/document.h"
#include "document/document_state.h"
#include "document/object_stream.h"
#include "document/security/security_handler.h"
#include "error/error.h"

namespace vantrel::document {

using model::Dict;
using model::PDFObject;

SharedObject PDFDocument::resolve_shared(const PDFObject& obj) const {
  std::uint32_t end = 0;
  return resolve_to_end(obj, end);
}

ResolvedView PDFDocument::resolve_view(const PDFObject& obj) const {
  if (!obj.is_ref()) return ResolvedView(obj);
  return ResolvedView(resolve_shared(obj));
}

SharedObject PDFDocument::resolve_to_end(const PDFObject& obj, std::uint32_t& end) const {
  end = 0;
  const model::PDFObjRef* ref = obj.if_ref();
  if (!ref) return std::make_shared<const PDFObject>(obj);
  SharedObject first = getobj_shared(ref->objid);
  if (!first->is_ref()) {
    end = ref->objid;
    return first;
  }
  // A chain of reference-only objects: where it led before, it leads again.
  if (const std::optional<LookupMemo::ChainEnd> known = state_->lookups.chain_end(ref->objid)) {
    if (known->cycle) throw PdfError::syntax(fmt::format("circular reference detected for obj {}", known->objid));
    SharedObject last = getobj_shared(known->objid);
    if (!last->is_ref()) {
      end = known->objid;
      return last;
    }
  }
  std::vector<std::uint32_t> visited;
  SharedObject out = resolve_chain(obj, &visited);
  end = visited.back();
  return out;
}

SharedObject PDFDocument::resolve_chain(const PDFObject& obj, std::vector<std::uint32_t>* visited) const {
  const model::PDFObjRef* ref = obj.if_ref();
  if (!ref) return std::make_shared<const PDFObject>(obj);
  // A chain of references is short, so the vector is searched directly; a
  // file can make one as long as it has objects, so a long one is looked up
  // through a set (searching the vector would make it quadratic).
  constexpr std::size_t kShortChain = 16;
  std::unordered_set<std::uint32_t, model::SeededIntHash> seen;
  const std::size_t from = visited->size();
  visited->push_back(ref->objid);
  SharedObject cur = getobj_shared(ref->objid);
  // Every link of a chain is remembered with where the chain ends, so that
  // the next reference to any of them costs one lookup.
  const auto links = [&] { return std::span<const std::uint32_t>(*visited).subspan(from); };
  while (const model::PDFObjRef* next = cur->if_ref()) {
    bool again;
    if (visited->size() - from < kShortChain) {
      again = std::find(visited->begin() + from, visited->end(), next->objid) != visited->end();
    } else {
      if (seen.empty()) seen.insert(visited->begin() + from, visited->end());
      again = !seen.insert(next->objid).second;
    }
    if (again) {
      const auto all = links();
      const std::size_t at = static_cast<std::size_t>(std::find(all.begin(), all.end(), next->objid) - all.begin());
      state_->lookups.remember_cycle(all.first(at), all.subspan(at));
      throw PdfError::syntax(fmt::format("circular reference detected for obj {}", next->objid));
    }
    visited->push_back(next->objid);
    try {
      cur = getobj_shared(next->objid);
    } catch (const PdfError&) {
      state_->lookups.remember_chain(links(), LookupMemo::ChainEnd{next->objid, false});
      throw;
    }
  }
  if (visited->size() - from > 1) state_->lookups.remember_chain(links(), LookupMemo::ChainEnd{visited->back(), false});
  return cur;
}

SharedObject PDFDocument::resolve_value(const model::PDFObjRef& ref) const {
  try {
    return resolve_shared(PDFObject(ref));
  } catch (const PdfError&) {
    return nullptr;
  }
}

PDFObject PDFDocument::resolve(const PDFObject& obj) const {
  if (!obj.is_ref()) return obj;
  return *resolve_shared(obj);
}

namespace {

// `resolver` reads the entries by which a stream names its own crypt filter.
void decrypt_in_place(const security::PDFSecurityHandler& h, PDFObject& obj, std::uint32_t objid,
                      std::uint16_t genno, const model::ValueResolver* resolver) {
  auto& v = obj.value();
  if (auto* s = std::get_if<model::StringT>(&v)) {
    s->bytes = h.decrypt_string(objid, genno, s->bytes);
  } else if (auto* a = std::get_if<model::Array>(&v)) {
    for (PDFObject& e : *a) decrypt_in_place(h, e, objid, genno, resolver);
  } else if (auto* d = std::get_if<Dict>(&v)) {
    for (auto& [k, e] : *d) decrypt_in_place(h, e, objid, genno, resolver);
  } else if (auto* box = std::get_if<model::StreamBox>(&v)) {
    model::PDFStream& st = box->get();
    for (auto& [k, e] : st.attrs) decrypt_in_place(h, e, objid, genno, resolver);
    st.set_objid(objid, genno);
    st.set_rawdata_decrypted(h.decrypt_stream(objid, genno, st.get_rawdata(), st.attrs, resolver));
  }
}

}  // namespace

PDFObject PDFDocument::decrypt_object(PDFObject obj, std::uint32_t objid, std::uint16_t genno) const {
  if (security_handler_) decrypt_in_place(*security_handler_, obj, objid, genno, this);
  return obj;
}

std::vector<std::uint32_t> PDFDocument::get_objids() const {
  std::vector<std::uint32_t> ids;
  for (const XRef& x : xrefs_)
    for (const auto& [id, e] : x.offsets) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::vector<std::uint32_t> PDFDocument::get_readable_objids() const {
  // Every object has a header in the file, its own or its object stream's,
  // and the object scan found the headers: an entry whose number the scan
  // did not find leads to no object of its own, and a fetch by that number
  // would fail for each. A table announcing millions of numbers at one
  // offset so costs a lookup per entry, never a failed fetch per entry.
  const XRef& scan = scanned_headers();
  // Object streams by number, each read once; null for one that does not read.
  std::unordered_map<std::uint32_t, std::shared_ptr<const ObjStmContents>, model::SeededIntHash> streams;
  auto lists = [&](std::uint32_t stream_objid, std::uint32_t objid) {
    if (!scan.get_pos(stream_objid)) return false;
    auto [at, fresh] = streams.try_emplace(stream_objid);
    if (fresh) {
      try {
        at->second = objstm_contents(stream_objid);
      } catch (const PdfError&) {
      }
    }
    return at->second && at->second->lists(objid);
  };
  std::vector<std::uint32_t> ids;
  for (const XRef& x : xrefs_) {
    for (const auto& [id, e] : x.offsets) {
      const bool readable = e.in_stream ? e.stream_objid && lists(*e.stream_objid, id) : scan.get_pos(id) != nullptr;
      if (readable) ids.push_back(id);
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

std::vector<std::vector<std::uint32_t>> PDFDocument::get_xref_objids() const {
  std::vector<std::vector<std::uint32_t>> out;
  out.reserve(xrefs_.size());
  for (const XRef& x : xrefs_) out.push_back(x.objids());
  return out;
}

std::vector<std::pair<bool, std::reference_wrapper<const Dict>>> PDFDocument::get_trailers() const {
  std::vector<std::pair<bool, std::reference_wrapper<const Dict>>> out;
  out.reserve(xrefs_.size());
  for (const XRef& x : xrefs_) out.emplace_back(x.is_fallback, std::cref(x.trailer));
  return out;
}

}  // namespace vantrel::document
