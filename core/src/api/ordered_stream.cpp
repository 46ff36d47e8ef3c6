#include "api/ordered_stream.h"

#include <new>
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

bool try_spawn_detached(std::function<void()> body) {
  try {
    start_thread([body = std::move(body)]() noexcept {
      // Nothing may leave a thread; the body reports its own failures.
      try {
        body();
      } catch (...) {
      }
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void spawn_detached(std::function<void()> body) {
  if (!try_spawn_detached(std::move(body))) throw std::bad_alloc();
}

}  // namespace vantrel::api
