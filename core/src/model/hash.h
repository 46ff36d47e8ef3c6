// Hashing for maps keyed by input-controlled data: xxHash with a per-process
// random seed, so a file cannot pick keys that collide.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::model {

std::uint64_t process_hash_seed() noexcept;
std::uint64_t seeded_hash(const void* data, std::size_t len) noexcept;

struct SeededHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return static_cast<std::size_t>(seeded_hash(s.data(), s.size()));
  }
  std::size_t operator()(const std::string& s) const noexcept { return (*this)(std::string_view(s)); }
  std::size_t operator()(const char* s) const noexcept { return (*this)(std::string_view(s)); }
};

// xxHash of the key's eight bytes under the same seed, with the hashing
// inlined into this one function: integer keys are hashed on every lookup
// of the font and object tables, and a call into the library each time cost
// more than the lookup itself.
std::uint64_t seeded_int_hash(std::uint64_t v) noexcept;

struct SeededIntHash {
  std::size_t operator()(std::uint64_t v) const noexcept { return static_cast<std::size_t>(seeded_int_hash(v)); }
};

}  // namespace vantrel::model
