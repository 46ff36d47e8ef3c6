// The object header "N G obj": the one reading of it. The fetch of an
// object at its offset, the check that a table's entry leads to its own
// object, and the object scan of damaged files all read a header here, so
// that what the scan finds a fetch reads, and what a fetch refuses no
// check takes for a header. The parts are separated by PDF's white space
// (NUL, tab, LF, FF, CR, space; the lexer's byte class), never by a
// vertical tab.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantrel::document {

// Why no header could be read where one was looked for.
enum class HeaderFault : std::uint8_t {
  None,
  NoNumber,        // a number is missing
  NumberTooLarge,  // a number beyond signed 64 bits
  NoObj            // the numbers are not followed by "obj"
};

struct ObjectHeaderRead {
  HeaderFault fault = HeaderFault::None;
  std::int64_t objid = 0;
  std::int64_t genno = 0;
  // Just past "obj" when the header reads; otherwise the byte the reading
  // stopped at (where "obj" or a number was expected).
  std::size_t end = 0;
};

// Reads the header that starts at `pos` of `d` (its first digit): a run of
// digits, white space, a run of digits, optional white space and "obj". A
// header holds no more than limits::kMaxObjectHeaderBytes bytes, so that
// many reads of one long run of digits or white space cost no more than
// that each. Never throws.
ObjectHeaderRead read_object_header(std::string_view d, std::size_t pos) noexcept;

}  // namespace vantrel::document
