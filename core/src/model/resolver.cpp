#include "model/resolver.h"

namespace vantrel::model {

std::optional<std::int64_t> ReadValue::integer() const noexcept {
  if (const auto* i = obj_ ? std::get_if<std::int64_t>(&obj_->value()) : nullptr) return *i;
  return std::nullopt;
}

std::optional<double> ReadValue::number() const noexcept {
  if (!obj_) return std::nullopt;
  if (const auto* i = std::get_if<std::int64_t>(&obj_->value())) return static_cast<double>(*i);
  if (const auto* r = std::get_if<double>(&obj_->value())) return *r;
  return std::nullopt;
}

std::optional<bool> ReadValue::boolean() const noexcept {
  if (const auto* b = obj_ ? std::get_if<bool>(&obj_->value()) : nullptr) return *b;
  return std::nullopt;
}

ReadValue read_value(const PDFObject* value, const ValueResolver* resolver) {
  if (!value) return ReadValue();
  const PDFObjRef* ref = value->if_ref();
  if (!ref) return ReadValue(value);
  if (!resolver) return ReadValue();
  std::shared_ptr<const PDFObject> target = resolver->resolve_value(*ref);
  // A resolver never hands back a reference; one that did would be read as
  // a value of no kind the readings take, so it counts as absent.
  if (!target || target->is_ref()) return ReadValue();
  return ReadValue(std::move(target));
}

ReadValue read_value(const PDFObject& value, const ValueResolver* resolver) { return read_value(&value, resolver); }

ReadValue read_entry(const Dict& dict, std::string_view key, const ValueResolver* resolver) {
  auto it = dict.find(key);
  return it == dict.end() ? ReadValue() : read_value(&it->second, resolver);
}

ReadValue read_entry(const PDFStream& stream, std::string_view key, const ValueResolver* resolver) {
  return read_value(stream.get(key), resolver);
}

ReadValue read_any(const PDFStream& stream, std::initializer_list<std::string_view> keys,
                   const ValueResolver* resolver) {
  return read_value(stream.get_any(keys), resolver);
}

ReadValue read_element(const Array& array, std::size_t index, const ValueResolver* resolver) {
  return index < array.size() ? read_value(&array[index], resolver) : ReadValue();
}

}  // namespace vantrel::model
