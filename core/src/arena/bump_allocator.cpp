#include "arena/bump_allocator.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vantrel::arena {

namespace {

constexpr std::size_t kFirstBlock = std::size_t{64} << 10;
// Blocks stop doubling here: past it a large page takes blocks of this size
// (or of one larger request), so what it asks of the system overshoots its
// use by at most one block, not by as much again as it used.
constexpr std::size_t kMaxBlock = std::size_t{16} << 20;

std::byte* align_up(std::byte* p, std::size_t align) noexcept {
  const auto v = reinterpret_cast<std::uintptr_t>(p);
  return reinterpret_cast<std::byte*>((v + (align - 1)) & ~static_cast<std::uintptr_t>(align - 1));
}

}  // namespace

void BumpAllocator::rewind() noexcept {
  if (blocks_.empty()) return;
  if (blocks_.size() > 1) {
    // Only the newest block is kept: it is at least as large as every
    // doubling block before it.
    std::swap(blocks_.front(), blocks_.back());
    blocks_.resize(1);
  }
  cur_ = blocks_.front().data.get();
  end_ = cur_ + blocks_.front().size;
}

std::size_t BumpAllocator::capacity() const noexcept {
  std::size_t n = 0;
  for (const Block& b : blocks_) n += b.size;
  return n;
}

char* BumpAllocator::copy_bytes(const char* data, std::size_t n) {
  if (n == 0) return nullptr;
  auto* p = static_cast<char*>(do_allocate(n, 1));
  std::memcpy(p, data, n);
  return p;
}

void* BumpAllocator::do_allocate(std::size_t bytes, std::size_t align) {
  if (cur_ != nullptr) {
    std::byte* p = align_up(cur_, align);
    if (p <= end_ && static_cast<std::size_t>(end_ - p) >= bytes) {
      cur_ = p + bytes;
      return p;
    }
  }
  return allocate_slow(bytes, align);
}

void* BumpAllocator::allocate_slow(std::size_t bytes, std::size_t align) {
  if (bytes > (std::size_t{1} << 62) || align > (std::size_t{1} << 20)) throw std::bad_alloc();
  const std::size_t last = blocks_.empty() ? 0 : blocks_.back().size;
  // Each block doubles the last one up to kMaxBlock: only the latest block
  // survives a rewind, so it outgrows ordinary pages and the arena stops
  // asking the system for memory; larger pages take further blocks.
  std::size_t size = last == 0 ? kFirstBlock : std::min(last * 2, kMaxBlock);
  // new[] aligns to the default new alignment; larger alignments get room.
  size = std::max(size, bytes + align);
  Block b{std::make_unique_for_overwrite<std::byte[]>(size), size};
  blocks_.reserve(blocks_.size() + 1);
  std::byte* base = b.data.get();
  blocks_.push_back(std::move(b));
  std::byte* p = align_up(base, align);
  cur_ = p + bytes;
  end_ = base + size;
  return p;
}

void BumpAllocator::do_deallocate(void* p, std::size_t bytes, std::size_t /*align*/) {
  // The latest allocation can be handed back; anything else waits for rewind.
  if (static_cast<std::byte*>(p) + bytes == cur_) cur_ = static_cast<std::byte*>(p);
}

}  // namespace vantrel::arena
