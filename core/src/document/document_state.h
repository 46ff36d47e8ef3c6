// What an open document keeps besides its fixed members: the caches behind
// which many threads share it, each with its own lock, and what opening
// records for later fetches. Only the document's own sources and the tests'
// peer include this header; document.h holds the state behind a pointer, so
// the many files that use a document do not compile it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/font_cache.h"
#include "document/font_data_cache.h"
#include "document/handles.h"
#include "document/lookup_memo.h"
#include "document/object_cache.h"
#include "document/recovery.h"
#include "document/page_cache.h"
#include "document/xref.h"
#include "error/input_limits.h"
#include "model/hash.h"
#include "utils/bounded_cache.h"
#include "utils/once.h"

namespace vantrel::document {

class ObjStmContents;
class PageIndex;

// By object number: the object stream that lists it and its index there.
struct ObjStmIndex {
  std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::size_t>, model::SeededIntHash> where;
};

// What a decoded object stream is cached under: what it decodes (the raw
// bytes and the dictionary), so that many numbers naming one stream share
// one decoding.
struct ObjStmKey {
  std::uint64_t raw = 0;    // the raw bytes' address in the file, or a hash of decrypted ones
  std::uint64_t size = 0;   // their length; the top bit set for a hash
  std::uint64_t attrs = 0;  // a hash of the stream dictionary
  friend bool operator==(const ObjStmKey&, const ObjStmKey&) = default;
};
struct ObjStmKeyHash {
  std::size_t operator()(const ObjStmKey& k) const noexcept;
};

struct DocumentState {
  static constexpr std::size_t kObjStmCacheEntries = 64;

  explicit DocumentState(std::size_t cache_capacity)
      : cache(cache_capacity),
        objstm_cache(kObjStmCacheEntries, limits::kMaxObjStmCacheBytes, 2),
        objstm_by_objid(kObjStmCacheEntries * 64) {}

  std::mutex cache_mutex;
  ObjectCache cache;
  // Objects parsed at each file offset, while anyone holds them: several
  // cross-reference entries naming one offset share one parsed object (in a
  // caching document without decryption, where the value cannot depend on
  // the number). Under cache_mutex.
  // Each with the object number its header gave.
  std::unordered_map<std::uint64_t, std::pair<std::uint32_t, std::weak_ptr<const model::PDFObject>>,
                     model::SeededIntHash>
      by_offset;
  std::size_t by_offset_sweep_at = 1024;
  std::atomic<bool> any_by_offset{false};
  static constexpr std::size_t kShareFromBytes = std::size_t{4} << 10;

  // Whole fonts by font dictionary object; its own lock.
  BuiltFontCache built_font_cache;
  // What fonts read of shared font streams; its own lock.
  FontDataCache font_data_cache;
  // What fonts read of the parts of font dictionaries they share, kept
  // apart so that the many small readings of a document with many parts
  // never push its stream readings out; its own lock.
  FontDataCache font_part_cache;

  // Where chains of references end and which objects cannot be fetched;
  // its own lock.
  LookupMemo lookups;

  // Every object header in the file, the last of each number winning
  // (unless only an earlier one begins an object), for objects the
  // cross-reference sections list but do not lead to; built on the first
  // such object.
  utils::Once scan_once;
  XRef scan;
  // Every object header in the file, in file order; made once, for the
  // readings of a file whose tables are missing or lead nowhere.
  utils::Once headers_once;
  std::vector<ObjectHeader> headers;

  // Set while opening when the chain of sections broke off or looped, or a
  // section shows lost entries (a subsection that does not fit, sections
  // short of /Size): an object that no section lists may then be in the
  // sections never read, and the scan is asked before it counts as absent.
  bool tables_incomplete = false;
  // Whether an entry of the tables leads to another object's header;
  // checked once, on the first object that no section leads to.
  utils::Once entries_checked_once;
  bool entries_misplaced = false;
  // Object-header scans made (for tests: a sound file never makes one).
  std::atomic<std::size_t> header_scans{0};

  // The index of object-stream contents (documents rebuilt by the scan).
  std::shared_mutex objstm_index_mutex;
  std::optional<ObjStmIndex> objstm_index;

  // Decoded object streams with their parsed headers, so that fetching the
  // objects of one stream one after another inflates it once; bounded by
  // size with at least two kept. By number, the streams a fetch used last
  // (weak: the size-bounded cache owns them). Under objstm_mutex.
  using SharedObjStm = std::shared_ptr<const ObjStmContents>;
  std::mutex objstm_mutex;
  utils::BoundedCache<ObjStmKey, SharedObjStm, ObjStmKeyHash> objstm_cache;
  utils::BoundedCache<std::uint32_t, std::weak_ptr<const ObjStmContents>, model::SeededIntHash> objstm_by_objid;
  // Streams inflated once already, and the bytes that first inflations and
  // inflations again have decoded: inflating again (a stream dropped from the
  // cache) stops at limits::kMaxObjStmReinflateBytes plus four times the first
  // inflations, so that fetches alternating between large streams cannot
  // repeat the work without end.
  std::unordered_set<ObjStmKey, ObjStmKeyHash> objstm_inflated;
  std::uint64_t objstm_first_bytes = 0;
  std::uint64_t objstm_again_bytes = 0;

  // Stream data without a /Length that says where they end look for
  // "endstream" this far from their start before the tables below serve
  // (each search reads up to this: with 64 KiB, a file of many short streams
  // without "endstream" cost that much per stream).
  static constexpr std::size_t kEndstreamNearby = (std::size_t{4} << 10) + 9;
  // Built on the first stream whose end the nearby search cannot settle.
  utils::Once stream_ends_once;
  StreamEnds stream_ends;
  // The object streams that the object-header scan finds, each header's
  // reading parsed once, within its span (documents rebuilt by the scan).
  utils::Once scanned_objstms_once;
  std::vector<std::pair<ObjectHeader, model::PDFStream>> scanned_objstms;

  utils::Once page_index_once;
  std::shared_ptr<const PageIndex> page_index;
  std::mutex page_cache_mutex;
  PageCache page_cache{PageCache::kDocumentCapacity};

  // The /Encrypt dictionary and the cross-reference streams: stored
  // unencrypted, so never decrypted, however often they are fetched.
  // Written while opening only.
  std::unordered_set<std::uint32_t, model::SeededIntHash> plain_objids;
};

}  // namespace vantrel::document
