// The open document: its bytes, cross-reference sections, catalog and
// information dictionaries, security handler and the caches behind which many
// threads share it. Opening builds it on one thread; afterwards only the
// caches change, each behind its own lock. The caches and their locks are the
// document's private state (document_state.h), held behind a pointer.
//
// The member functions are spread over several sources by concern:
// document.cpp (opening and cross-reference tables), xref_stream.cpp,
// object_lookup.cpp (fetching objects from the file), object_stream.cpp,
// recovery.cpp (reading a damaged file: the object scan, damaged tables, a
// catalog without a trailer, stream ends that /Length misses),
// resolve.cpp (resolution, decryption, listings), stream_decode.cpp, and for
// the pages page_index.cpp, page_cache.cpp and page_labels.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "document/handles.h"
#include "document/recovery.h"
#include "document/pdf_bytes.h"
#include "document/xref.h"
#include "model/objects.h"
#include "model/resolver.h"
#include "model/shared_bytes.h"

namespace vantrel::document::security {
class PDFSecurityHandler;
}

namespace vantrel::document {

class BuiltFontCache;
class FontDataCache;
struct FontDataStream;
class ObjStmContents;
class PageIndex;
class PageLabels;
struct DocumentState;
struct ObjStmIndex;
class XRefChain;

// A resolved object that the caller only reads: either the direct object it
// was given (borrowed) or a shared cached object (kept alive by the view).
class ResolvedView {
 public:
  ResolvedView(const model::PDFObject& direct) noexcept : obj_(&direct) {}
  explicit ResolvedView(SharedObject shared) noexcept : holder_(std::move(shared)), obj_(holder_.get()) {}

  const model::PDFObject& operator*() const noexcept { return *obj_; }
  const model::PDFObject* operator->() const noexcept { return obj_; }
  const model::PDFObject* get() const noexcept { return obj_; }
  // The shared object when the view holds one (null for a borrowed one).
  const SharedObject& shared() const noexcept { return holder_; }

 private:
  SharedObject holder_;
  const model::PDFObject* obj_;
};

// The document is the resolver of the values read from its objects: every
// reading that takes a value from a dictionary or an array (model/resolver.h)
// follows a reference through resolve_shared, under its guards.
class PDFDocument final : public model::ValueResolver {
 public:
  // Opening. `cache_capacity` is the object cache's size (0 caches nothing).
  // Each throws PdfError when no object can be located or the encryption
  // set-up fails.
  // Copies `data` into a buffer of its own.
  static std::shared_ptr<PDFDocument> new_with_cache(std::string_view data, std::string_view password,
                                                     std::size_t cache_capacity);
  // Shares `data` without copying (a Python buffer, for one).
  static std::shared_ptr<PDFDocument> new_from_bytes_with_cache(model::SharedBytes data,
                                                                std::string_view password,
                                                                std::size_t cache_capacity);
  // Takes over a read-only memory map of a file (model::map_file); the
  // mapping is released with the last slice of it.
  static std::shared_ptr<PDFDocument> new_from_mmap_with_cache(model::SharedBytes mapping,
                                                               std::string_view password,
                                                               std::size_t cache_capacity);

  ~PDFDocument();
  PDFDocument(const PDFDocument&) = delete;
  PDFDocument& operator=(const PDFDocument&) = delete;

  // Fixed members, read-only after opening.
  const PdfBytes& data() const noexcept { return data_; }
  // Newest section first: the section at "startxref", its /XRefStm stream,
  // then its /Prev predecessors; or the one section of the object scan.
  const std::vector<XRef>& xrefs() const noexcept { return xrefs_; }
  const model::Dict& catalog() const noexcept { return catalog_; }
  const std::vector<model::Dict>& info() const noexcept { return info_; }
  const security::PDFSecurityHandler* security_handler() const noexcept { return security_handler_.get(); }

  // Object lookup (any thread). Objects are found by number alone.
  // Throws ObjectNotFound, or SyntaxError "circular reference detected for
  // obj {}" for a number this thread is already fetching.
  SharedObject getobj_shared(std::uint32_t objid) const;
  model::PDFObject getobj(std::uint32_t objid) const;

