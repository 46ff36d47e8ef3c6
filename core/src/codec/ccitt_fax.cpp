#include "codec/ccitt_fax.h"

#include <algorithm>
#include <bit>
#include <cstring>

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
  // A pixel gives a set bit when it is not 0, or, reversed, when 1 - v is
  // not 0, that is when it is not 1.
  const std::int8_t clear_value = reversed_ ? 1 : 0;
  const std::uint64_t clear_bytes = 0x0101010101010101ULL * static_cast<std::uint8_t>(clear_value);
  // Eight pixels at a time on little-endian hosts (bytes in memory order).
  const std::size_t whole = std::endian::native == std::endian::little ? bits.size() / 8 : 0;
  for (std::size_t j = 0; j < whole; ++j) {
    std::uint64_t x;
    std::memcpy(&x, bits.data() + 8 * j, 8);
    const std::uint64_t y = x ^ clear_bytes;  // non-zero bytes are set pixels
    const std::uint64_t high =
        (((y & 0x7f7f7f7f7f7f7f7fULL) + 0x7f7f7f7f7f7f7f7fULL) | y) & 0x8080808080808080ULL;
    // Gathers the lowest bit of each byte, the first byte into bit 7.
    out[j] = static_cast<unsigned char>(((high >> 7) * 0x8040201008040201ULL) >> 56);
  }
  for (std::size_t i = whole * 8; i < bits.size(); ++i) {
    if (bits[i] != clear_value) out[i / 8] |= static_cast<unsigned char>(0x80u >> (i % 8));
  }
}

}  // namespace vantrel::codec
