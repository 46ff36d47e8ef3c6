#include "font/cid_widths.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "error/input_limits.h"
#include "font/value_reader.h"

namespace vantrel::font {

std::optional<std::uint32_t> width_code_from_number(double v) noexcept {
  if (std::isnan(v)) return 0;
  if (v <= -1.0 || v >= 4294967296.0) return std::nullopt;
  return v > 0.0 ? static_cast<std::uint32_t>(v) : 0;
}

namespace {

std::optional<double> number_of(const model::PDFObject& o) {
  if (o.is_int()) return static_cast<double>(std::get<std::int64_t>(o.value()));
  if (o.is_real()) return std::get<double>(o.value());
  return std::nullopt;
}

class Reader {
 public:
  Reader(WidthMap& out, const ValueReader& values) : out_(out), values_(values) {}

  bool full() const { return budget_ == 0; }

  void item(const model::PDFObject& o) {
    if (full()) return;
    if (auto n = number_of(o)) {
      stack_.push_back(*n);
      if (stack_.size() == 3) {
        // A range is cut to the codes: one from below 0 starts at 0, one past
        // the last code stops there, one ending below 0 is empty.
        const std::optional<std::uint32_t> last =
            stack_[1] >= 4294967296.0 ? std::optional<std::uint32_t>(0xFFFFFFFFu) : width_code_from_number(stack_[1]);
        const std::optional<std::uint32_t> first =
            stack_[0] <= -1.0 ? std::optional<std::uint32_t>(0) : width_code_from_number(stack_[0]);
        if (first && last) range(*first, *last, stack_[2]);
        stack_.clear();
      }
      return;
    }
    if (const auto* arr = o.if_array()) {
      if (stack_.empty()) return;
      if (auto code = width_code_from_number(stack_.back())) list(*code, *arr);
      stack_.clear();
    }
  }

 private:

  void store(std::uint32_t code, double w) {
    out_.insert_or_assign(code, w);
    --budget_;
  }

  void range(std::uint32_t first, std::uint32_t last, double w) {
    if (last < first) return;
    std::uint64_t count = std::uint64_t{last} - first + 1;
    if (count > limits::kMaxCodeRange) count = limits::kMaxCodeRange;
    for (std::uint64_t i = 0; i < count && !full(); ++i) store(first + static_cast<std::uint32_t>(i), w);
  }

  void list(std::uint32_t code, const model::Array& arr) {
    std::size_t n = arr.size() < limits::kMaxCodeRange ? arr.size() : limits::kMaxCodeRange;
    // the codes end at 2^32 - 1: no wrapping round onto the low codes
    n = std::min<std::uint64_t>(n, std::uint64_t{0xFFFFFFFFu} - code + 1);
    for (std::size_t i = 0; i < n && !full(); ++i) {
      if (auto w = values_.number(&arr[i])) store(code + static_cast<std::uint32_t>(i), *w);
    }
  }

  WidthMap& out_;
  const ValueReader& values_;
  std::vector<double> stack_;
  std::size_t budget_ = limits::kMaxWidthEntries;
};

// An upper estimate of the codes the items assign, to size the map once.
std::size_t estimate(std::span<const model::PDFObject> items) {
  std::size_t total = 0;
  for (const auto& it : items)
    if (const auto* arr = it.if_array()) total += arr->size();
  return std::min(total, limits::kMaxWidthEntries);
}

}  // namespace

WidthMap get_widths(std::span<const model::PDFObject> items, const model::ValueResolver* resolver) {
  WidthMap out;
  out.reserve(estimate(items));
  const ValueReader values(resolver);
  Reader reader(out, values);
  for (const auto& it : items) {
    if (reader.full()) break;
    // a reference that names nothing is skipped, not taken as a value
    const model::ReadValue v = model::read_value(it, resolver);
    if (v) reader.item(*v);
  }
  return out;
}

FontWidthMap read_cid_widths(const model::Array& w, const model::ValueResolver* resolver) {
  FontWidthMap out;
  const WidthMap ws = get_widths(w, resolver);
  out.reserve(ws.size());
  ws.for_each([&](std::uint32_t code, double width) { out.emplace(code, width); });
  return out;
}

std::size_t simple_widths_limit(std::int64_t first, std::optional<std::int64_t> last) noexcept {
  // Elements past FirstChar..LastChar name no code of the font (and each
  // may be a reference to resolve).
  std::size_t n = limits::kMaxCodeRange;
  if (last && *last >= first) {
    const std::uint64_t span = static_cast<std::uint64_t>(*last) - static_cast<std::uint64_t>(first);
    if (span < n) n = static_cast<std::size_t>(span) + 1;
  }
  return n;
}

FontWidthMap read_simple_widths(const model::Array& widths, std::int64_t first, std::size_t limit,
                                const model::ValueResolver* resolver) {
  FontWidthMap out;
  const std::size_t n = std::min(widths.size(), limit);
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Position i names code first + i, and none outside the codes: a
    // FirstChar past 2^32 must not wrap round onto the low codes.
    const auto offset = static_cast<std::int64_t>(i);
    if (first < -offset || first > std::int64_t{0xFFFFFFFF} - offset) continue;
    if (auto w = model::read_value(&widths[i], resolver).number())
      out.insert_or_assign(static_cast<std::uint32_t>(first + offset), *w);
  }
  return out;
}

std::size_t estimate_bytes(const FontWidthMap& widths) noexcept {
  // A slot holds the code and an optional double; the table is at most
  // three quarters full.
  return widths.size() * 32;
}

}  // namespace vantrel::font
