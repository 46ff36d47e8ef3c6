// The tests' way into the document's internals: the parser steps,
// decryption and the counters of its caches, which nothing outside the
// document calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "document/document.h"
#include "document/document_state.h"

namespace vantrel::document {

class PDFDocumentTestPeer {
 public:
  static model::PDFObject parse_object_at(const PDFDocument& d, std::size_t offset, bool fallback) {
    return d.parse_object_at(offset, fallback);
  }
  static std::optional<std::size_t> find_endstream(std::string_view bytes) { return PDFDocument::find_endstream(bytes); }
  static model::PDFObject parse_object_from_stream(const PDFDocument& d, std::uint32_t stream_objid,
                                                   std::size_t index) {
    return d.parse_object_from_stream(stream_objid, index);
  }
  static std::optional<model::PDFObject> find_obj_in_objstms(const PDFDocument& d, std::uint32_t objid) {
    return d.find_obj_in_objstms(objid);
  }
  static model::PDFObject decrypt_object(const PDFDocument& d, model::PDFObject obj, std::uint32_t objid,
                                         std::uint16_t genno) {
    return d.decrypt_object(std::move(obj), objid, genno);
  }
  static model::Bytes apply_filters(const PDFDocument& d, model::Bytes data, const model::PDFStream& stream) {
    return d.apply_filters(std::move(data), stream);
  }
  static XRef load_xref_stream(const PDFDocument& d, std::size_t pos) { return d.load_xref_stream(pos); }
  static std::size_t cache_size(const PDFDocument& d) { return d.cache_size(); }
  static std::uint64_t objstm_inflated_bytes(const PDFDocument& d) { return d.objstm_inflated_bytes(); }
  static std::vector<std::size_t> page_cache_order(const PDFDocument& d) { return d.page_cache_order(); }
  // What the document remembers of chains of references and failed fetches.
  static std::size_t chain_links(const PDFDocument& d) { return d.state_->lookups.chain_links(); }
  static std::size_t failed_fetches(const PDFDocument& d) { return d.state_->lookups.failed_fetches(); }
  // Bytes of long runs in object headers stepped over so far.
  static std::uint64_t header_run_bytes(const PDFDocument& d) {
    return d.state_->lookups.header_runs().long_run_bytes();
  }
  // Object-header scans of the whole file made so far.
  static std::size_t header_scans(const PDFDocument& d) { return d.state_->header_scans.load(); }
};

}  // namespace vantrel::document
