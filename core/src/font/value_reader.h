// Reading the values of a font's dictionaries as though every value given by
// reference stood in place. The font layer cannot reach the document, so the
// caller that can hands it the document as a model::ValueResolver: its own
// resolving path, with its guards against cycles and deep chains. Without
// one, a reference reads as absent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects.h"
#include "model/resolver.h"

namespace vantrel::font {

// The reading rule (model::read_value) for the many lookups a font makes,
// handing out plain pointers: what it resolves stays alive as long as the
// reader, so the pointers stay valid until then.
class ValueReader {
 public:
  explicit ValueReader(const model::ValueResolver* resolver = nullptr) noexcept : resolver_(resolver) {}
  ValueReader(const ValueReader&) = delete;
  ValueReader& operator=(const ValueReader&) = delete;

  // The value itself when direct, else what its reference names; null for
  // null and for a reference that cannot be resolved.
  const model::PDFObject* value(const model::PDFObject* obj) const;
  // The entry `key` of `d`, read as value() reads it.
  const model::PDFObject* get(const model::Dict& d, std::string_view key) const;

  // Values of one kind; nothing (null) for every other kind.
  const model::Dict* dict(const model::PDFObject* obj) const {
    const model::PDFObject* v = value(obj);
    return v ? v->if_dict() : nullptr;
  }
  const model::Array* array(const model::PDFObject* obj) const {
    const model::PDFObject* v = value(obj);
    return v ? v->if_array() : nullptr;
  }
  const std::string* name(const model::PDFObject* obj) const {
    const model::PDFObject* v = value(obj);
    return v ? v->if_name() : nullptr;
  }
  // Copied out, so what a reference named need not be kept.
  std::optional<double> number(const model::PDFObject* obj) const { return read(obj).number(); }
  std::optional<std::int64_t> integer(const model::PDFObject* obj) const { return read(obj).integer(); }

  const model::ValueResolver* resolver() const noexcept { return resolver_; }

 private:
  // `obj` read by the rule, holding what a reference named.
  model::ReadValue read(const model::PDFObject* obj) const { return model::read_value(obj, resolver_); }
  const model::PDFObject* keep(model::ReadValue v) const;

  const model::ValueResolver* resolver_;
  mutable std::vector<std::shared_ptr<const model::PDFObject>> kept_;
};

}  // namespace vantrel::font
