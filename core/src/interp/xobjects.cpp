/*
 * Builds the pieces of image and form handling that need only tokens or objects: a bounding box
 * read as four numbers, an inline image's token dictionary turned into a stream dictionary under
 * the full key names, and a trace on standard error that an environment variable switches on.
 */
#include "interp/xobjects.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantrel::interp {

using model::PDFObject;
using parser::PSToken;

namespace {

// A scalar token as an object; none for keywords, arrays and dictionaries.
std::optional<PDFObject> scalar(const PSToken& t) {
  switch (t.kind()) {
    case parser::TokenKind::Int:
      return PDFObject(*t.if_int());
    case parser::TokenKind::Real:
      return PDFObject(*t.if_real());
    case parser::TokenKind::Bool:
      return PDFObject(*t.if_bool());
    case parser::TokenKind::Literal:
      return PDFObject::name(*t.if_literal());
    case parser::TokenKind::String:
      return PDFObject::string(*t.if_string());
    default:
      return std::nullopt;
  }
}

// Arrays keep only their scalar elements, so [1 [2] 3] becomes [1 3]; a dictionary keeps every key
// but stores the null object for a value that is not a scalar.
PDFObject image_value(const PSToken& t) {
  if (auto s = scalar(t)) return std::move(*s);
  if (const PSToken::Array* a = t.if_array()) {
    model::Array out;
    for (const PSToken& e : *a)
      if (auto s = scalar(e)) out.push_back(std::move(*s));
    return PDFObject(std::move(out));
  }
  if (const PSToken::Dict* d = t.if_dict()) {
    model::Dict out;
    for (const auto& [k, e] : *d) {
      auto s = scalar(e);
      out.insert_or_assign(k, s ? std::move(*s) : PDFObject());
    }
    return PDFObject(std::move(out));
  }
  return PDFObject();  // a keyword
}

std::string_view expand_key(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
      {"BPC", "BitsPerComponent"}, {"CS", "ColorSpace"}, {"IM", "ImageMask"}, {"DP", "DecodeParms"},
      {"F", "Filter"},             {"H", "Height"},      {"W", "Width"},
  };
  // The match is exact and case-sensitive; a key not in the table is stored as written.
  for (const auto& [written, stored] : kKeys)
    if (key == written) return stored;
  return key;
}

}  // namespace

std::optional<Rect> parse_bbox(const PDFObject* bbox, const model::ValueResolver* resolver) {
  const model::ReadValue v = model::read_value(bbox, resolver);
  const model::Array* a = v.array();
  Rect r{};
  // Fails when the value is not an array or read_numbers cannot fill the rectangle from it.
  if (!a || !model::read_numbers(*a, r, resolver)) return std::nullopt;
  return r;
}

model::PDFStream inline_image_stream(const PSToken::Dict& dict, std::string data) {
  model::Dict attrs;
  // With insert_or_assign, when a short and a long key both appear (W and Width), the one met
  // later in the dictionary's iteration order wins.
  for (const auto& [key, value] : dict) attrs.insert_or_assign(std::string(expand_key(key)), image_value(value));
  return model::PDFStream(std::move(attrs), std::move(data));
}

std::string inline_image_name(std::size_t id) { return "inline" + std::to_string(id); }

bool debug_xobj_enabled() {
  const char* v = std::getenv("VANTREL_DEBUG_XOBJ");
  return v && std::strcmp(v, "1") == 0;
}

void trace_xobj(std::string_view line) {
  if (!debug_xobj_enabled()) return;
  std::string out(line);
  // The line feed is added first so the whole line goes out in one fwrite call.
  out += '\n';
  // A failed write to standard error is not worth reporting anywhere.
  (void)std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace vantrel::interp
