// The per-worker page arena: strings and colours of one page are interned
// once and held as keys, and item lists are bump-allocated and reclaimed
// all at once by reset(), which keeps its memory for the next page.
//
// One PageArena serves one thread for many pages: reset() before each page,
// lend context() to one device, and materialise or consume the page before
// the next reset (every key and list recorded meanwhile dies with it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "arena/bump_allocator.h"
#include "arena/id_index.h"
#include "arena/types.h"

namespace vantrel::arena {

// Read access to the strings and colours of pages recorded in an arena.
// Table extraction is written against it and used with a PageArena or an
// ArenaContext alike. Both stop with std::out_of_range on a key the arena
// did not issue since its last reset.
class ArenaLookup {
 public:
  virtual std::string_view resolve(StringId id) const = 0;
  virtual std::span<const double> color(ColorId id) const = 0;

 protected:
  ArenaLookup() = default;
  ArenaLookup(const ArenaLookup&) = default;
  ArenaLookup& operator=(const ArenaLookup&) = default;
  ~ArenaLookup() = default;
};

class ArenaContext;

class PageArena final : public ArenaLookup {
 public:
  PageArena() = default;
  // Lists recorded in the arena point at it: it stays where it was made.
  PageArena(const PageArena&) = delete;
  PageArena& operator=(const PageArena&) = delete;

  // Prepares for the next page: keys start at 1 again, the colour table is
  // emptied, bump memory is rewound (its latest block kept), and all table
  // capacity is kept.
  void reset();

  ArenaContext context();

  std::pmr::memory_resource* bump() noexcept { return &bump_; }

  // The key of `s`: its existing key, else the next one. Past 2^32 - 1
  // distinct strings it throws std::length_error "Failed to get or intern
  // string".
  StringId intern(std::string_view s);
  // Colours are the same exactly when their component bit patterns are
  // (so 0.0 and -0.0 differ, a NaN matches only its own bits).
  ColorId intern_color(std::span<const double> components);

  std::string_view resolve(StringId id) const override;
  std::span<const double> color(ColorId id) const override;

  std::size_t string_count() const noexcept { return strings_.size(); }
  std::size_t color_count() const noexcept { return colors_.size(); }

  // Text of one character code, interned once per font and page: the slot
  // holds StringId{} until the caller stores the key it interned. A font
  // is registered once per page with font_slot(); the arena keeps it alive
  // until the next reset, so its address cannot be taken by another font
  // in the meantime.
  std::uint32_t font_slot(const std::shared_ptr<const void>& font);
  // The reference is valid until the next code_text_slot() or reset().
  // `code`: whatever number the font's text is keyed by (a CID, or a code
  // with its length).
  StringId& code_text_slot(std::uint32_t font, std::uint64_t code);
  // The key of the code's text, calling make() (which gives the text) and
  // interning its result only the first time the code is seen on the page.
  template <class MakeText>
  StringId intern_code_text(std::uint32_t font, std::uint64_t code, MakeText&& make) {
    StringId& slot = code_text_slot(font, code);
    if (slot.value == 0) slot = intern(make());  // intern() leaves the slots alone
    return slot;
  }

  const BumpAllocator& bump_allocator() const noexcept { return bump_; }

 private:
  BumpAllocator bump_;
  // Interner: bytes of the strings and colour components live in pool_.
  BumpAllocator pool_;
  std::vector<std::string_view> strings_;  // key n at n - 1
  IdIndex string_index_;
  std::vector<std::span<const double>> colors_;
  IdIndex color_index_;
  std::vector<std::shared_ptr<const void>> fonts_;
  IdIndex font_index_;
  struct CodeText {
    std::uint64_t code;
    std::uint32_t font;
    StringId text;
  };
  std::vector<CodeText> code_texts_;
  IdIndex code_index_;
};

// A device's borrowed view of one PageArena; while it exists nobody else
// uses the arena.
class ArenaContext final : public ArenaLookup {
 public:
  explicit ArenaContext(PageArena& arena) noexcept : arena_(&arena) {}

  std::pmr::memory_resource* bump() const noexcept { return arena_->bump(); }
  StringId intern(std::string_view s) const { return arena_->intern(s); }
  ColorId intern_color(std::span<const double> components) const { return arena_->intern_color(components); }
  std::string_view resolve(StringId id) const override { return arena_->resolve(id); }
  std::span<const double> color(ColorId id) const override { return arena_->color(id); }
  std::uint32_t font_slot(const std::shared_ptr<const void>& font) const { return arena_->font_slot(font); }
  StringId& code_text_slot(std::uint32_t font, std::uint64_t code) const {
    return arena_->code_text_slot(font, code);
  }
  template <class MakeText>
  StringId intern_code_text(std::uint32_t font, std::uint64_t code, MakeText&& make) const {
    return arena_->intern_code_text(font, code, std::forward<MakeText>(make));
  }
  PageArena& arena() const noexcept { return *arena_; }

 private:
  PageArena* arena_;
};

inline ArenaContext PageArena::context() { return ArenaContext(*this); }

}  // namespace vantrel::arena
