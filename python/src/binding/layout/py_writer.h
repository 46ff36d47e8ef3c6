// The output writer of the converter classes: every byte write of a core
// converter becomes one call of the Python file object's `write` with a new
// bytes object, every flush a call of its `flush` when it has one. Nothing
// is buffered.
//
// The core converters drop writer failures and go on, so the writer keeps
// the first exception the file object raised and refuses every later call
// until the binding method that is running takes it back and raises it:
//
//   PyWriter& w = ...;
//   conv.receive_layout(page);   // may call outfp.write many times
//   w.raise_failure();           // the first exception of outfp, unchanged
//
// Run with the GIL held (a write attaches itself when called without it).
#pragma once

#include <string_view>

#include "interp/byte_writer.h"
#include "binding/py/capi.h"
#include "binding/py/ref.h"

namespace vantrel::py {

class PyWriter final : public interp::ByteWriter {
 public:
  explicit PyWriter(Ref outfp) noexcept : outfp_(std::move(outfp)) {}

  // One outfp.write(bytes) for a non-empty slice, none for an empty one.
  bool write_all(std::string_view bytes) override;
  // outfp.flush() when outfp has a `flush` attribute; success without one.
  bool flush() override;

  // Throws Error with the first exception outfp raised since the last call
  // (and forgets it); returns when there was none.
  void raise_failure();
  // Forgets a pending exception without raising it.
  void discard_failure() noexcept { failure_.reset(); }
  bool failed() const noexcept { return static_cast<bool>(failure_); }

  int traverse(visitproc visit_fn, void* arg) const;
  void clear() noexcept;

 private:
  // Keeps the pending Python exception as this call's failure (the first
  // one wins; a writer without failure keeps it).
  void keep_failure() noexcept;
  // The Python side of a write and of a flush, with the GIL held.
  bool write_attached(std::string_view bytes) noexcept;
  bool flush_attached() noexcept;

  Ref outfp_;
  Ref failure_;
};

}  // namespace vantrel::py
