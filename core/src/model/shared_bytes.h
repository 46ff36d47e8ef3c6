// A reference-counted immutable byte buffer with cheap slicing. Its owner can
// be a vector, a memory map or (from the Python layer) a Python buffer; file
// data that is only read is never copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::model {

class SharedBytes {
 public:
  SharedBytes() = default;

  static SharedBytes from_vector(std::vector<std::uint8_t> v);
  static SharedBytes from_string(std::string s);
  static SharedBytes copy_of(std::string_view s);
  // `owner` keeps [data, data + size) alive; it is released by whichever
  // holder drops last, on any thread.
  static SharedBytes from_owner(std::shared_ptr<const void> owner, const std::uint8_t* data,
                                std::size_t size);

  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  std::uint8_t operator[](std::size_t i) const noexcept { return data_[i]; }
  std::span<const std::uint8_t> span() const noexcept { return {data_, size_}; }
  std::string_view view() const noexcept {
    return {reinterpret_cast<const char*>(data_), size_};
  }

  // A view of [off, off + len) clamped to the buffer, sharing the owner.
  SharedBytes slice(std::size_t off, std::size_t len) const noexcept;

  // True when both views hold the same bytes.
  friend bool operator==(const SharedBytes& a, const SharedBytes& b) noexcept {
    return a.view() == b.view();
  }
  // True when both share one owner (no copy was made).
  bool same_owner(const SharedBytes& o) const noexcept { return owner_ == o.owner_; }
  long use_count() const noexcept { return owner_.use_count(); }

 private:
  std::shared_ptr<const void> owner_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Maps a whole file read-only. Throws PdfError (Io) when it cannot be opened
// or mapped; an empty file gives an empty buffer.
SharedBytes map_file(const std::string& path);

}  // namespace vantrel::model
