#include "document/object_header.h"

#include <algorithm>
#include <limits>

#include "document/byte_scan.h"
#include "error/input_limits.h"
#include "utils/char_class.h"

namespace vantrel::document {

namespace {

// The digit run at h[i..], moving i past it. Leading zeros are read
// whatever their number; a value beyond signed 64 bits is a fault.
HeaderFault read_digits(std::string_view h, std::size_t& i, std::int64_t& out) noexcept {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::size_t from = i;
  std::uint64_t v = 0;
  bool fits = true;
  for (; i < h.size() && utils::chars::is(h[i], utils::chars::kDigit); ++i) {
    const auto d = static_cast<std::uint64_t>(h[i] - '0');
    if (!fits || v > (kMax - d) / 10) {
      fits = false;
      continue;
    }
    v = v * 10 + d;
  }
  if (i == from) return HeaderFault::NoNumber;
  if (!fits) return HeaderFault::NumberTooLarge;
  out = static_cast<std::int64_t>(v);
  return HeaderFault::None;
}

}  // namespace

ObjectHeaderRead read_object_header(std::string_view d, std::size_t pos) noexcept {
  ObjectHeaderRead r;
  pos = std::min(pos, d.size());
  const std::string_view h = d.substr(pos, limits::kMaxObjectHeaderBytes);
  std::size_t i = 0;
  auto fail = [&](HeaderFault f) {
    r.fault = f;
    r.end = pos + i;
    return r;
  };
  if (HeaderFault f = read_digits(h, i, r.objid); f != HeaderFault::None) return fail(f);
  i = detail::skip_white(h, i);
  if (HeaderFault f = read_digits(h, i, r.genno); f != HeaderFault::None) return fail(f);
  i = detail::skip_white(h, i);
  if (!detail::starts_with_at(h, i, "obj")) return fail(HeaderFault::NoObj);
  r.end = pos + i + 3;
  return r;
}

}  // namespace vantrel::document
