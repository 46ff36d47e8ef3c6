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

// The seed once per call site's first use, so that an integer key costs a
// few multiplications instead of a call into the hashing library.
inline std::uint64_t int_hash_seed() noexcept {
  static const std::uint64_t seed = process_hash_seed();
  return seed;
}

// A bijective 64-bit mixer over the key offset by the secret seed: every key
// bit reaches every output bit, so neither std::unordered_map's modulo nor
// a power-of-two mask leaves a set of keys that a file could make collide
// without knowing the seed.
inline std::uint64_t mix_int(std::uint64_t v) noexcept {
  std::uint64_t x = v ^ int_hash_seed();
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

struct SeededIntHash {
  std::size_t operator()(std::uint64_t v) const noexcept { return static_cast<std::size_t>(mix_int(v)); }
};

}  // namespace vantrel::model
