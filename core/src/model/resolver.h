// How a reading takes a value from a dictionary or an array of the file.
// Any such value may be written as an indirect reference to an object that
// holds it, and must read as the value in place would: a font's /Subtype or
// an image's /Filter as much as a width. Readings resolve it through a
// ValueResolver, which the document implements with its one resolving path
// (its cycle, depth and fetch guards); layers below the document take the
// resolver as a parameter. A reference that cannot be resolved, or one met
// without a resolver, reads as absent.
//
// read_entry, read_element and read_value are the one way to take such a
// value. entry_as_written is the exception, for the few values that must be
// read before references can be followed or that PDF requires direct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "model/objects.h"

namespace vantrel::model {

class ValueResolver {
 public:
  // The object `ref` names, never itself a reference; null when it cannot be
  // resolved (no such object, a cycle, a guard reached). Never throws
  // PdfError.
  virtual std::shared_ptr<const PDFObject> resolve_value(const PDFObjRef& ref) const = 0;

 protected:
  ValueResolver() = default;
  ValueResolver(const ValueResolver&) = default;
  ValueResolver& operator=(const ValueResolver&) = default;
  ~ValueResolver() = default;
};

// A value as a reading takes it: the value in place (borrowed: valid while
// the container lives), or the object its reference names (kept alive
// here). Empty when there is no value, or a reference that does not
// resolve. The typed views give null, or nothing, for another kind.
class ReadValue {
 public:
  ReadValue() = default;
  explicit ReadValue(const PDFObject* in_place) noexcept : obj_(in_place) {}
  explicit ReadValue(std::shared_ptr<const PDFObject> resolved) noexcept
      : holder_(std::move(resolved)), obj_(holder_.get()) {}

  explicit operator bool() const noexcept { return obj_ != nullptr; }
  const PDFObject* get() const& noexcept { return obj_; }
  const PDFObject& operator*() const& noexcept { return *obj_; }
  const PDFObject* operator->() const& noexcept { return obj_; }
  // The resolved object when the value came through a reference.
  const std::shared_ptr<const PDFObject>& holder() const noexcept { return holder_; }

  const Dict* dict() const& noexcept { return obj_ ? obj_->if_dict() : nullptr; }
  const Array* array() const& noexcept { return obj_ ? obj_->if_array() : nullptr; }
  const std::string* name() const& noexcept { return obj_ ? obj_->if_name() : nullptr; }
  const Bytes* string() const& noexcept { return obj_ ? obj_->if_string() : nullptr; }
  const PDFStream* stream() const& noexcept { return obj_ ? obj_->if_stream() : nullptr; }
  // The views borrow from this value, which may be what keeps a resolved
  // object alive: taking one from a temporary would dangle once the
  // temporary is gone, so only a named value hands them out.
  const PDFObject* get() const&& = delete;
  const PDFObject& operator*() const&& = delete;
  const PDFObject* operator->() const&& = delete;
  const Dict* dict() const&& = delete;
  const Array* array() const&& = delete;
  const std::string* name() const&& = delete;
  const Bytes* string() const&& = delete;
  const PDFStream* stream() const&& = delete;
  std::optional<std::int64_t> integer() const noexcept;
  // An integer or a real, as a double.
  std::optional<double> number() const noexcept;
  std::optional<bool> boolean() const noexcept;
  // A name, and that one.
  bool is_name(std::string_view text) const noexcept {
    const std::string* n = name();
    return n && *n == text;
  }

 private:
  std::shared_ptr<const PDFObject> holder_;
  const PDFObject* obj_ = nullptr;
};

// `value` itself unless it is a reference, else what `resolver` resolves it
// to; a null `value` reads as absent. A resolver that hands back another
// reference is followed no further than the document would go.
ReadValue read_value(const PDFObject* value, const ValueResolver* resolver);
ReadValue read_value(const PDFObject& value, const ValueResolver* resolver);
// The entry `key` of a dictionary (or stream dictionary), read so.
ReadValue read_entry(const Dict& dict, std::string_view key, const ValueResolver* resolver);
ReadValue read_entry(const PDFStream& stream, std::string_view key, const ValueResolver* resolver);
// The first of `keys` the stream dictionary has (PDFStream::get_any), read so.
ReadValue read_any(const PDFStream& stream, std::initializer_list<std::string_view> keys,
                   const ValueResolver* resolver);
// Element `index` of an array, read so (absent past the end).
ReadValue read_element(const Array& array, std::size_t index, const ValueResolver* resolver);
// The first out.size() elements of `array`, each a number read so (boxes,
// matrices); false when the array is shorter or one of them is no number,
// and `out` is then not to be used.
bool read_numbers(const Array& array, std::span<double> out, const ValueResolver* resolver);

// The entry `key` as the file wrote it, a reference left as one. Only for
// the trailer's entries, a cross-reference stream's own entries, an object
// stream's header, and /Length where the stream reader takes it as written
// (the values read while the objects that references name are being
// found), and where the reference itself is what is read: the object an
// entry names, by which a reading shared among its users is kept.
const PDFObject* entry_as_written(const Dict& dict, std::string_view key);

}  // namespace vantrel::model
