// The one translation unit that includes simdjson.
#include "font/cmap_json.h"

#include <algorithm>
#include <limits>
#include <map>

#include <simdjson.h>

#include "error/error.h"
#include "error/input_limits.h"

namespace vantrel::font {
namespace {

namespace dom = simdjson::dom;

static_assert(simdjson::SIMDJSON_PADDING <= kJsonPadding, "the data file reader pads too little for the JSON parser");

constexpr std::uint64_t kMaxCid = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void fail(std::string message) { throw PdfError::invalid_argument(std::move(message)); }

[[noreturn]] void fail_parse(std::string_view path_text, std::string_view reason) {
  std::string m = "failed to parse ";
  m += path_text;
  m += ": ";
  m += reason;
  fail(std::move(m));
}

// The whole text as one JSON value; the parser refuses anything but
// whitespace after it.
dom::element parse(dom::parser& parser, std::string_view json, std::string_view path_text) {
  if (auto err = parser.allocate(json.size(), limits::kMaxCMapDataDepth); err)
    fail_parse(path_text, simdjson::error_message(err));
  dom::element root;
  auto err = parser.parse(reinterpret_cast<const std::uint8_t*>(json.data()), json.size(), false).get(root);
  if (err) fail_parse(path_text, simdjson::error_message(err));
  return root;
}

// An optional "+" then decimal digits only, no larger than `max`.
bool parse_decimal(std::string_view s, std::uint64_t max, std::uint64_t& out) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > max) return false;
  }
  out = v;
  return true;
}

// The object's entries in ascending byte order of their keys; equal keys
// keep their document order.
std::vector<dom::key_value_pair> sorted_entries(dom::object obj) {
  std::vector<dom::key_value_pair> entries;
  entries.reserve(obj.size());
  for (dom::key_value_pair kv : obj) entries.push_back(kv);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const dom::key_value_pair& a, const dom::key_value_pair& b) { return a.key < b.key; });
  return entries;
}

// The value as a CID when it is a JSON integer that is not negative.
bool non_negative_integer(dom::element v, std::uint64_t& out) {
  switch (v.type()) {
    case dom::element_type::UINT64:
      out = v.get_uint64().value_unsafe();
      return true;
    case dom::element_type::INT64: {
      std::int64_t i = v.get_int64().value_unsafe();
      if (i < 0) return false;
      out = static_cast<std::uint64_t>(i);
      return true;
    }
    default:
      return false;
  }
}

// Depth first; the parser's depth cap bounds the recursion.
void add_code_tree(dom::element value, std::string& prefix, CMap& cmap) {
  dom::object obj;
  if (value.get_object().get(obj)) fail("CODE2CID must be an object");
  for (const dom::key_value_pair& kv : sorted_entries(obj)) {
    std::uint64_t byte = 0;
    if (!parse_decimal(kv.key, std::numeric_limits<std::uint16_t>::max(), byte))
      fail("CODE2CID key is not int: " + std::string(kv.key));
    if (byte > 255) fail("CODE2CID key out of range: " + std::string(kv.key));
    prefix.push_back(static_cast<char>(byte));
    std::uint64_t cid = 0;
    if (non_negative_integer(kv.value, cid)) {
      if (cid > kMaxCid) fail("CODE2CID cid out of range");
      cmap.add_code2cid(prefix, static_cast<std::uint32_t>(cid));
    } else if (kv.value.is_object()) {
      add_code_tree(kv.value, prefix, cmap);
    } else {
      fail("CODE2CID values must be objects or integers");
    }
    prefix.pop_back();
  }
}

}  // namespace

CMap cmap_from_json(std::string_view json, std::string_view path_text, std::string_view name) {
  dom::parser parser;
  dom::element root = parse(parser, json, path_text);
  dom::object doc;
  dom::element code2cid;
  if (root.get_object().get(doc) || doc["CODE2CID"].get(code2cid)) fail("CODE2CID missing from CMap data");

  bool vertical = CMapDB::is_vertical(name);
  dom::element flag;
  if (!doc["IS_VERTICAL"].get(flag) && flag.is_bool()) vertical = flag.get_bool().value_unsafe();

  CMap cmap;
  cmap.attrs.emplace("CMapName", std::string(name));
  if (vertical) {
    cmap.set_vertical(true);
    cmap.attrs.emplace("WMode", "1");
  }
  std::string prefix;
  add_code_tree(code2cid, prefix, cmap);
  return cmap;
}

UnicodeMapData unicode_map_from_json(std::string_view json, std::string_view path_text, std::string_view name,
                                     bool vertical) {
  dom::parser parser;
  dom::element root = parse(parser, json, path_text);
  const char* key = vertical ? "CID2UNICHR_V" : "CID2UNICHR_H";
  dom::object doc;
  dom::element table;
  if (root.get_object().get(doc) || doc[key].get(table)) fail(std::string(key) + " missing from Unicode map");
  dom::object obj;
  if (table.get_object().get(obj)) fail("CID2UNICHR must be an object");

  std::map<std::uint32_t, std::string> records;
  for (const dom::key_value_pair& kv : sorted_entries(obj)) {
    std::uint64_t cid = 0;
    if (!parse_decimal(kv.key, kMaxCid, cid)) fail("CID2UNICHR key is not int: " + std::string(kv.key));
    std::string_view text;
    if (kv.value.get_string().get(text)) fail("CID2UNICHR values must be strings");
    records.insert_or_assign(static_cast<std::uint32_t>(cid), std::string(text));
  }

  UnicodeMapData out;
  out.map.attrs.emplace("CMapName", std::string(name));
  if (vertical) {
    out.map.set_vertical(true);
    out.map.attrs.emplace("WMode", "1");
  }
  out.entries.reserve(records.size());
  for (auto& [cid, text] : records) {
    out.map.add_cid2unichr(cid, text);
    out.entries.emplace_back(cid, std::move(text));
  }
  return out;
}

}  // namespace vantrel::font
