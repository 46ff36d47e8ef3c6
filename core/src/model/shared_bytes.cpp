/*
 * Builds SharedBytes views over an owner held by a shared_ptr: a moved-in vector or string, an
 * owner the caller supplies, or a read-only private file mapping whose munmap runs in Mapping's
 * destructor. A slice copies the owner pointer, so every slice keeps the whole buffer alive,
 * however small the slice is.
 */
#include "model/shared_bytes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "error/error.h"

namespace vantrel::model {

SharedBytes SharedBytes::from_vector(std::vector<std::uint8_t> v) {
  auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(v));
  SharedBytes b;
  // The pointer is taken from the vector after it has moved into the shared owner, so it points
  // into storage that the owner keeps.
  b.data_ = owner->data();
  b.size_ = owner->size();
  b.owner_ = std::move(owner);
  return b;
}

SharedBytes SharedBytes::from_string(std::string s) {
  auto owner = std::make_shared<const std::string>(std::move(s));
  SharedBytes b;
  b.data_ = reinterpret_cast<const std::uint8_t*>(owner->data());
  b.size_ = owner->size();
  b.owner_ = std::move(owner);
  return b;
}

SharedBytes SharedBytes::copy_of(std::string_view s) { return from_string(std::string(s)); }

SharedBytes SharedBytes::from_owner(std::shared_ptr<const void> owner, const std::uint8_t* data,
                                    std::size_t size) {
  SharedBytes b;
  b.owner_ = std::move(owner);
  b.data_ = data;
  b.size_ = size;
  return b;
}

SharedBytes SharedBytes::slice(std::size_t off, std::size_t len) const noexcept {
  SharedBytes b;
  b.owner_ = owner_;
  // The offset is clamped first so that size_ - off cannot wrap. For a 10-byte buffer, slice(15,
  // 4) gives an empty view at the end and slice(8, 4) gives 2 bytes.
  off = std::min(off, size_);
  b.data_ = data_ ? data_ + off : nullptr;
  b.size_ = std::min(len, size_ - off);
  return b;
}

namespace {

struct Mapping {
  void* addr = nullptr;
  std::size_t len = 0;
  ~Mapping() {
    if (addr) munmap(addr, len);
  }
};

}  // namespace

SharedBytes map_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw PdfError::io(errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    throw PdfError::io(e);
  }
  // A zero-length mmap fails, so an empty file becomes an empty vector-owned buffer instead.
  if (st.st_size == 0) {
    ::close(fd);
    return SharedBytes::from_vector({});
  }
  // A file larger than the address space (a 32-bit build with 64-bit file
  // offsets) is refused rather than mapped cut short.
  if constexpr (sizeof(st.st_size) > sizeof(std::size_t)) {
    if (static_cast<std::uint64_t>(st.st_size) > SIZE_MAX) {
      ::close(fd);
      throw PdfError::io(EFBIG);
    }
  }
  auto len = static_cast<std::size_t>(st.st_size);
  void* addr = mmap(nullptr, len, PROT_READ, MAP_PRIVATE, fd, 0);
  // errno is saved before close, which may overwrite it.
  int e = errno;
  ::close(fd);
  if (addr == MAP_FAILED) throw PdfError::io(e);
  // The Mapping becomes the buffer's owner, so the region stays mapped until the last SharedBytes
  // sharing it is gone.
  auto m = std::make_shared<Mapping>();
  m->addr = addr;
  m->len = len;
  return SharedBytes::from_owner(std::move(m), static_cast<const std::uint8_t*>(addr), len);
}

}  // namespace vantrel::model
