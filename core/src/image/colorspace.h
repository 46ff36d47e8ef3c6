// The colour space an image's samples are in, read from the image's own
// dictionary rather than from the names a caller passes: those names leave
// out references and arrays, so they cannot say how many components a sample
// has behind an ICC profile, a calibrated space or an indirect object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/objects.h"
#include "model/resolver.h"

namespace vantrel::image {

enum class ColorFamily : std::uint8_t {
  Unknown,     // nothing usable, or a family whose size is not fixed (Pattern, a resource name)
  DeviceGray,  // also its inline abbreviation
  DeviceRGB,
  DeviceCMYK,
  CalGray,
  CalRGB,
  Lab,
  ICCBased,
  Indexed,
  Separation,
  DeviceN,
};

// Whether `name` names a colour space: its full name exactly, or the
// abbreviation of inline images (if it has one) in any letter case.
bool is_colorspace_name(std::string_view name, std::string_view full, std::string_view abbr);

// The components of a sample in a family whose size is fixed, as the table
// of predefined colour spaces (model/color.h) counts them; absent for
// ICCBased, DeviceN and Unknown, whose size the space's definition gives.
std::optional<std::uint32_t> fixed_components(ColorFamily family);

struct ImageColorSpace {
  ColorFamily family = ColorFamily::Unknown;
  std::optional<std::uint32_t> components;  // per sample; absent when unknown

  // ICCBased without a usable /N only: the alternate space whose count it took.
  ColorFamily alternate = ColorFamily::Unknown;

  // Indexed only: the base space's family and components, the highest
  // index and the lookup table (absent when it cannot be read). The table's
  // entries are grey or RGB pixels (palette_channels 1 or 3) over a device,
  // calibrated or ICC base (an ICC base by its /N of 1 or 3, or without
  // one by an Alternate of DeviceGray or DeviceRGB); 0 over any other base.
  ColorFamily base = ColorFamily::Unknown;
  std::uint32_t base_components = 0;
  std::uint32_t palette_channels = 0;
  std::int64_t hival = -1;
  std::optional<std::string> lookup;

  // One grey component (device, calibrated or an ICC profile of one).
  bool is_gray() const;
  // Three components read as red, green, blue (device, calibrated or an
  // ICC profile of three).
  bool is_rgb() const;
};

// The stream's "ColorSpace" (or inline "CS") entry, its values read through
// `resolver` (model/resolver.h); absent when the stream has no entry. A
// space that cannot be read, or whose reference fails, gives the Unknown
// family, never an error.
std::optional<ImageColorSpace> read_image_colorspace(const model::PDFStream& stream,
                                                     const model::ValueResolver* resolver);

// Expands palette indices of `bits` (1, 2, 4 or 8) bits, rows padded to
// whole bytes, into base-space samples: indices above hival take hival's
// entry, and entries the table does not hold are zeros. Only the rows the
// data reach are expanded. Absent when the space is not an Indexed one whose
// entries are grey or RGB pixels (palette_channels), it has no table, the
// bits are not one of those, or the expansion would exceed `max_bytes`.
std::optional<std::string> expand_indexed(const ImageColorSpace& cs, std::string_view indices, std::int32_t width,
                                          std::int32_t height, std::int32_t bits, std::size_t max_bytes);

}  // namespace vantrel::image
