#include "font/simple_encoding.h"

namespace vantrel::font {

std::vector<DiffEntry> parse_differences(const model::PDFObject* diffs) {
  std::vector<DiffEntry> out;
  const model::Array* arr = diffs ? diffs->if_array() : nullptr;
  if (arr == nullptr) return out;
  out.reserve(arr->size());
  for (const auto& item : *arr) {
    if (item.is_int()) {
      auto v = std::get<std::int64_t>(item.value());
      if (v >= 0 && v <= 255) out.push_back(DiffEntry::code(static_cast<std::uint8_t>(v)));
    } else if (const auto* n = item.if_name()) {
      out.push_back(DiffEntry::name(*n));
    }
  }
  return out;
}

std::optional<EncodingMap> build_font_encoding(const model::PDFObject& encoding) {
  if (const auto* name = encoding.if_name()) return EncodingDB::get_encoding(*name);
  if (const auto* dict = encoding.if_dict()) {
    std::string_view base = "StandardEncoding";
    if (auto it = dict->find("BaseEncoding"); it != dict->end()) {
      if (const auto* n = it->second.if_name()) base = *n;
    }
    auto it = dict->find("Differences");
    auto diffs = parse_differences(it != dict->end() ? &it->second : nullptr);
    return EncodingDB::get_encoding(base, &diffs);
  }
  return std::nullopt;
}

}  // namespace vantrel::font
