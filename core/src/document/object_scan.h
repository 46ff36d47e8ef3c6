// The scan of a whole file for object headers ("N G obj"), used when no
// cross-reference data can be read and to find object streams then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace vantrel::document {

// One header the scan found: where it starts, its number and generation.
struct ObjectHeader {
  std::size_t at;
  std::uint32_t objid;
  std::uint32_t genno;
};

// Calls `fn(offset, objid, genno)` for every non-overlapping header in file
// order: digits, white space, digits, white space, "obj" at a word boundary.
// Headers whose number does not fit in 32 bits, or whose generation exceeds
// `max_genno`, are skipped. One linear pass.
void for_each_object_header(std::string_view data, std::uint32_t max_genno,
                            const std::function<void(std::size_t, std::uint32_t, std::uint32_t)>& fn);

}  // namespace vantrel::document
