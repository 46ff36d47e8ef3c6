/*
 * Each reader here finds the stored value (a dictionary entry, an array element or a stream entry)
 * and hands it to read_value. read_value returns the value in place, or asks the resolver for a
 * reference's object and keeps that result alive inside the ReadValue. The typed views of
 * ReadValue check the variant's kind and give nothing for another kind or for an empty value.
 */
#include "model/resolver.h"

#include "error/input_limits.h"

namespace vantrel::model {

std::optional<std::int64_t> ReadValue::integer() const noexcept {
  if (const auto* i = obj_ ? std::get_if<std::int64_t>(&obj_->value()) : nullptr) return *i;
  return std::nullopt;
}

std::optional<double> ReadValue::number() const noexcept {
  if (!obj_) return std::nullopt;
  // An integer widens to a double, so a width written 10 reads as 10.0. number() accepts both
  // kinds, while integer() accepts only the int64 kind.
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
  // Without a resolver a reference cannot be followed, so it reads as absent rather than as the
  // reference itself.
  if (!resolver) return ReadValue();
  std::shared_ptr<const PDFObject> target = resolver->resolve_value(*ref);
  // The document follows chains itself; a resolver that hands back another
  // reference is followed as far as the document would follow one.
  for (std::size_t depth = 0; target && target->is_ref(); ++depth) {
    // Each further reference costs one step, and at kMaxFetchDepth steps the chain reads as
    // absent, so a resolver that keeps returning references cannot loop forever.
    if (depth >= limits::kMaxFetchDepth) return ReadValue();
    target = resolver->resolve_value(*target->if_ref());
  }
  if (!target) return ReadValue();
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

bool read_numbers(const Array& array, std::span<double> out, const ValueResolver* resolver) {
  // Elements past out.size() are ignored: a six-element array read into four doubles succeeds with
  // its first four.
  if (array.size() < out.size()) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::optional<double> n = read_value(&array[i], resolver).number();
    if (!n) return false;
    out[i] = *n;
  }
  return true;
}

const PDFObject* entry_as_written(const Dict& dict, std::string_view key) {
  auto it = dict.find(key);
  return it == dict.end() ? nullptr : &it->second;
}

ReadValue read_element(const Array& array, std::size_t index, const ValueResolver* resolver) {
  return index < array.size() ? read_value(&array[index], resolver) : ReadValue();
}

}  // namespace vantrel::model