  // Resolution: follows references to a direct object. The result of a
  // reference is the shared, immutable object of the cache (never copied);
  // a direct `obj` comes back as a new shared copy, not cached.
  SharedObject resolve_shared(const model::PDFObject& obj) const;
  // The same for callers that only read the result: a direct `obj` is handed
  // back itself (valid while `obj` lives), a reference as the shared cached
  // object that the view keeps alive. Nothing is copied.
  ResolvedView resolve_view(const model::PDFObject& obj) const;
  model::PDFObject resolve(const model::PDFObject& obj) const;
  // resolve_shared of the reference; null instead of a PdfError.
  SharedObject resolve_value(const model::PDFObjRef& ref) const override;

  // Listings.
  std::vector<std::uint32_t> get_objids() const;
  // The listed numbers, ascending, whose entries can lead to an object: a
  // number the object scan found a header of, or a member its object
  // stream lists. Costs the object scan (once per document) and a lookup
  // per entry; for the page scan of a damaged file.
  std::vector<std::uint32_t> get_readable_objids() const;
  std::vector<std::vector<std::uint32_t>> get_xref_objids() const;
  std::vector<std::pair<bool, std::reference_wrapper<const model::Dict>>> get_trailers() const;

  // Stream decoding: decrypts (unless already done), inflates FlateDecode
  // data, undoes PNG predictors. Never fails; damaged data give what can be
  // recovered.
  model::Bytes decode_stream(const model::PDFStream& stream) const;
  model::Bytes decode_stream_with_objid(const model::PDFStream& stream, std::uint32_t objid,
                                        std::uint16_t genno) const;
  // The first `max_bytes` bytes of what decode_stream gives, decoding no
  // further than they need (through a predictor's whole rows).
  model::Bytes decode_stream_prefix(const model::PDFStream& stream, std::size_t max_bytes) const;
  // Page and form content, font programs and ToUnicode maps: as
  // decode_stream, but a filter chain other than FlateDecode alone is
  // decoded through every filter the codecs know (codec::get_filters); a
  // stream whose chain fails to decode, or cannot be read, is handed on as
  // decode_stream gives it. With `max_bytes`, the first that many bytes.
  model::Bytes decode_content_stream(const model::PDFStream& stream, std::size_t max_bytes = SIZE_MAX) const;
  // What decode_stream reads of a stream, as a key: two streams with equal
  // keys decode to the same bytes in this document (handles of one stream,
  // or numbers naming one place of the file), so their decoding can be
  // shared. Raw data that slice the file count by their place; any other
  // raw data (decrypted, or made by a caller) by a seeded hash of their
  // bytes; decryption still to come adds the number it depends on.
  struct StreamKey {
    std::uint64_t raw = 0;
    std::uint64_t size = 0;  // the top bit set for a hash
    std::uint64_t attrs = 0;
    std::uint64_t objgen = 0;
    friend bool operator==(const StreamKey&, const StreamKey&) = default;
  };
  struct StreamKeyHash {
    std::size_t operator()(const StreamKey& k) const noexcept;
  };
  StreamKey stream_key(const model::PDFStream& stream) const;

  // Fonts built from the document's indirect font dictionaries (font_cache.cpp).
  BuiltFontCache& built_fonts() const;
  // Font programs and ToUnicode maps as read for the fonts naming them
  // (font_data_cache.cpp).
  FontDataCache& font_data() const;
  // Encoding dictionaries, Differences arrays, descendants' /W and simple
  // fonts' /Widths as read for the fonts naming them (font_data_cache.cpp).
  FontDataCache& font_parts() const;
  // resolve_shared for the reference to a font stream, also telling which
  // object it read (font_data_cache.cpp): `which` gets the number at the
  // end of the chain of references and the generation of its
  // cross-reference entry.
  SharedObject resolve_font_data(const model::PDFObject& ref, FontDataStream& which) const;

  // Pages. The index is built on first use, once (callers arriving during the
  // build wait for it), and never changes afterwards.
  const PageIndex& page_index() const;
  // Every page's media box in page order (US Letter for a page without a
  // readable one).
  std::vector<std::array<double, 4>> page_mediaboxes() const;
  // A cached page, or else the page built by position and cached. The page
  // cache holds 64 pages whatever the object cache holds; its lock is held
  // only around the map operation, never while a page is built.
  SharedPage get_page_cached(std::size_t index) const;
  // The label iterator, never giving more labels than the index has pages.
  // Throws NoPageLabels, TypeError or a resolution error.
  PageLabels get_page_labels() const;
  // The page tree root's /Count when it can be a page count: an integer, not
  // negative, and no larger than the number of objects the cross-reference
  // data list. Nothing otherwise; never walks the tree.
  std::optional<std::size_t> stated_page_count() const;
  // The stated count when there is one and the tree gives a page (it may
  // differ from the index's length), else the number of pages the walk
  // finds: a tree that gives none leaves them to the object scan, whose
  // pages every road reads (0 when the walk fails, the stated count when
  // nothing anywhere is a page). Never fails.
  std::size_t page_count() const;

