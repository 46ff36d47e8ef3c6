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
  // Whether it begins an object (detail::begins_object): it stands at a
  // line start or right after an "endobj" that stands. Words "N G obj"
  // elsewhere, such as inside a line of a string or of stream data, are
  // found as headers too, but they neither end another header's span nor
  // stand for their number in place of an object that begins. The test
  // reads bytes, not strings or streams, so some words of a string or of
  // stream data are taken to begin an object all the same (see
  // for_each_scanned_entry).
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
// an object: a copy of "N G obj" inside a line of a string does not hide
// the object. Words that are no header but are taken to begin an object
// (detail::begins_object) still fool it:
// - "N G obj" at the start of a line inside a string that spans lines;
// - "N G obj" after ">> endobj" or "endstream endobj" written inside a
//   string, a comment or stream data (that "endobj" stands);
// - "N G obj" at the start of a line inside stream data, such as the
//   objects of an uncompressed PDF embedded as a stream.
// Each serves for its number in place of the document's own object when it
// comes later in the file, and the object that holds it ends there: a
// value whose string or comment holds it does not parse, and stream data
// whose /Length is off end before it at the latest (data whose /Length is
// right are read whole).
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
// object to a line). Elsewhere on a line, as within a line of a string or
// a comment, it is taken for a word of the data. The test reads bytes only:
// the keyword at a line start inside a string that spans lines or inside
// stream data, or after ">>" or "endstream" written in a string, a comment
// or stream data, stands too.
bool endobj_stands(std::string_view d, std::size_t at);

// Whether the header at `at` of `d` begins an object: at the start of a
// line (after blanks), or right after an "endobj" that stands ("endobj 5 0
// obj" on one line, as writers put it). Elsewhere "N G obj" is as likely a
// string's or the data's, and is not taken to begin one. At a line start
// or after an "endobj" that stands it is taken to begin one even inside a
// string, a comment or stream data (for_each_scanned_entry lists the
// cases).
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
// next header that begins an object and before the last "endobj" that
// stands ahead of it, never in another object's data. There, in order:
// - the "endstream" nearest to where the length lands serves, looked for
//   within kStreamLengthSlack on either side (ties to the later keyword,
//   which cuts nothing);
// - else the length stands when only blanks follow it on its line and,
//   past blank lines, exactly one more line stands between it and the
//   object's "endobj" (the keyword misspelt, most likely), that line and
//   the white space on either side of it each within kStreamLengthSlack
//   bytes, unless the length took an "endstream" in;
// - else the first "endstream" of the object serves;
// - else, the keyword missing, the data are the object's lines before
//   "endobj" (or the next header), less a last line that is a misspelt
//   keyword.
std::size_t length_in_object(std::string_view d, std::size_t start, std::optional<std::size_t> n,
                             const StreamEnds& ends);

}  // namespace detail

}  // namespace vantrel::document
