/*
 * Decodes RunLengthDecode data in one forward pass, appending each literal or repeated run until
 * the end code, the end of the input or the output cap stops it.
 */
#include "codec/runlength.h"

#include <algorithm>

namespace vantrel::codec::runlength {

std::string rldecode(std::string_view data, std::size_t max_output) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t n = data.size();
  std::size_t i = 0;
  while (i < n && out.size() < max_output) {
    const unsigned len = p[i];
    if (len == 128) break;
    const std::size_t room = max_output - out.size();
    if (len < 128) {
      const std::size_t count = len + 1;
      if (n - i - 1 >= count) {
        out.append(data.data() + i + 1, std::min(count, room));
        i += 1 + count;
      } else {
        i += 1;  // the promised bytes are not there: read on from the next byte
      }
    } else {
      if (i + 1 >= n) break;
      // Length 129 repeats the byte 128 times and 255 repeats it twice; the count is trimmed to
      // the room left under the cap.
      out.append(std::min<std::size_t>(257 - len, room), data[i + 1]);
      i += 2;
    }
  }
  return out;
}

}  // namespace vantrel::codec::runlength
