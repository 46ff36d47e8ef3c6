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
  // Whether it begins an object (detail::begins_object). Words "N G obj"
  // in a string or in stream data are found as headers too: they neither
  // end another header's span nor stand for their number in place of an
  // object that begins.
  bool begins = true;
  // Where its span ends: what a reading of it parses lies before.
  std::size_t span_end = 0;
};

// Calls `fn(offset, objid, genno)` for every non-overlapping header in file
// order: digits, white space, digits, white space, "obj" at a word boundary,
// each read as a fetch reads it (read_object_header, PDF's white space).
// Headers whose number does not fit in 32 bits, or whose generation exceeds
// `max_genno`, are skipped. One linear pass.
void for_each_object_header(std::string_view data, std::uint32_t max_genno,
                            const std::function<void(std::size_t, std::uint32_t, std::uint32_t)>& fn);

// The headers of `data` (for_each_object_header), in file order, each
// marked with whether it begins an object and where its span ends. The span
// of one that begins an object runs to the next that does, or to the end
// of the data: the headers between are words of its object. The span of
// any other runs to the next header of either kind. Spans of one kind never
// overlap, so reading every header within its span reads the data at most
// twice, whatever it holds.
std::vector<ObjectHeader> scan_object_headers(std::string_view data, std::uint32_t max_genno);

// Where the span of the scanned header at `at` ends (`headers` as
// scan_object_headers gives them); for a place where no header starts, where
// the next header starts, or `size`, the end of the data. What a reading of
// that header parses lies in its span: beyond it is another object's.
std::size_t header_span_end(const std::vector<ObjectHeader>& headers, std::size_t at, std::size_t size);

// The number and place of an object as the scan's table gives them, the
// later of two headers of one number serving unless only the earlier begins
// an object: a copy of "N G obj" in a string never hides the object.
// `headers` in file order; `put(header)` is called for the winners in file
// order of their classes, so that a map keeping the last write of each
// number holds the winners.
void for_each_scanned_entry(const std::vector<ObjectHeader>& headers,
                            const std::function<void(const ObjectHeader&)>& put);

// Where stream data may end when their /Length does not say, across the
// whole data: the positions of every "endstream", of every "endobj" that
// ends an object (detail::endobj_stands) and of the scanned headers that
// begin one; each list in file order.
struct StreamEnds {
  std::vector<std::size_t> endstreams;
  std::vector<std::size_t> endobjs;
  std::vector<std::size_t> object_starts;
};

namespace detail {

// Whether the keyword "endobj" at `at` of `d` ends an object: it stands at
// the start of a line (after blanks), or right after "endstream" or a
// dictionary's ">>" (as in "endstream endobj" and "<< ... >> endobj", one
// object to a line). Elsewhere on a line, in a string or a comment of the
// data, it is a word of the data.
bool endobj_stands(std::string_view d, std::size_t at);

// Whether the header at `at` of `d` begins an object: at the start of a
// line (after blanks), or right after an "endobj" that stands ("endobj 5 0
// obj" on one line, as writers put it). Elsewhere "N G obj" is as likely a
// string's or the data's.
bool begins_object(std::string_view d, std::size_t at);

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
