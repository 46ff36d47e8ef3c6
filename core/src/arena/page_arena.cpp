/*
 * Keeps one page's interned tables: strings, colours, fonts and per-font code texts each live in a
 * vector, found again through an IdIndex keyed by model::seeded_hash. The bytes of strings and
 * colour components are copied into pool_, so callers' buffers need not outlive the call. The
 * index treats id 0 as empty, so every index entry is the vector position plus one. String keys
 * are handed out as that same number, while colour and font slots are handed out as the position
 * itself. reset() rewinds both bump allocators and empties every table and index, keeping their
 * capacity for the next page.
 */
#include "arena/page_arena.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "model/hash.h"

namespace vantrel::arena {

namespace {

[[noreturn]] void bad_key(const char* what) { throw std::out_of_range(what); }

}  // namespace

void PageArena::reset() {
  bump_.rewind();
  pool_.rewind();
  strings_.clear();
  string_index_.clear();
  colors_.clear();
  color_index_.clear();
  fonts_.clear();
  font_index_.clear();
  code_texts_.clear();
  code_index_.clear();
}

StringId PageArena::intern(std::string_view s) {
  const std::uint64_t h = model::seeded_hash(s.data(), s.size());
  // The hash only narrows the search: eq compares the stored bytes, so two different strings with
  // equal hashes still get separate keys.
  const std::uint32_t found = string_index_.find(h, [&](std::uint32_t id) { return strings_[id - 1] == s; });
  if (found != 0) return StringId{found};
  if (strings_.size() >= std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("Failed to get or intern string");
  }
  const char* bytes = pool_.copy_bytes(s.data(), s.size());
  strings_.emplace_back(bytes, s.size());
  const auto id = static_cast<std::uint32_t>(strings_.size());
  string_index_.insert(h, id);
  return StringId{id};
}

ColorId PageArena::intern_color(std::span<const double> components) {
  const std::size_t bytes = components.size() * sizeof(double);
  // The key is the components' bit patterns, so compare and hash raw bytes.
  const std::uint64_t h = model::seeded_hash(components.data(), bytes);
  const std::uint32_t found = color_index_.find(h, [&](std::uint32_t id) {
    const std::span<const double> c = colors_[id - 1];
    return c.size() == components.size() && (bytes == 0 || std::memcmp(c.data(), components.data(), bytes) == 0);
  });
  // The index holds position + 1, never 0, while the colour id returned is the position itself, so
  // a page's first colour is 0.
  if (found != 0) return found - 1;
  if (colors_.size() >= std::numeric_limits<std::uint32_t>::max() - 1) {
    throw std::length_error("too many colours on one page");
  }
  double* stored = nullptr;
  // An empty colour stores a null span and takes nothing from the pool; a lookup matches it by
  // size alone, since bytes is then 0 and memcmp is skipped.
  if (!components.empty()) {
    stored = static_cast<double*>(pool_.allocate(bytes, alignof(double)));
    std::memcpy(stored, components.data(), bytes);
  }
  colors_.emplace_back(stored, components.size());
  const ColorId id = colors_.size() - 1;
  color_index_.insert(h, static_cast<std::uint32_t>(id + 1));
  return id;
}

std::string_view PageArena::resolve(StringId id) const {
  if (id.value == 0 || id.value > strings_.size()) bad_key("Failed to resolve string key");
  return strings_[id.value - 1];
}

std::span<const double> PageArena::color(ColorId id) const {
  if (id >= colors_.size()) bad_key("colour id outside the colour table");
  return colors_[id];
}

std::uint32_t PageArena::font_slot(const std::shared_ptr<const void>& font) {
  const void* p = font.get();
  // Fonts are keyed by address; fonts_ holds a shared_ptr to each, so no other font can take that
  // address before reset.
  const std::uint64_t h = model::seeded_hash(&p, sizeof p);
  const std::uint32_t found = font_index_.find(h, [&](std::uint32_t id) { return fonts_[id - 1].get() == p; });
  if (found != 0) return found - 1;
  fonts_.push_back(font);
  const auto id = static_cast<std::uint32_t>(fonts_.size());
  font_index_.insert(h, id);
  return id - 1;
}

StringId& PageArena::code_text_slot(std::uint32_t font, std::uint64_t code) {
  const std::uint64_t key[2] = {code, font};
  const std::uint64_t h = model::seeded_hash(key, sizeof key);
  const std::uint32_t found = code_index_.find(h, [&](std::uint32_t id) {
    const CodeText& c = code_texts_[id - 1];
    return c.code == code && c.font == font;
  });
  if (found != 0) return code_texts_[found - 1].text;
  code_texts_.push_back(CodeText{code, font, StringId{}});
  code_index_.insert(h, static_cast<std::uint32_t>(code_texts_.size()));
  return code_texts_.back().text;
}

}  // namespace vantrel::arena
