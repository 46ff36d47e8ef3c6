#include "image/bmp.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "error/error.h"

namespace vantrel::image {
namespace {

// Bytes of lines gathered into one write.
constexpr std::uint64_t kBatchBytes = std::uint64_t{1} << 20;

void put_le(std::string& out, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Copies `n` bytes of a data row. Image samples come red, green, blue, but a
// 24-bit BMP pixel is stored blue, green, red: with `bgr` each pixel's bytes
// are put in that order (a pixel cut short by the end of the data keeps its
// components in their places, the missing ones zero). `src` starts on a pixel.
void copy_row(const char* src, std::uint64_t n, char* dst, bool bgr) {
  if (!bgr) {
    std::copy_n(src, n, dst);
    return;
  }
  for (std::uint64_t j = 0; j < n; ++j) dst[j - j % 3 + 2 - j % 3] = src[j];
}

struct BmpLayout {
  std::uint32_t ncolors = 0;    // palette entries
  std::uint64_t linesize = 0;   // bytes per padded line
  std::uint64_t header = 0;     // bytes before the pixel area
  std::uint64_t imagesize = 0;  // bytes of the pixel area
};

// The layout of a file for bits 1, 8 or 24 and sizes of at least 1; nothing
// when its sizes do not fit the format's 32-bit fields.
std::optional<BmpLayout> bmp_layout(std::int32_t bits, std::int32_t w, std::int32_t h) {
  BmpLayout l;
  l.ncolors = bits == 1 ? 2 : bits == 8 ? 256 : 0;
  // width <= 2^31 and bits <= 24: no 64-bit overflow below; the 32-bit
  // header fields bound the rest.
  const std::uint64_t width = static_cast<std::uint64_t>(w);
  const std::uint64_t height = static_cast<std::uint64_t>(h);
  l.linesize = ((static_cast<std::uint64_t>(bits) * width + 7) / 8 + 3) / 4 * 4;
  l.header = 54 + 4 * std::uint64_t{l.ncolors};
  if (__builtin_mul_overflow(height, l.linesize, &l.imagesize) ||
      l.header + l.imagesize > std::numeric_limits<std::uint32_t>::max() ||
      l.linesize > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  return l;
}

}  // namespace

std::optional<std::uint64_t> bmp_file_size(std::int32_t bits, std::int32_t width, std::int32_t height) {
  if ((bits != 1 && bits != 8 && bits != 24) || width < 1 || height < 1) return std::nullopt;
  const std::optional<BmpLayout> l = bmp_layout(bits, width, height);
  if (!l) return std::nullopt;
  return l->header + l->imagesize;
}

void BmpWriter::write_lines(std::uint64_t k, std::uint64_t count, std::string_view lines) {
  file_.write_at(lines, pos1 - (k + count) * static_cast<std::uint64_t>(linesize));
}

void BmpWriter::write_line_part(std::uint64_t k, std::uint64_t offset, std::string_view bytes) {
  file_.write_at(bytes, pos1 - (k + 1) * static_cast<std::uint64_t>(linesize) + offset);
}

std::string save_bmp(std::size_t& seq, const BmpSaveArgs& a) {
  const std::string filename = fmt::format("{}_{}.bmp", clean_name(a.name), ++seq);
  OutputFile file(a.outdir / filename);

  if (a.bits != 1 && a.bits != 8 && a.bits != 24) throw PdfError::decode(fmt::format("Invalid bits per pixel: {}", a.bits));
  if (a.width < 1 || a.height < 1) throw PdfError::invalid_argument("BMP width and height must be at least 1");
  const std::optional<BmpLayout> layout = bmp_layout(a.bits, a.width, a.height);
  if (!layout) throw PdfError::invalid_argument("image too large for a BMP file");
  const std::uint32_t ncolors = layout->ncolors;
  const std::uint64_t width = static_cast<std::uint64_t>(a.width);
  const std::uint64_t height = static_cast<std::uint64_t>(a.height);
  const std::uint64_t linesize = layout->linesize;
  const std::uint64_t header = layout->header;
  const std::uint64_t imagesize = layout->imagesize;

  std::string head;
  head.reserve(header);
  head += "BM";
  put_le(head, static_cast<std::uint32_t>(header + imagesize), 4);
  put_le(head, 0, 4);
  put_le(head, static_cast<std::uint32_t>(header), 4);
  put_le(head, 40, 4);
  put_le(head, static_cast<std::uint32_t>(a.width), 4);
  put_le(head, static_cast<std::uint32_t>(a.height), 4);
  put_le(head, 1, 2);
  put_le(head, static_cast<std::uint32_t>(a.bits), 2);
  put_le(head, 0, 4);
  put_le(head, static_cast<std::uint32_t>(imagesize), 4);
  put_le(head, 0, 4);
  put_le(head, 0, 4);
  put_le(head, ncolors, 4);
  put_le(head, 0, 4);
  if (a.bits == 1) {
    head.append("\0\0\0\0\xff\xff\xff\0", 8);
  } else if (a.bits == 8) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      const char g = static_cast<char>(i);
      head += {g, g, g, '\0'};
    }
  }
  file.write(head);

