// Small file-system steps of the image writer: path-safe names and writing
// whole files, with failures as PdfError::Io.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantrel::image {

// ASCII letters and digits stay; every other character (a whole UTF-8
// sequence for a non-ASCII one) becomes one "_". An empty result is "image".
std::string clean_name(std::string_view name);

// A POSIX file opened for writing (created with 0666 before the umask, or
// truncated). Throws PdfError::io on failure.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view bytes);
  // Writes at `offset` without moving the file position.
  void write_at(std::string_view bytes, std::uint64_t offset);
  // Sets the file's size; bytes added are zeros (a hole where the file
  // system supports one).
  void resize(std::uint64_t size);
  // Reports a failure to flush the file to its directory entry.
  void close();

 private:
  int fd_ = -1;
};

}  // namespace vantrel::image
