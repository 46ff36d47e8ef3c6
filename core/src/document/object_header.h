// The object header "N G obj": the one reading of it. The fetch of an
// object at its offset, the check that a table's entry leads to its own
// object, and the object scan of damaged files all read a header here, so
// that what the scan finds a fetch reads, and what a fetch refuses no
// check takes for a header. The parts are separated by PDF's white space
// (NUL, tab, LF, FF, CR, space; the lexer's byte class), never by a
// vertical tab. A header may be of any length: writers pad numbers with
// leading zeros and put lines of white space between the parts.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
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
  // stopped at (where "obj" or a number was expected, or past a number too
  // large).
  std::size_t end = 0;
};

// The long runs of leading zeros, of digits and of white space that the
// header reads of one document have met, each remembered whole once read:
// many cross-reference entries pointing anywhere into one long run then
// cost the run once, not once each. A run shorter than kRememberedRun is
// read again each time (it costs no more than the lookup), so the memory
// follows the long runs the file holds, at most one entry per
// kRememberedRun bytes. Thread-safe.
class HeaderRuns {
 public:
  enum class Kind : std::uint8_t { Zeros, Digits, White };
  static constexpr std::size_t kRememberedRun = 64;

  // Where the run of `kind` bytes that holds d[pos] ends (pos when d[pos]
  // is not of the kind). `d` is the same data on every call.
  std::size_t run_end(std::string_view d, std::size_t pos, Kind kind);

  // Bytes stepped over while finding long runs whole: at most twice the
  // bytes of the long runs met, however many reads meet them.
  std::uint64_t long_run_bytes() const noexcept { return long_run_bytes_.load(std::memory_order_relaxed); }

 private:
  std::mutex mutex_;
  std::map<std::size_t, std::size_t> runs_[3];  // by kind: start -> end of each long run met
  std::atomic<std::uint64_t> long_run_bytes_{0};
};

// Reads the header that starts at `pos` of `d` (its first digit): a run of
// digits, white space, a run of digits, optional white space and "obj".
// Each run is read in one pass, its leading zeros included, so a header
// costs its length; with `runs`, the document's memo, a long run costs
// that once for all the reads that meet it. Never throws.
ObjectHeaderRead read_object_header(std::string_view d, std::size_t pos, HeaderRuns* runs = nullptr) noexcept;

}  // namespace vantrel::document
