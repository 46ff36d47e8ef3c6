/*
 * Draws one process-wide seed from std::random_device, joining two 32-bit draws into 64 bits, and
 * hashes bytes or integers with xxHash3 under it.
 */
#include "model/hash.h"

#include <random>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace vantrel::model {

std::uint64_t process_hash_seed() noexcept {
  static const std::uint64_t seed = [] {
    std::random_device rd;
    return (std::uint64_t{rd()} << 32) ^ rd();
  }();
  return seed;
}

std::uint64_t seeded_int_hash(std::uint64_t v) noexcept {
  // The seed is cached locally, so each integer hash skips the call.
  static const std::uint64_t seed = process_hash_seed();
  return XXH3_64bits_withSeed(&v, sizeof v, seed);
}

std::uint64_t seeded_hash(const void* data, std::size_t len) noexcept {
  return XXH3_64bits_withSeed(data, len, process_hash_seed());
}

}  // namespace vantrel::model
