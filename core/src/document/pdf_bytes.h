// The bytes of an open document. Either a private copy of what the caller
// handed over (Owned) or a buffer the caller already shares: a zero-copy view
// of a Python buffer or a read-only memory map (Shared). Both read alike, and
// stream data are zero-copy slices of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "model/shared_bytes.h"

namespace vantrel::document {

class PdfBytes {
 public:
  enum class Kind : std::uint8_t { Owned, Shared };

  PdfBytes() = default;
  static PdfBytes owned(model::SharedBytes b) { return PdfBytes(Kind::Owned, std::move(b)); }
  static PdfBytes shared(model::SharedBytes b) { return PdfBytes(Kind::Shared, std::move(b)); }

  Kind kind() const noexcept { return kind_; }
  std::string_view as_slice() const noexcept { return buf_.view(); }
  std::size_t len() const noexcept { return buf_.size(); }
  // Zero-copy sub-buffer [off, off + n), clamped to the data.
  model::SharedBytes as_bytes(std::size_t off, std::size_t n) const noexcept { return buf_.slice(off, n); }
  const model::SharedBytes& buffer() const noexcept { return buf_; }

 private:
  PdfBytes(Kind k, model::SharedBytes b) : kind_(k), buf_(std::move(b)) {}

  Kind kind_ = Kind::Owned;
  model::SharedBytes buf_;
};

}  // namespace vantrel::document
