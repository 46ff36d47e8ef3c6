// Tables of whole documents: the tables of one page, the batch over the
// selected pages on a private pool, and the ordered table stream, all on the
// same pool, cursor, channel and reorder buffer as the page pipelines.
//
// The edge probe gates the batch and the stream: a page that paints no line
// or curve is skipped (no tables) when the settings' probe policy says so,
// except that a page whose settings give explicit lines is always searched,
// since those lines make tables without any painted rule. The table
// collector makes the probe's decision in the page's one interpretation; the
// probe itself runs only when that interpretation fails.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "api/options.h"
#include "api/ordered_stream.h"
#include "layout/table/table.h"
#include "layout/table/table_objects.h"

namespace vantrel::document {
class PDFDocument;
}

namespace vantrel::api {

using PageTables = std::vector<table::ExtractedTable>;

class TableStream : public OrderedStream<PageTables> {
 public:
  using OrderedStream::OrderedStream;

  // The next (page index, tables) in order, the first error (then the end),
  // or nothing at the end. Blocks until the page is there.
  std::optional<std::pair<std::size_t, PageResult<PageTables>>> next() { return next_indexed(); }
};

namespace high_level {

// The tables of page `page_index` with `geometry`, on the calling thread.
// No probe: the page is always searched. Throws the page lookup's error
// (InvalidArgument "page index out of range" past the last page) and
// DecodeError "table collector produced no result".
PageTables extract_tables_for_page_indexed(const std::shared_ptr<const document::PDFDocument>& doc,
                                           std::size_t page_index, const table::PageGeometry& geometry,
                                           const ExtractOptions& options, const table::TableSettings& settings);

// One tables list per page of build_page_order, in ascending page index;
// geometry p belongs to the p-th selected page. Throws DecodeError
// "geometry count mismatch: expected {order}, got {geometries}", the pool's
// error, or the error of the lowest failing page. Pages run on a pool of
// default_thread_count threads (or `thread_count`), each processed page with
// a fresh arena.
std::vector<PageTables> extract_tables_with_document_geometries(
    const std::shared_ptr<const document::PDFDocument>& doc, const ExtractOptions& options,
    const table::TableSettings& settings, const std::vector<table::PageGeometry>& geometries,
    std::optional<std::size_t> thread_count = std::nullopt);

}  // namespace high_level

namespace stream {

// Starts a table stream over `doc`: one geometry per page of the document
// (geometry i for page index i; DecodeError "geometry count mismatch:
// expected {pages}, got {geometries}" otherwise), the order of
// build_page_order, default_thread_count workers (or `thread_count`). The
// producer keeps `doc` until it ends.
TableStream extract_tables_stream_from_doc_with_geometries(std::shared_ptr<const document::PDFDocument> doc,
                                                          const ExtractOptions& options,
                                                          const table::TableSettings& settings,
                                                          std::vector<table::PageGeometry> geometries,
                                                          std::optional<std::size_t> thread_count = std::nullopt);

TableStream extract_tables_stream_from_doc_with_geometries_internal(
    std::shared_ptr<const document::PDFDocument> doc, const ExtractOptions& options,
    const table::TableSettings& settings, std::shared_ptr<const std::vector<table::PageGeometry>> geometries,
    std::size_t thread_count);

}  // namespace stream

}  // namespace vantrel::api
