// A bump allocator for one page's item lists: allocation moves a pointer,
// deallocation does nothing, and rewind() reclaims everything at once while
// keeping the most recent block, so after the first pages an ordinary page
// takes no memory from the system at all. Blocks double up to a ceiling.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace vantrel::arena {

class BumpAllocator final : public std::pmr::memory_resource {
 public:
  BumpAllocator() = default;
  BumpAllocator(const BumpAllocator&) = delete;
  BumpAllocator& operator=(const BumpAllocator&) = delete;
  ~BumpAllocator() override = default;

  // Everything allocated so far becomes invalid. The latest block stays for
  // reuse; older blocks go back to the system.
  void rewind() noexcept;

  // Copies `n` bytes into the allocator (no terminator added).
  char* copy_bytes(const char* data, std::size_t n);

  std::size_t block_count() const noexcept { return blocks_.size(); }
  std::size_t capacity() const noexcept;

 private:
  void* do_allocate(std::size_t bytes, std::size_t align) override;
  void do_deallocate(void* p, std::size_t bytes, std::size_t align) override;
  bool do_is_equal(const std::pmr::memory_resource& o) const noexcept override { return this == &o; }
  void* allocate_slow(std::size_t bytes, std::size_t align);

  struct Block {
    std::unique_ptr<std::byte[]> data;
    std::size_t size = 0;
  };
  std::vector<Block> blocks_;
  std::byte* cur_ = nullptr;
  std::byte* end_ = nullptr;
};

}  // namespace vantrel::arena
