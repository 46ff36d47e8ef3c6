#include "document/object_header.h"

#include <algorithm>
#include <limits>

#include "document/byte_scan.h"
#include "utils/char_class.h"

namespace vantrel::document {

namespace {

using Kind = HeaderRuns::Kind;

bool is_digit(char c) noexcept { return utils::chars::is(c, utils::chars::kDigit); }

bool of_kind(char c, Kind kind) noexcept {
  switch (kind) {
    case Kind::Zeros: return c == '0';
    case Kind::Digits: return is_digit(c);
    case Kind::White: return detail::is_white(c);
  }
  return false;
}

std::size_t skip_run(std::string_view d, std::size_t pos, Kind kind, HeaderRuns* runs) noexcept {
  if (runs) return runs->run_end(d, pos, kind);
  while (pos < d.size() && of_kind(d[pos], kind)) ++pos;
  return pos;
}

// The number at d[i..], moving i past it: its leading zeros whatever their
// number, then at most the 19 digits a signed 64-bit value holds. A longer
// number is a fault, and i moves past its digits all the same.
HeaderFault read_number(std::string_view d, std::size_t& i, std::int64_t& out, HeaderRuns* runs) noexcept {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  constexpr int kMaxDigits = std::numeric_limits<std::int64_t>::digits10 + 1;  // 19
  const std::size_t from = i;
  i = skip_run(d, i, Kind::Zeros, runs);
  std::uint64_t v = 0;  // 19 digits fit in 64 unsigned bits
  for (int n = 0; n < kMaxDigits && i < d.size() && is_digit(d[i]); ++n, ++i)
    v = v * 10 + static_cast<std::uint64_t>(d[i] - '0');
  if (i == from) return HeaderFault::NoNumber;
  if ((i < d.size() && is_digit(d[i])) || v > kMax) {
    i = skip_run(d, i, Kind::Digits, runs);
    return HeaderFault::NumberTooLarge;
  }
  out = static_cast<std::int64_t>(v);
  return HeaderFault::None;
}

}  // namespace

std::size_t HeaderRuns::run_end(std::string_view d, std::size_t pos, Kind kind) {
  // Most runs end within a few bytes: read in place, nothing remembered.
  std::size_t i = std::min(pos, d.size());
  const std::size_t near = std::min(d.size(), i + kRememberedRun);
  while (i < near && of_kind(d[i], kind)) ++i;
  if (i < near || i == d.size()) return i;
  auto& runs = runs_[static_cast<int>(kind)];
  {
    std::lock_guard lock(mutex_);
    auto it = runs.upper_bound(pos);
    if (it != runs.begin() && pos < std::prev(it)->second) return std::prev(it)->second;
  }
  // The run whole, back to its start as well: a read from anywhere in it
  // finds it. Read outside the lock; two threads may both read one run.
  std::size_t start = pos;
  while (start > 0 && of_kind(d[start - 1], kind)) --start;
  while (i < d.size() && of_kind(d[i], kind)) ++i;
  long_run_bytes_.fetch_add((pos - start) + (i - pos), std::memory_order_relaxed);
  try {
    std::lock_guard lock(mutex_);
    runs.emplace(start, i);
  } catch (...) {
    // Not remembered: the next read in the run reads it again.
  }
  return i;
}

ObjectHeaderRead read_object_header(std::string_view d, std::size_t pos, HeaderRuns* runs) noexcept {
  ObjectHeaderRead r;
  std::size_t i = std::min(pos, d.size());
  auto fail = [&](HeaderFault f) {
    r.fault = f;
    r.end = i;
    return r;
  };
  if (HeaderFault f = read_number(d, i, r.objid, runs); f != HeaderFault::None) return fail(f);
  i = skip_run(d, i, Kind::White, runs);
  if (HeaderFault f = read_number(d, i, r.genno, runs); f != HeaderFault::None) return fail(f);
  i = skip_run(d, i, Kind::White, runs);
  if (!detail::starts_with_at(d, i, "obj")) return fail(HeaderFault::NoObj);
  r.end = i + 3;
  return r;
}

}  // namespace vantrel::document
