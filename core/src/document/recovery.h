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

namespace detail {

// The data's length as the /Length `n` of the stream data at `start` of `d`
// gives it, or nullopt where it says nothing. It stands when "endstream"
// follows where it lands (after white space), and when "endobj" does (the
// keyword missing) unless the length took the keyword in. Otherwise the
// "endstream" nearest to where it lands ends the data, looked for within
// kStreamLengthSlack on either side, and on the far side no further than
// the object's "endobj": data that hold the word, or a length a little off
// either way, then still end where the length says. Ties go to the later
// keyword, which cuts nothing. With no keyword near, a length that "endobj"
// follows on the next line (after a misspelt keyword) stands.
std::optional<std::size_t> length_near(std::string_view d, std::size_t start, std::size_t n);

}  // namespace detail

}  // namespace vantrel::document
