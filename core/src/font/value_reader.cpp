#include "font/value_reader.h"

#include "error/input_limits.h"

namespace vantrel::font {

using model::PDFObject;

ResolvedObject ValueReader::resolve(const PDFObject& obj) const {
  if (!obj.is_ref() || resolver_ == nullptr || !*resolver_) return nullptr;
  ResolvedObject cur = (*resolver_)(*obj.if_ref());
  // The document follows chains itself; a resolver that hands back another
  // reference is followed no further than a document would go.
  for (std::size_t depth = 0; cur && cur->is_ref(); ++depth) {
    if (depth >= limits::kMaxFetchDepth) return nullptr;
    cur = (*resolver_)(*cur->if_ref());
  }
  return cur;
}

const PDFObject* ValueReader::value(const PDFObject* obj) const {
  if (obj == nullptr || !obj->is_ref()) return obj;
  ResolvedObject r = resolve(*obj);
  if (!r) return nullptr;
  kept_.push_back(std::move(r));
  return kept_.back().get();
}

const PDFObject* ValueReader::get(const model::Dict& d, std::string_view key) const {
  auto it = d.find(key);
  return it == d.end() ? nullptr : value(&it->second);
}

const model::Dict* ValueReader::dict(const PDFObject* obj) const {
  const PDFObject* v = value(obj);
  return v ? v->if_dict() : nullptr;
}

const model::Array* ValueReader::array(const PDFObject* obj) const {
  const PDFObject* v = value(obj);
  return v ? v->if_array() : nullptr;
}

const std::string* ValueReader::name(const PDFObject* obj) const {
  const PDFObject* v = value(obj);
  return v ? v->if_name() : nullptr;
}

std::optional<double> ValueReader::number(const PDFObject* obj) const {
  if (obj == nullptr) return std::nullopt;
  // A number is copied out, so what a reference named need not be kept.
  ResolvedObject holder;
  if (obj->is_ref()) {
    holder = resolve(*obj);
    obj = holder.get();
    if (obj == nullptr) return std::nullopt;
  }
  if (obj->is_int()) return static_cast<double>(std::get<std::int64_t>(obj->value()));
  if (obj->is_real()) return std::get<double>(obj->value());
  return std::nullopt;
}

std::optional<std::int64_t> ValueReader::integer(const PDFObject* obj) const {
  if (obj == nullptr) return std::nullopt;
  ResolvedObject holder;
  if (obj->is_ref()) {
    holder = resolve(*obj);
    obj = holder.get();
    if (obj == nullptr) return std::nullopt;
  }
  if (obj->is_int()) return std::get<std::int64_t>(obj->value());
  return std::nullopt;
}

}  // namespace vantrel::font