 private:
  // The parser steps, decryption and cache counters below are the
  // document's own; tests reach them through PDFDocumentTestPeer.
  friend class PDFDocumentTestPeer;

  // Parses the indirect object whose header is at `offset`. A stream's data
  // begin after the end of the keyword's line and are its /Length when
  // "endstream" (or "endobj") follows them; else they end inside their own
  // object (detail::length_in_object): at the "endstream" nearest to where
  // the length lands; or else at the length, when it lands at the end of a
  // line and only one more line (a keyword misspelt) stands between it and
  // the object's "endobj"; or else at the object's first "endstream"; or
  // else before its "endobj", less a last line that is a misspelt keyword.
  // In fallback mode (and for /XRef and /ObjStm streams) only a direct
  // /Length counts.
  model::PDFObject parse_object_at(std::size_t offset, bool fallback) const;
  // Where stream data end: the first "endstream", less the blanks of its
  // line and one end-of-line marker before it; nullopt when there is none.
  static std::optional<std::size_t> find_endstream(std::string_view bytes);
  // Object `index` of object stream `stream_objid`.
  model::PDFObject parse_object_from_stream(std::uint32_t stream_objid, std::size_t index) const;
  // For documents rebuilt by the object scan: the object stream that lists
  // `objid`, found through an index built once by scanning the file.
  std::optional<model::PDFObject> find_obj_in_objstms(std::uint32_t objid) const;

  // Decrypts the strings and stream data of an object read under
  // objid/genno; unchanged without a security handler.
  model::PDFObject decrypt_object(model::PDFObject obj, std::uint32_t objid, std::uint16_t genno) const;

  // The decoding of decode_stream_with_objid after decryption, cut to its
  // first `max_bytes` bytes (decoded only that far).
  model::Bytes apply_filters(model::Bytes data, const model::PDFStream& stream,
                             std::size_t max_bytes = SIZE_MAX) const;
  // The stored bytes, decrypted unless already done (cross-reference streams
  // never are).
  model::Bytes decrypted_data(const model::PDFStream& stream, std::uint32_t objid, std::uint16_t genno) const;

  // Reads the cross-reference stream whose object header is at `pos` into a
  // section (its trailer: the stream dictionary less the stream keys).
  // `header_objid` receives the number in the object's header. Read as a
  // section of `chain` when given, else on its own.
  XRef load_xref_stream(std::size_t pos, std::uint32_t* header_objid = nullptr, XRefChain* chain = nullptr) const;

  // Number of entries in the object cache (for tests and diagnostics).
  std::size_t cache_size() const;
  // Decoded bytes of all object-stream inflations so far, first and again
  // (for tests and diagnostics).
  std::uint64_t objstm_inflated_bytes() const;

  // The page cache (page_cache.cpp).
  SharedPage get_cached_page(std::size_t index) const;
  void cache_page(std::size_t index, SharedPage page) const;
  // Page indices in the page cache, oldest first (for tests and diagnostics).
  std::vector<std::size_t> page_cache_order() const;

  PDFDocument(PdfBytes data, std::size_t cache_capacity);

  // The opening common to the three entries above.
  static std::shared_ptr<PDFDocument> new_with_cache_inner(PdfBytes data, std::string_view password,
                                                           std::size_t cache_capacity);

