// How a damaged file is still read. The free functions here are the
// byte-level pieces: the scan of a whole file for object headers ("N G obj")
// and where stream data end when their /Length is off. The document's own
// steps of recovery (recovery.cpp) build on them: evidence that the
// cross-reference tables are damaged, the scan's table of objects and its
// trailer, the catalog found without a trailer, objects found in object
// streams that no table lists, and the search for "endstream".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace vantrel::document {

// One header the scan found: where it starts, its number and generation.
struct ObjectHeader {
  std::size_t at;
  std::uint32_t objid;
  std::uint32_t genno;
};

// Calls `fn(offset, objid, genno)` for every non-overlapping header in file
// order: digits, white space, digits, white space, "obj" at a word boundary,
// each read as a fetch reads it (read_object_header, PDF's white space).
// Headers whose number does not fit in 32 bits, or whose generation exceeds
// `max_genno`, are skipped. One linear pass.
void for_each_object_header(std::string_view data, std::uint32_t max_genno,
                            const std::function<void(std::size_t, std::uint32_t, std::uint32_t)>& fn);

// Where the span of the scanned header at `at` ends: where the next of
// `headers` (in file order) starts, or `size`, the end of the data. What a
// reading of that header parses lies in its span: beyond it is another
// object's.
std::size_t header_span_end(const std::vector<ObjectHeader>& headers, std::size_t at, std::size_t size);

// Where stream data may end when their /Length does not say, across the
// whole data: the positions of every "endstream" and "endobj", and of the
// scanned headers that begin an object (at a line start, or right after
// "endobj"); each list in file order.
struct StreamEnds {
  std::vector<std::size_t> endstreams;
  std::vector<std::size_t> endobjs;
  std::vector<std::size_t> object_starts;
};

namespace detail {

// Whether the /Length `n` of the stream data at `start` of `d` stands:
// "endstream" follows where it lands (after white space), or "endobj" does
// (the keyword missing) unless the length took the keyword in.
bool length_stands(std::string_view d, std::size_t start, std::size_t n);

// The position of stream data's end given the keyword (or the line) that
// follows them at `at`: blanks on the keyword's own line, and one
// end-of-line marker (CR LF, LF or CR) before it, are not data; never more.
std::size_t data_end_before(std::string_view d, std::size_t start, std::size_t at);

// The length of the stream data at `start` of `d` when the /Length `n` (if
// any) does not stand. The data end inside their own object: before the
// next object header and before the last "endobj" ahead of it, never in
// another object's data. There, the "endstream" nearest to where the
// length lands serves, looked for within kStreamLengthSlack on either side
// (ties to the later keyword, which cuts nothing); else the first
// "endstream" of the object serves; else, the keyword missing, the data are
// the object's lines before "endobj" (or the next header), less a last line
// that is a misspelt keyword.
std::size_t length_in_object(std::string_view d, std::size_t start, std::optional<std::size_t> n,
                             const StreamEnds& ends);

}  // namespace detail

}  // namespace vantrel::document
