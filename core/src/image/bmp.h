// BMP files (BITMAPINFOHEADER, little-endian, rows bottom-up) for plain
// 1-bit, 8-bit greyscale and 24-bit samples. 24-bit pixels are given in the
// image's order (red, green, blue) and stored in BMP's (blue, green, red).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "image/file_output.h"

namespace vantrel::image {

struct BmpSaveArgs {
  std::filesystem::path outdir;
  std::string name;
  std::int32_t bits = 0;  // bits per pixel: 1, 8 or 24
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bytes_per_pixel = 0;
  std::string_view data;
};

// Writes the padded lines of one BMP file: line k of the data ends
// k * linesize bytes before the end of the pixel area, so the first data row
// is the bottom row of the file.
class BmpWriter {
 public:
  BmpWriter(OutputFile& file, std::int32_t linesize, std::uint64_t pos0, std::uint64_t pos1)
      : file_(file), linesize(linesize), pos0(pos0), pos1(pos1) {}
  // Writes `count` lines k .. k + count - 1, given in file order (line
  // k + count - 1 first), in one step.
  void write_lines(std::uint64_t k, std::uint64_t count, std::string_view lines);
  // Writes `bytes` into line k, starting `offset` bytes into it.
  void write_line_part(std::uint64_t k, std::uint64_t offset, std::string_view bytes);

 private:
  OutputFile& file_;

 public:
  std::int32_t linesize;  // bytes per padded line
  std::uint64_t pos0;     // file offset of the pixel area
  std::uint64_t pos1;     // file offset where the pixel area ends
};

// Bytes of the BMP file of an image of these bits per pixel and sizes;
// nothing when save_bmp would refuse them.
std::optional<std::uint64_t> bmp_file_size(std::int32_t bits, std::int32_t width, std::int32_t height);

// Names the file "{clean name}_{++seq}.bmp" in `outdir` and writes it.
// Bits other than 1, 8 and 24 fail with PdfError::decode("Invalid bits per
// pixel: {}") after the file was created. Sizes are computed in checked
// 64-bit arithmetic; a width or height below 1, or an image whose sizes do not
// fit the format's 32-bit fields, fails with PdfError::invalid_argument.
// Returns the file name (without directory).
std::string save_bmp(std::size_t& seq, const BmpSaveArgs& args);

}  // namespace vantrel::image