  // Opening.
  void parse(std::string_view password);
  // The encryption dictionary with its entries, its crypt filters and their
  // entries read through the reading rule (model/resolver.h), before any
  // handler exists; the strings stay as stored (never decrypted).
  model::Dict encryption_entries(const model::Dict& encrypt);
  std::optional<std::size_t> find_startxref() const;
  // Where "%PDF-" begins among the first bytes (0 without one).
  std::size_t header_offset() const;
  void load_xrefs(std::size_t start);
  // The section at `offset`, read as a section of `chain`.
  XRef load_xref_at(std::size_t offset, XRefChain& chain);
  XRef load_traditional_xref(std::size_t offset, XRefChain& chain) const;
  XRef load_recorded_xref_stream(std::size_t pos, XRefChain* chain = nullptr);
  XRef load_xref_fallback() const;
  // Every object header in the file, in file order with its span, scanned
  // once (scan_object_headers).
  const std::vector<ObjectHeader>& object_headers() const;
  // Whether no section covers the numbers up to the largest trailer /Size:
  // a table that stops early, a cross-reference stream cut short.
  bool sections_short_of_size() const;
  // Whether the tables are known to miss objects: the chain broke, a
  // section does not fit, or an entry leads to another object's header
  // (checked once, on the first object that no section finds).
  bool tables_damaged() const;
  // The catalog from `root` when it resolves to a dictionary.
  bool read_catalog(const model::PDFObject& root);
  // When no trailer of the tables leads to a catalog: the object scan's
  // section joins the tables, and its trailer's /Root serves.
  bool find_catalog_by_scan();
  model::Dict find_trailer() const;
  // For the objects whose bytes hold `token`, latest in the file first:
  // fn(header offset, number, generation) until it returns true. One pass
  // for the headers and one for the token; each object is read once. A
  // token after words "N G obj" that begin no object is tried with those
  // words' header, then with the object's that holds them.
  void for_each_latest_object_with(std::string_view token,
                                   const std::function<bool(std::size_t, std::uint32_t, std::uint32_t)>& fn);
  // The trailer of the latest cross-reference stream whose trailer has a
  // /Root (the stream dictionary less the stream keys).
  std::optional<model::Dict> latest_xref_stream_trailer();
  // The latest object whose /Type is /Catalog becomes the catalog.
  bool find_catalog_object();
  // The same among the members of object streams, the latest stream first.
  bool find_catalog_in_object_streams();

  // parse_object_at that also reports the object number of the header and,
  // unless `expected_objid` is 0, fails (SyntaxError) when the header names
  // another number.
  // The object's own bytes end at `span_end` (a scanned header's span):
  // a value that runs on past it does not parse.
  model::PDFObject parse_object_at_impl(std::size_t offset, bool fallback, std::uint32_t* header_objid,
                                        std::uint32_t expected_objid, std::size_t span_end = SIZE_MAX) const;
  SharedObject fetch_uncached(std::uint32_t objid) const;
  // Object `objid` from the header at `offset`, decrypted; null when no
  // object of that number is there, or when its header is there but the
  // object does not parse (`unparsed`, when given and empty, then receives
  // why).
  SharedObject fetch_at(std::uint32_t objid, std::size_t offset, std::uint32_t genno, bool fallback,
                        std::string* unparsed = nullptr) const;
  // The object-header scan of the whole file, made once on first use.
  const XRef& scanned_headers() const;
  // resolve_shared that also lists the numbers it fetched (appended to
  // `visited`), walking every link.
  SharedObject resolve_chain(const model::PDFObject& obj, std::vector<std::uint32_t>* visited) const;
  // resolve_shared that also tells the number of the object it read (0 for
  // a direct value); a chain walked before is not walked again.
  SharedObject resolve_to_end(const model::PDFObject& obj, std::uint32_t& end) const;
  // The length of the stream data at `start` whose /Length is `n` (none
  // when absent, unusable or past the data): `n` when it stands, else where
  // the data end inside their own object (detail::length_in_object).
  std::size_t stream_data_length(std::size_t start, std::optional<std::size_t> n) const;
  void build_stream_ends() const;
  // The object streams among the scanned headers, read once per document.
  const std::vector<std::pair<ObjectHeader, model::PDFStream>>& scanned_object_streams() const;
  // The decoded object stream `stream_objid`, from the caches or inflated.
  std::shared_ptr<const ObjStmContents> objstm_contents(std::uint32_t stream_objid) const;
  ObjStmIndex build_objstm_index() const;
  // Objects that the file stores unencrypted in an encrypted document.
  bool exempt_from_decryption(std::uint32_t objid, const model::PDFObject& obj) const;

  PdfBytes data_;
  std::vector<XRef> xrefs_;
  model::Dict catalog_;
  std::vector<model::Dict> info_;
  std::unique_ptr<security::PDFSecurityHandler> security_handler_;
  // The caches, their locks and what opening records for fetches; never null.
  std::unique_ptr<DocumentState> state_;
};

}  // namespace vantrel::document
