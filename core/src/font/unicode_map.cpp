#include "font/unicode_map.h"

#include <algorithm>

namespace vantrel::font {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string decode_utf16be(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) -> std::uint32_t {
    return (std::uint32_t{static_cast<unsigned char>(bytes[2 * i])} << 8) |
           static_cast<unsigned char>(bytes[2 * i + 1]);
  };
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      std::uint32_t lo = unit(i + 1);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    append_utf8(out, u);
  }
  return out;
}

void UnicodeMap::add_cid2unichr(std::uint32_t cid, std::string text) {
  auto it = cid2unichr.find(cid);
  if (it == cid2unichr.end()) {
    cid2unichr.emplace(cid, std::move(text));
    return;
  }
  if (text == "\xC2\xA0" && it->second == " ") return;
  it->second = std::move(text);
}

void UnicodeMap::add_cid2unichr_bytes(std::uint32_t cid, std::string_view utf16be) {
  cid2unichr.insert_or_assign(cid, decode_utf16be(utf16be));
}

void UnicodeMap::add_bf_range(std::uint32_t cid_start, std::uint32_t cid_end, std::string_view utf16be) {
  ranges.push_back(BfRange{cid_start, cid_end, std::string(utf16be)});
}

std::optional<std::string> UnicodeMap::get_unichr(std::uint32_t cid) const {
  if (!cid2unichr.empty()) {
    auto it = cid2unichr.find(cid);
    if (it != cid2unichr.end()) return it->second;
  }
  for (const auto& r : ranges) {
    if (r.cid_start <= cid && cid <= r.cid_end) {
      const std::string& d = r.unicode_bytes;
      const std::size_t len = d.size();
      const std::size_t k = std::min<std::size_t>(len, 4);
      if (k == 0) return std::string();
      std::uint32_t v = 0;
      for (std::size_t i = len - k; i < len; ++i) v = (v << 8) | static_cast<unsigned char>(d[i]);
      v += cid - r.cid_start;  // wraps modulo 2^32, then keeps the low 8k bits below
      char buf[32];
      std::string dest;
      std::string_view src;
      if (len <= sizeof buf) {
        std::copy(d.begin(), d.end(), buf);
        src = std::string_view(buf, len);
      } else {
        dest = d;
        src = dest;
      }
      char* p = len <= sizeof buf ? buf : dest.data();
      for (std::size_t i = 0; i < k; ++i) {
        p[len - 1 - i] = static_cast<char>(v & 0xFF);
        v >>= 8;
      }
      return decode_utf16be(src);
    }
  }
  return std::nullopt;
}

std::optional<std::string> IdentityUnicodeMap::get_unichr(std::uint32_t cid) const {
  if (!is_unicode_scalar(cid)) return std::nullopt;
  std::string s;
  append_utf8(s, cid);
  return s;
}

std::optional<std::string> DynUnicodeMap::get_unichr(std::uint32_t cid) const {
  return std::visit([cid](const auto& m) { return m.get_unichr(cid); }, value);
}

UnicodeMap create_jis_unicode_map() {
  UnicodeMap m;
  auto put = [&m](std::uint32_t code, char32_t cp) {
    std::string s;
    append_utf8(s, cp);
    m.add_cid2unichr(code, std::move(s));
  };
  for (std::uint32_t c = 0x2421; c <= 0x2473; ++c) put(c, 0x3041 + (c - 0x2421));
  for (std::uint32_t c = 0x2521; c <= 0x2576; ++c) put(c, 0x30A1 + (c - 0x2521));
  static constexpr char32_t kRow16[] = {0x4E9C, 0x5516, 0x5A03, 0x963F, 0x54C0, 0x611B, 0x6328};
  for (std::uint32_t i = 0; i < 7; ++i) put(0x3021 + i, kRow16[i]);
  return m;
}

}  // namespace vantrel::font
