// Reading the values of a font's dictionaries as though every value given by
// reference stood in place. The font layer cannot reach the document, so the
// caller that can hands it a resolver: the document's own resolving path,
// with its guards against cycles and deep chains. Without one, a reference
// reads as absent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects.h"

namespace vantrel::font {

using ResolvedObject = std::shared_ptr<const model::PDFObject>;

// The object an indirect reference names; null when it cannot be resolved.
using RefResolver = std::function<ResolvedObject(const model::PDFObjRef&)>;

// Resolves references before reading a value. What it resolves stays alive
// as long as the reader, so the pointers it hands out stay valid until then.
class ValueReader {
 public:
  explicit ValueReader(const RefResolver* resolver = nullptr) noexcept : resolver_(resolver) {}
  ValueReader(const ValueReader&) = delete;
  ValueReader& operator=(const ValueReader&) = delete;

  // The value itself when direct, else what its reference names; null for
  // null and for a reference that cannot be resolved.
  const model::PDFObject* value(const model::PDFObject* obj) const;
  // The entry `key` of `d`, read as value() reads it.
  const model::PDFObject* get(const model::Dict& d, std::string_view key) const;

  // Values of one kind; nothing (null) for every other kind.
  const model::Dict* dict(const model::PDFObject* obj) const;
  const model::Array* array(const model::PDFObject* obj) const;
  const std::string* name(const model::PDFObject* obj) const;
  std::optional<double> number(const model::PDFObject* obj) const;
  std::optional<std::int64_t> integer(const model::PDFObject* obj) const;

  // What the reference `obj` names, held by the caller alone (for reading
  // many elements without keeping each); null as value() gives it.
  ResolvedObject resolve(const model::PDFObject& obj) const;

  const RefResolver* resolver() const noexcept { return resolver_; }

 private:

  const RefResolver* resolver_;
  mutable std::vector<ResolvedObject> kept_;
};

}  // namespace vantrel::font
