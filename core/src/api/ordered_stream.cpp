#include "api/ordered_stream.h"

#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace vantrel::api {

PdfError stream_truncated_error(std::size_t page_index, const std::optional<PdfError>& fault) {
  // A producer that ran out of memory is reported as that, not as a
  // damaged stream.
  if (fault && fault->kind() == ErrorKind::OutOfMemory) return *fault;
  std::string msg = "result stream ended before page index " + std::to_string(page_index) + " was delivered";
  if (fault) msg += ": " + fault->display();
  return PdfError::decode(std::move(msg));
}

void spawn_detached(std::function<void()> body) {
  try {
    std::thread([body = std::move(body)]() noexcept {
      claim_thread_storage();
      // Nothing may leave a thread; the body reports its own failures.
      try {
        body();
      } catch (...) {
      }
    }).detach();
  } catch (const std::system_error& e) {
    throw std::runtime_error(std::string("failed to spawn thread: ") + e.what());
  }
}

}  // namespace vantrel::api
