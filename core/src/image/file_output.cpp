/*
 * Turns image names into path-safe file stems and wraps a POSIX descriptor for writing whole
 * files. Each write loops until every byte is out, retries on EINTR and throws PdfError::io on any
 * other error.
 */
#include "image/file_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "error/error.h"

namespace vantrel::image {

std::string clean_name(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    // Only ASCII ranges count, so a two-byte UTF-8 "é" gives one "_": its lead byte is not a
    // continuation byte, its second byte is one and is dropped.
    const bool ascii_alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (ascii_alnum) {
      out.push_back(static_cast<char>(c));
    } else if ((c & 0xC0) != 0x80) {  // continuation bytes belong to the character before
      out.push_back('_');
    }
  }
  if (out.empty()) out = "image";
  return out;
}

OutputFile::OutputFile(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw PdfError::io(errno);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PdfError::io(errno);
    }
    // A short write reports fewer bytes than asked; the view drops that many and the loop sends
    // the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void OutputFile::write_at(std::string_view bytes, std::uint64_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw PdfError::io(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    // The offset moves with the bytes written, so a short pwrite resumes exactly where it stopped.
    offset += static_cast<std::uint64_t>(n);
  }
}

void OutputFile::resize(std::uint64_t size) {
  while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) throw PdfError::io(errno);
  }
}

void OutputFile::close() {
  const int fd = fd_;
  // Cleared before closing, so the destructor never closes this descriptor a second time, even
  // when close throws.
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) throw PdfError::io(errno);
}

}  // namespace vantrel::image
