// Readable one-line dumps of tokens and objects, so that test tables can
// state expected lexer and parser output as text.
#pragma once

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "model/objects.h"
#include "parser/ps_token.h"

namespace vantrel::testing {

// Printable ASCII other than backslash is kept; every other byte becomes \xNN. A backslash in a
// dump therefore always starts an escape.
inline std::string escape_bytes(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Without a format, to_chars writes the shortest text that reads back to the same double: 0.5 as
// "0.5", and 2^63 as "9223372036854775808".
inline std::string real_text(double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

// Entries are sorted by their whole "key:value" text, so the dump does not depend on the map's
// iteration order.
template <class Map, class F>
std::string dump_map(const Map& m, F&& dump_value) {
  std::vector<std::string> items;
  for (auto& [k, v] : m) items.push_back(escape_bytes(k) + ":" + dump_value(v));
  std::sort(items.begin(), items.end());
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? " " : "") + items[i];
  return out + "}";
}

// i12 r0.5 true /Name kw:Tj (bytes) [a b] {K:v}
inline std::string dump(const parser::PSToken& t) {
  using parser::TokenKind;
  switch (t.kind()) {
    case TokenKind::Int:
      // Token integers get an "i" prefix. PDFObject integers below are written bare, and only
      // their reals are marked with "r".
      return "i" + std::to_string(*t.if_int());
    case TokenKind::Real:
      return "r" + real_text(*t.if_real());
    case TokenKind::Bool:
      return *t.if_bool() ? "true" : "false";
    case TokenKind::Literal:
      return "/" + escape_bytes(*t.if_literal());
    case TokenKind::Keyword:
      // Keywords are shown by display_name, whether they are named ones like Tj or made from
      // bytes.
      return "kw:" + t.if_keyword()->display_name();
    case TokenKind::String:
      return "(" + escape_bytes(*t.if_string()) + ")";
    case TokenKind::Array: {
      std::string out = "[";
      bool first = true;
      for (auto& e : *t.if_array()) {
        out += (first ? "" : " ") + dump(e);
        first = false;
      }
      return out + "]";
    }
    case TokenKind::Dict:
      return dump_map(*t.if_dict(), [](const parser::PSToken& v) { return dump(v); });
  }
  // Reached only if the kind is none of the cases above.
  return "?";
}

// 12 0.5 true /Name (bytes) [a b] {K:v} null 1_0_R stream{...}
inline std::string dump(const model::PDFObject& o) {
  using model::ObjKind;
  switch (o.kind()) {
    case ObjKind::Null:
      return "null";
    case ObjKind::Bool:
      return o.as_bool() ? "true" : "false";
    case ObjKind::Int:
      return std::to_string(o.as_int());
    case ObjKind::Real:
      return "r" + real_text(o.as_num());
    case ObjKind::Name:
      return "/" + escape_bytes(o.as_name());
    case ObjKind::String:
      return "(" + escape_bytes(o.as_string()) + ")";
    case ObjKind::Array: {
      std::string out = "[";
      bool first = true;
      for (auto& e : o.as_array()) {
        out += (first ? "" : " ") + dump(e);
        first = false;
      }
      return out + "]";
    }
    case ObjKind::Dict:
      return dump_map(o.as_dict(), [](const model::PDFObject& v) { return dump(v); });
    case ObjKind::Stream:
      // A stream shows only its attributes, not its data.
      return "stream" + dump_map(o.as_stream().attrs, [](const model::PDFObject& v) { return dump(v); });
    case ObjKind::Ref:
      // Underscores keep a reference as one word in the dump, "1_0_R" instead of "1 0 R".
      return std::to_string(o.as_ref().objid) + "_" + std::to_string(o.as_ref().genno) + "_R";
  }
  return "?";
}

// Test names for parameterised tables: the case's `name` as an identifier.
struct CaseName {
  // Every character that is not an ASCII letter or digit becomes '_', and the case's index is
  // appended so names stay unique: "nested array" at index 1 gives "nested_array_1".
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string n = info.param.name;
    for (char& c : n)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
    return n + "_" + std::to_string(info.index);
  }
};

}  // namespace vantrel::testing
