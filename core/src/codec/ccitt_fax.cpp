#include "codec/ccitt_fax.h"

#include <algorithm>

namespace vantrel::codec {
namespace {

// Unpacked pixels the parser may queue between two packings. A coded byte
// can complete up to 8 lines, so the data are fed in pieces small enough to
// keep the queue near this size, whatever the line width.
constexpr std::size_t kQueueBudget = std::size_t{1} << 20;

}  // namespace

CCITTFaxDecoder::CCITTFaxDecoder(std::size_t width, bool bytealign, bool reversed, std::size_t max_output)
    : parser_(width, bytealign), reversed_(reversed), max_output_(max_output) {}

void CCITTFaxDecoder::feedbytes(std::string_view data) {
  const std::size_t line_cost = parser_.width() + sizeof(CompletedLine);
  const std::size_t chunk = std::max<std::size_t>(1, kQueueBudget / 8 / line_cost);
  while (!data.empty() && !full_) {
    const std::string_view piece = data.substr(0, chunk);
    data.remove_prefix(piece.size());
    parser_.feedbytes(piece);
    for (const auto& [y, bits] : parser_.take_completed_lines()) output_line(y, bits);
  }
}

void CCITTFaxDecoder::output_line(std::uint64_t /*y*/, const std::vector<std::int8_t>& bits) {
  const std::size_t n = (bits.size() + 7) / 8;
  if (full_ || n > max_output_ - buf_.size()) {
    full_ = true;  // the output cap: this line and all later ones are dropped
    return;
  }
  const std::size_t start = buf_.size();
  buf_.resize(start + n, '\0');
  auto* out = reinterpret_cast<unsigned char*>(buf_.data() + start);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const int v = reversed_ ? 1 - bits[i] : bits[i];
    if (v != 0) out[i / 8] |= static_cast<unsigned char>(0x80u >> (i % 8));
  }
}

}  // namespace vantrel::codec
