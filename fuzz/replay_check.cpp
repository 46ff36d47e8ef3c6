// A target for checking the replay driver itself: it ends the process (an
// escaping exception) on any input of 16 bytes or fewer, as a target that
// fails only on a seed cut to the fuzzing cap would.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t size) {
  if (size <= 16) throw std::runtime_error("an input of 16 bytes or fewer");
  return 0;
}
