#include "font/value_reader.h"

#include "error/input_limits.h"

namespace vantrel::font {

using model::PDFObject;

ResolvedObject ValueReader::resolve(const PDFObject& obj) const {
  if (!obj.is_ref() || resolver_ == nullptr) return nullptr;
  ResolvedObject cur = resolver_->resolve_value(*obj.if_ref());
  // The document follows chains itself; a resolver that hands back another
  // reference is followed no further than a document would go.
  for (std::size_t depth = 0; cur && cur->is_ref(); ++depth) {
    if (depth >= limits::kMaxFetchDepth) return nullptr;
    cur = resolver_->resolve_value(*cur->if_ref());
  }
  return cur;
}

model::ReadValue ValueReader::read(const PDFObject* obj) const {
  if (obj == nullptr || !obj->is_ref()) return model::ReadValue(obj);
  ResolvedObject r = resolve(*obj);
  return r ? model::ReadValue(std::move(r)) : model::ReadValue();
}

const PDFObject* ValueReader::value(const PDFObject* obj) const {
  model::ReadValue v = read(obj);
  if (v.holder()) kept_.push_back(v.holder());
  return v.get();
}

const PDFObject* ValueReader::get(const model::Dict& d, std::string_view key) const {
  auto it = d.find(key);
  return it == d.end() ? nullptr : value(&it->second);
}

}  // namespace vantrel::font
