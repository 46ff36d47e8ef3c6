// An object stream decoded once: its bytes, /N, /First and the relative
// offsets of its header, or the error that reading them gave. Shared by
// every fetch of the objects inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "error/error.h"
#include "model/hash.h"
#include "model/objects.h"
#include "utils/once.h"

namespace vantrel::document {

class ObjStmContents {
 public:
  // Reads /N and /First of `stream` (as stored) and the header of `decoded`.
  // `undecoded_filter`, when not empty, names the filter that the data are
  // still under: a stream that then does not read fails for that reason
  // (ObjectNotFound naming it), not for the symptom.
  ObjStmContents(const model::PDFStream& stream, std::string decoded, std::string_view undecoded_filter = {});

  // Object `index`, parsed from its start in the decoded bytes up to the
  // next listed start (or the end). Throws the PdfError that the stream or
  // the index gives.
  model::PDFObject parse(std::size_t index) const;
  // The same, shared: indices listing one start share one parsed object
  // while anyone holds it, so that many numbers naming one place parse it once.
  // A start that did not parse fails again at once: the bytes never change,
  // and one member of megabytes that hold no object would otherwise cost
  // that parse for every reference to it.
  std::shared_ptr<const model::PDFObject> parse_shared(std::size_t index) const;

  // Object `objid` as the header lists it. `hint` is the index a
  // cross-reference entry gives: used when the header lists `objid` there,
  // else the first index listing it counts. A number the header does not
  // list is not in the stream (SyntaxError).
  std::shared_ptr<const model::PDFObject> parse_member_shared(std::uint32_t objid, std::size_t hint) const;

  // The object numbers the header lists, by index: every pair read before
  // the first that fails (a fetch refuses the whole header then, while the
  // scan of a damaged file takes what it can).
  const std::vector<std::uint32_t>& listed_objids() const noexcept { return objids_; }

  // Whether the header read and lists `objid`: a member that then does not
  // parse is there, unreadable, rather than absent.
  bool lists(std::uint32_t objid) const;

  // Whether /N, /First and the header read, so that a member's failure is
  // the member's own.
  bool header_read() const noexcept { return !stream_error_ && !header_error_; }

  // Bytes this entry holds, for the cache's budget.
  std::size_t footprint() const noexcept {
    return data_.size() + offsets_.size() * 2 * sizeof(std::uint64_t) + objids_.size() * sizeof(std::uint32_t);
  }

 private:
  void construct(const model::PDFStream& stream);
  // The first index whose pair lists `objid`.
  std::optional<std::size_t> index_of(std::uint32_t objid) const;

  std::string data_;
  std::size_t n_ = 0;
  std::size_t first_ = 0;
  // Errors of /N, /First and their bounds (raised before the index check).
  std::optional<PdfError> stream_error_;
  // Errors of the header pairs (raised after it).
  std::optional<PdfError> header_error_;
  std::vector<std::uint64_t> offsets_;
  std::vector<std::uint32_t> objids_;
  // Per index, where its object's bytes end: the next larger listed start.
  // Without it, one start followed by megabytes of white space cost that
  // scan on every parse of every object listed before it.
  std::vector<std::uint64_t> ends_;
  // Per index, its start's place among the distinct starts, and per distinct
  // start the object parsed there while anyone holds it.
  std::vector<std::uint32_t> slot_;
  // By object number, its first index; built on the first lookup whose
  // hint is wrong, so that a table of wrong hints costs one pass.
  mutable utils::Once by_objid_once_;
  mutable std::unordered_map<std::uint32_t, std::size_t, model::SeededIntHash> by_objid_;
  mutable std::mutex memo_mutex_;
  mutable std::vector<std::weak_ptr<const model::PDFObject>> memo_;
  // By distinct start, whether its parse failed (a bit each, so that a
  // header of millions of starts costs no more for failing).
  mutable std::vector<bool> failed_;
};

}  // namespace vantrel::document
