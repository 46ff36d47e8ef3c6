#include "image/image_writer.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "codec/filter_chain.h"
#include "error/error.h"
#include "image/bmp.h"
#include "image/colorspace.h"
#include "image/file_output.h"
#include "image/jbig2.h"

namespace vantrel::image {
namespace {

// The components of a sample by the names alone: CMYK's when one names
// DeviceCMYK, else RGB's when one names DeviceRGB, else one.
std::uint32_t components_by_name(const std::vector<std::string>& colorspace) {
  if (is_device_cmyk_name(colorspace)) return fixed_components(ColorFamily::DeviceCMYK).value_or(1);
  if (is_device_rgb_name(colorspace)) return fixed_components(ColorFamily::DeviceRGB).value_or(1);
  return 1;
}

}  // namespace

bool matches_colorspace(const std::vector<std::string>& colorspace, std::string_view full, std::string_view abbr) {
  return std::any_of(colorspace.begin(), colorspace.end(),
                     [&](const std::string& n) { return is_colorspace_name(n, full, abbr); });
}
bool is_device_gray_name(const std::vector<std::string>& cs) { return matches_colorspace(cs, "DeviceGray", "G"); }
bool is_device_rgb_name(const std::vector<std::string>& cs) { return matches_colorspace(cs, "DeviceRGB", "RGB"); }
bool is_device_cmyk_name(const std::vector<std::string>& cs) {
  return matches_colorspace(cs, "DeviceCMYK", "CMYK");
}

std::optional<std::uint64_t> expected_image_len_uncapped(std::int32_t width, std::int32_t height,
                                                         std::int32_t bits,
                                                         const std::vector<std::string>& colorspace) {
  return expected_image_len_uncapped(width, height, bits, components_by_name(colorspace));
}

std::optional<std::uint64_t> expected_image_len_uncapped(std::int32_t width, std::int32_t height,
                                                         std::int32_t bits, std::optional<std::uint32_t> components) {
  if (width < 1 || height < 1) return std::nullopt;
  const auto w = static_cast<std::uint64_t>(width);
  const auto h = static_cast<std::uint64_t>(height);
  std::uint64_t n = 0;
  if (bits == 1) {
    if (__builtin_mul_overflow(h, (w + 7) / 8, &n)) return std::nullopt;
    return n;
  }
  if (bits == 8 && components) {
    if (__builtin_mul_overflow(w, h, &n) || __builtin_mul_overflow(n, std::uint64_t{*components}, &n)) {
      return std::nullopt;
    }
    return n;
  }
  return std::nullopt;
}

ImageWriter::ImageWriter(std::string outdir) : outdir_(std::move(outdir)) {
  std::error_code ec;
  std::filesystem::create_directories(outdir_, ec);
  if (ec) throw PdfError::io(ec.value());
  if (!std::filesystem::is_directory(outdir_, ec)) throw PdfError::io(ENOTDIR);
}

void ImageWriter::note_failure(std::string_view name, std::string_view message) {
  if (failures_.count++ == 0) failures_.first = fmt::format("{}: {}", name, message);
}

std::filesystem::path ImageWriter::next_path(std::string_view name, std::string_view ext) {
  return outdir_ / fmt::format("{}_{}{}", clean_name(name), ++seq_, ext);
}

void ImageWriter::charge(std::uint64_t bytes) {
  if (budget_ && (budget_spent_ || bytes > *budget_ || written_ > *budget_ - bytes)) {
    budget_spent_ = true;
    throw PdfError::io(fmt::format("not written: the images exported would pass {} bytes", *budget_));
  }
  written_ += bytes;
}

std::string ImageWriter::write_bmp(const BmpSaveArgs& args) {
  // A file save_bmp refuses costs nothing: it fails before writing pixels.
  if (const std::optional<std::uint64_t> size = bmp_file_size(args.bits, args.width, args.height)) charge(*size);
  return save_bmp(seq_, args);
}

std::string ImageWriter::write_and_return_filename(std::string_view name, std::string_view ext,
                                                   std::string_view data) {
  charge(data.size());
  const std::filesystem::path path = next_path(name, ext);
  OutputFile file(path);
  file.write(data);
  file.close();
  return path.filename().string();
}

std::string ImageWriter::jbig2_file(const std::string& data, const codec::FilterList& filters,
                                    const model::ValueResolver* resolver) const {
  model::ReadValue globals_value;
  const model::PDFStream* globals = nullptr;
  for (const codec::FilterEntry& f : filters) {
    if (!codec::is_jbig2_decode(f.name) || !f.params) continue;
    model::ReadValue v = model::read_entry(*f.params, "JBIG2Globals", resolver);
    if (!v.stream()) continue;
    if (globals) {
      throw PdfError::invalid_argument(
          "There should never be more than one JBIG2Globals associated with a JBIG2 embedded image");
    }
    globals_value = std::move(v);
    globals = globals_value.stream();
  }

  std::string input;
  if (globals) {
    // Decoded without an image limit, but cut at the stream cap all the same.
    input = codec::decode_stream_data_limited(*globals, codec::get_filters(*globals, resolver), std::nullopt);
    while (!input.empty() && input.back() == '\n') input.pop_back();
    input += data;
  }
  std::string out;
  Jbig2StreamWriter(out).reframe(globals ? std::string_view(input) : std::string_view(data));
  return out;
}

std::string ImageWriter::export_image(std::string_view name, const model::PDFStream& stream,
                                      std::optional<std::int32_t> width, std::optional<std::int32_t> height,
                                      std::int32_t bits, const std::vector<std::string>& colorspace) {
  const model::ValueResolver* resolver = resolver_.get();
  const codec::FilterList filters = codec::get_filters(stream, resolver);
  const std::string_view last = filters.empty() ? std::string_view() : std::string_view(filters.back().name);
  const bool stored_format = !filters.empty() && (codec::is_dct_decode(last) || codec::is_jpx_decode(last) ||
                                                  codec::is_jbig2_decode(last));

  // The names leave out references and the parts of arrays that are not
  // names, so they cannot size a sample behind an ICC profile, a calibrated
  // or an indirect space: the image's own space decides when it has one.
  const std::optional<ImageColorSpace> actual = read_image_colorspace(stream, resolver);
  std::optional<std::uint32_t> components;
  if (actual) {
    components = actual->components;
  } else {
    components = components_by_name(colorspace);
  }

  // The decoding limit: the expected size (with room for the predictors'
  // row-type bytes), never above the cap. Without an expected size only the
  // cap applies.
  std::size_t limit = kMaxImageBytes;
  bool too_large = false;
  if (width && height) {
    if (const auto expected = expected_image_len_uncapped(*width, *height, bits, components)) {
      too_large = *expected > kMaxImageBytes;
      std::uint64_t l = *expected;
      const bool predictor = std::any_of(filters.begin(), filters.end(), [](const codec::FilterEntry& f) {
        return f.params && codec::selects_predictor(*f.params);
      });
      if (predictor && __builtin_add_overflow(l, static_cast<std::uint64_t>(*height), &l)) l = UINT64_MAX;
      limit = static_cast<std::size_t>(std::min<std::uint64_t>(l, kMaxImageBytes));
    }
  }

  if (too_large && !stored_format) return write_and_return_filename(name, ".bin", stream.get_rawdata());

  const std::string data = codec::decode_stream_data_limited(stream, filters, limit);
  if (!filters.empty() && codec::is_dct_decode(last)) return write_and_return_filename(name, ".jpg", data);
  if (!filters.empty() && codec::is_jpx_decode(last)) return write_and_return_filename(name, ".jp2", data);
  if (!filters.empty() && codec::is_jbig2_decode(last)) {
    return write_and_return_filename(name, ".jb2", jbig2_file(data, filters, resolver));
  }
  // Group 3 fax code stays coded (there is no decoder for it here), and its
  // bytes are no pixels.
  if (!filters.empty() && codec::is_ccitt_fax_decode(last) &&
      !(filters.back().params && codec::decodes_ccitt_g4(*filters.back().params))) {
    return write_and_return_filename(name, ".bin", data);
  }

  const bool sized = width && height && *width >= 1 && *height >= 1;
  // Palette indices are no colours: they become pixels only through their
  // table, otherwise they are written as they are.
  const bool indexed =
      actual ? actual->family == ColorFamily::Indexed : matches_colorspace(colorspace, "Indexed", "I");
  if (indexed) {
    if (sized && actual) {
      if (auto pixels = expand_indexed(*actual, data, *width, *height, bits, kMaxImageBytes)) {
        const bool rgb = actual->palette_channels == 3;
        return write_bmp(BmpSaveArgs{outdir_, std::string(name), rgb ? 24 : 8, *width, *height, rgb ? 3 : 1,
                                     *pixels});
      }
    }
    return write_and_return_filename(name, ".bin", data);
  }

  std::int32_t bmp_bits = 0, bytes_per_pixel = 0;
  if (sized && bits == 1) {
    bmp_bits = 1;
    bytes_per_pixel = 1;
  } else if (sized && bits == 8) {
    if (is_device_gray_name(colorspace) || (!is_device_rgb_name(colorspace) && actual && actual->is_gray())) {
      bmp_bits = 8;
      bytes_per_pixel = 1;
    } else if (is_device_rgb_name(colorspace) || (actual && actual->is_rgb())) {
      bmp_bits = 24;
      bytes_per_pixel = 3;
    }
    // A name of the list may belong to an alternate space (DeviceN over
    // DeviceGray): samples of another size would come out garbled.
    if (bmp_bits != 0 && actual && actual->components &&
        *actual->components != static_cast<std::uint32_t>(bytes_per_pixel)) {
      bmp_bits = 0;
    }
  }
  if (bmp_bits == 0) return write_and_return_filename(name, ".bin", data);
  return write_bmp(BmpSaveArgs{outdir_, std::string(name), bmp_bits, *width, *height, bytes_per_pixel, data});
}

}  // namespace vantrel::image