  // One data row: whole bytes for 1 bit, else width * bytes per pixel. A
  // negative bytes-per-pixel counts as 0 (rows of nothing).
  const std::uint64_t bpp = static_cast<std::uint64_t>(std::max<std::int32_t>(0, a.bytes_per_pixel));
  const std::uint64_t rowlen = a.bits == 1 ? (width + 7) / 8 : width * bpp;
  BmpWriter writer(file, static_cast<std::int32_t>(linesize), header, header + imagesize);

  // The pixel area starts as zeros, and only the lines that the data reach
  // are written, in batches: a tall image with little data behind it costs
  // neither one write per line nor its size on disk.
  file.resize(writer.pos1);
  const std::uint64_t data_rows =
      rowlen == 0 ? 0 : std::min<std::uint64_t>(height, (a.data.size() + rowlen - 1) / rowlen);
  const std::uint64_t batch = kBatchBytes / linesize;
  const bool bgr = a.bits == 24 && bpp == 3;
  if (batch == 0) {
    // Lines wider than a batch: each gets its data bytes alone, its padding
    // is already zero; reordered pixels go out in pieces of whole pixels, so
    // nothing larger than a batch is allocated.
    std::string piece;
    for (std::uint64_t k = 0; k < data_rows; ++k) {
      const std::string_view row = a.data.substr(k * rowlen, std::min(rowlen, linesize));
      if (!bgr) {
        writer.write_lines(k, 1, row);
        continue;
      }
      for (std::uint64_t at = 0; at < row.size(); at += kBatchBytes / 3 * 3) {
        const std::uint64_t n = std::min<std::uint64_t>(kBatchBytes / 3 * 3, row.size() - at);
        piece.assign((n + 2) / 3 * 3, '\0');  // a last pixel cut short is written whole
        copy_row(row.data() + at, n, piece.data(), true);
        writer.write_line_part(k, at, piece);
      }
    }
  }
  std::string lines;
  for (std::uint64_t end = batch == 0 ? 0 : data_rows; end > 0;) {
    const std::uint64_t begin = end > batch ? end - batch : 0;
    lines.assign((end - begin) * linesize, '\0');
    for (std::uint64_t k = begin; k < end; ++k) {
      const std::uint64_t off = k * rowlen;  // below data.size(), since k < data_rows
      const std::uint64_t n = std::min({rowlen, a.data.size() - off, linesize});
      copy_row(a.data.data() + off, n, lines.data() + (end - 1 - k) * linesize, bgr);
    }
    writer.write_lines(begin, end - begin, lines);
    end = begin;
  }
  file.close();
  return filename;
}

}  // namespace vantrel::image
