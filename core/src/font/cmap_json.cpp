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

// CMapJson::parse calls the parser with reallocation turned off, so the parser reads the caller's
// buffer in place and may read up to SIMDJSON_PADDING bytes past the text; the data file reader
// supplies kJsonPadding bytes, and this check keeps those two amounts in step.
static_assert(simdjson::SIMDJSON_PADDING <= kJsonPadding, "the data file reader pads too little for the JSON parser");

// CIDs are stored as 32-bit values, so any larger JSON integer or decimal key is refused instead
// of being truncated.
constexpr std::uint64_t kMaxCid = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void fail(std::string message) { throw PdfError::invalid_argument(std::move(message)); }

// Produces "failed to parse <path>: <reason>", the form the header promises for parse failures;
// other failures use fail and carry no path.
[[noreturn]] void fail_parse(std::string_view path_text, std::string_view reason) {
  std::string m = "failed to parse ";
  m += path_text;
  m += ": ";
  m += reason;
  fail(std::move(m));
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
  // string_view comparison is bytewise, so "10" sorts before "9"; stability keeps duplicate keys
  // in document order, so the later duplicate is handled last.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const dom::key_value_pair& a, const dom::key_value_pair& b) { return a.key < b.key; });
  return entries;
}

// The value as a CID when it is a JSON integer that is not negative.
bool non_negative_integer(dom::element v, std::uint64_t& out) {
  // Only integer types count: 5.0 is a DOUBLE and is refused, and values above INT64_MAX arrive as
  // UINT64.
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

// Adds the codes of a code tree, depth first; `prefix` holds the bytes of
// the path so far. The parser's depth cap bounds the recursion.
void parse_code2cid_json(dom::element value, std::string& prefix, CMap& cmap) {
  dom::object obj;
  if (value.get_object().get(obj)) fail("CODE2CID must be an object");
  for (const dom::key_value_pair& kv : sorted_entries(obj)) {
    std::uint64_t byte = 0;
    // Keys are parsed up to 65535 so that the messages differ: "300" reports out of range, while
    // "70000" or "x" reports not an int.
    if (!parse_decimal(kv.key, std::numeric_limits<std::uint16_t>::max(), byte))
      fail("CODE2CID key is not int: " + std::string(kv.key));
    if (byte > 255) fail("CODE2CID key out of range: " + std::string(kv.key));
    prefix.push_back(static_cast<char>(byte));
    std::uint64_t cid = 0;
    if (non_negative_integer(kv.value, cid)) {
      if (cid > kMaxCid) fail("CODE2CID cid out of range");
      cmap.add_code2cid(prefix, static_cast<std::uint32_t>(cid));
    } else if (kv.value.is_object()) {
      parse_code2cid_json(kv.value, prefix, cmap);
    } else {
      fail("CODE2CID values must be objects or integers");
    }
    // Restores the prefix for the next sibling key; without it, sibling codes would pile up their
    // bytes.
    prefix.pop_back();
  }
}

}  // namespace

// root points into the parser's internal tape, so both are kept together behind one pointer;
// moving CMapJson moves only the pointer, and root stays valid.
struct CMapJson::Impl {
  dom::parser parser;
  dom::element root;
};

CMapJson::CMapJson(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
CMapJson::CMapJson(CMapJson&&) noexcept = default;
CMapJson& CMapJson::operator=(CMapJson&&) noexcept = default;
CMapJson::~CMapJson() = default;

// The whole text as one JSON value; the parser refuses anything but
// whitespace after it.
CMapJson CMapJson::parse(std::string_view text, std::string_view path_text) {
  auto impl = std::make_unique<Impl>();
  // The parser is sized to this exact text and given the depth cap, so a deeper document fails
  // here with the parser's depth error instead of recursing without limit in parse_code2cid_json.
  if (auto err = impl->parser.allocate(text.size(), limits::kMaxCMapDataDepth); err)
    fail_parse(path_text, simdjson::error_message(err));
  // Passing false means the parser reads `text` where it lies and depends on the padding that
  // follows it in memory.
  auto err = impl->parser.parse(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), false)
                 .get(impl->root);
  if (err) fail_parse(path_text, simdjson::error_message(err));
  return CMapJson(std::move(impl));
}

CMap CMapJson::to_cmap(std::string_view name) const {
  dom::element root = impl_->root;
  dom::object doc;
  dom::element code2cid;
  // A root that is not an object and a missing key both give the same message.
  if (root.get_object().get(doc) || doc["CODE2CID"].get(code2cid)) fail("CODE2CID missing from CMap data");

  bool vertical = CMapDB::is_vertical(name);
  dom::element flag;
  // An IS_VERTICAL that is missing or not a boolean leaves the choice that was made from the name.
  if (!doc["IS_VERTICAL"].get(flag) && flag.is_bool()) vertical = flag.get_bool().value_unsafe();

  CMap cmap;
  cmap.attrs.emplace("CMapName", std::string(name));
  if (vertical) {
    cmap.set_vertical(true);
    cmap.attrs.emplace("WMode", "1");
  }
  std::string prefix;
  parse_code2cid_json(code2cid, prefix, cmap);
  return cmap;
}

UnicodeMapData CMapJson::to_unicode_map(std::string_view name, bool vertical) const {
  dom::element root = impl_->root;
  const char* key = vertical ? "CID2UNICHR_V" : "CID2UNICHR_H";
  dom::object doc;
  dom::element table;
  if (root.get_object().get(doc) || doc[key].get(table)) fail(std::string(key) + " missing from Unicode map");
  dom::object obj;
  if (table.get_object().get(obj)) fail("CID2UNICHR must be an object");

  // The std::map orders the records by number and merges duplicates. Because keys are visited in
  // byte order, "+7" (the '+' byte sorts before '0') comes before "7", and the text of "7" is the
  // one kept.
  std::map<std::uint32_t, std::string> records;
  for (const dom::key_value_pair& kv : sorted_entries(obj)) {
    std::uint64_t cid = 0;
    // With kMaxCid as the limit, the cast to uint32 below cannot lose bits.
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
  // add_cid2unichr must receive the text before it is moved into entries; reversing these two
  // lines would hand the map an emptied string.
  for (auto& [cid, text] : records) {
    out.map.add_cid2unichr(cid, text);
    out.entries.emplace_back(cid, std::move(text));
  }
  return out;
}

}  // namespace vantrel::font
