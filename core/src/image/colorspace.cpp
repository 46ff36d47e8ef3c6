/*
 * Reads an image's colour space entry into an ImageColorSpace and expands Indexed samples through
 * their palette. Reader::read resolves the entry through the caller's resolver. It takes a name's
 * family directly, or takes an array's first element as the family and then reads the family's own
 * parts: an ICC profile's /N or Alternate, an Indexed base, hival and table, or a DeviceN name
 * count. Nested reads recurse with depth + 1. Read failures leave fields at their defaults rather
 * than raising. expand_indexed later relies on the palette_channels, hival and lookup that
 * read_indexed fills.
 */
#include "image/colorspace.h"

#include <algorithm>
#include <array>

#include "codec/filter_chain.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "model/color.h"
#include "utils/char_class.h"

namespace vantrel::image {
namespace {

using model::PDFObject;

// Each family's full name, and the abbreviation inline images use for it.
struct FamilyName {
  ColorFamily family;
  std::string_view full;
  std::string_view abbr;
};

// An empty abbreviation means only the exact full name matches. fixed_components also finds
// families here by their full name, so a family left out of this table has no fixed count.
constexpr FamilyName kFamilyNames[] = {
    {ColorFamily::DeviceGray, "DeviceGray", "G"},
    {ColorFamily::DeviceRGB, "DeviceRGB", "RGB"},
    {ColorFamily::DeviceCMYK, "DeviceCMYK", "CMYK"},
    {ColorFamily::Indexed, "Indexed", "I"},
    {ColorFamily::CalGray, "CalGray", ""},
    {ColorFamily::CalRGB, "CalRGB", ""},
    {ColorFamily::Lab, "Lab", ""},
    {ColorFamily::ICCBased, "ICCBased", ""},
    {ColorFamily::Separation, "Separation", ""},
    {ColorFamily::DeviceN, "DeviceN", ""},
};

// The first entry that matches wins: "rgb" matches DeviceRGB through its abbreviation in any case,
// while "devicergb" matches nothing, because full names compare exactly.
ColorFamily family_of(std::string_view n) {
  for (const FamilyName& f : kFamilyNames) {
    if (is_colorspace_name(n, f.full, f.abbr)) return f.family;
  }
  return ColorFamily::Unknown;
}

class Reader {
 public:
  explicit Reader(const model::ValueResolver* resolver) : resolver_(resolver) {}

  ImageColorSpace read(const PDFObject& entry, std::size_t depth) {
    ImageColorSpace cs;
    // Past the depth limit the result stays Unknown with no components, which bounds recursion
    // through Alternate and Indexed base entries.
    if (depth > limits::kMaxTreeDepth) return cs;
    const model::ReadValue o = model::read_value(entry, resolver_);
    if (!o) return cs;
    if (const std::string* n = o.name()) {
      cs.family = family_of(*n);
      cs.components = fixed_components(cs.family);
      return cs;
    }
    const model::Array* a = o.array();
    // Anything that is neither a name nor a non-empty array, such as a dictionary, stays Unknown.
    if (!a || a->empty()) return cs;
    const model::ReadValue first = model::read_element(*a, 0, resolver_);
    const std::string* n = first.name();
    if (!n) return cs;
    cs.family = family_of(*n);
    cs.components = fixed_components(cs.family);
    // Other families keep the table's fixed count; ICCBased and DeviceN start with none and get
    // theirs below.
    switch (cs.family) {
      case ColorFamily::ICCBased:
        if (a->size() > 1) read_icc((*a)[1], depth, cs);
        break;
      case ColorFamily::Indexed:
        read_indexed(*a, depth, cs);
        break;
      case ColorFamily::DeviceN:
        if (a->size() > 1) {
          const model::ReadValue names = model::read_element(*a, 1, resolver_);
          const model::Array* list = names.array();
          // The count is the number of colorant names. A missing, empty or non-array list leaves
          // components absent, and sizes above UINT32_MAX are refused so the cast cannot truncate.
          if (list && !list->empty() && list->size() <= UINT32_MAX) {
            cs.components = static_cast<std::uint32_t>(list->size());
          }
        }
        break;
      default:
        break;
    }
    return cs;
  }

 private:
  // The profile's own count, else its alternate space's.
  void read_icc(const PDFObject& profile, std::size_t depth, ImageColorSpace& cs) {
    const model::ReadValue p = model::read_value(profile, resolver_);
    // A profile that is not a stream leaves components absent.
    if (!p.stream()) return;
    const model::PDFStream& s = *p.stream();
    // /N counts only in 1..UINT32_MAX; /N 0 or a negative one falls through to the Alternate.
    if (const auto n = model::read_entry(s, "N", resolver_).integer(); n && *n >= 1 && *n <= UINT32_MAX) {
      cs.components = static_cast<std::uint32_t>(*n);
      return;
    }
    // Fetched unresolved, since read() resolves it. Recording its family lets pixel_channels tell
    // a grey ICC base from an RGB one.
    if (const PDFObject* alt = s.get("Alternate")) {
      const ImageColorSpace a = read(*alt, depth + 1);
      cs.components = a.components;
      cs.alternate = a.family;
    }
  }

  // Maps a palette base to grey (1) or RGB (3) channels, else 0. An ICC base with /N 4 gives 0;
  // one without /N whose Alternate is DeviceRGB gives 3.
  static std::uint32_t pixel_channels(const ImageColorSpace& base) {
    switch (base.family) {
      case ColorFamily::DeviceGray:
      case ColorFamily::CalGray:
        return 1;
      case ColorFamily::DeviceRGB:
      case ColorFamily::CalRGB:
        return 3;
      case ColorFamily::ICCBased:
        if (base.alternate == ColorFamily::Unknown) {  // counted by its /N
          return base.components == 1u || base.components == 3u ? *base.components : 0;
        }
        return base.alternate == ColorFamily::DeviceGray ? 1 : base.alternate == ColorFamily::DeviceRGB ? 3 : 0;
      default:
        return 0;
    }
  }

  void read_indexed(const model::Array& a, std::size_t depth, ImageColorSpace& cs) {
    // An array shorter than four entries leaves palette_channels 0, which expand_indexed refuses.
    if (a.size() < 4) return;
    const ImageColorSpace base = read(a[1], depth + 1);
    cs.base = base.family;
    cs.base_components = base.components.value_or(0);
    cs.palette_channels = pixel_channels(base);
    // A missing or non-integer hival becomes -1, which expand_indexed refuses.
    cs.hival = model::read_element(a, 2, resolver_).integer().value_or(-1);
    const model::ReadValue table = model::read_element(a, 3, resolver_);
    // A string table is used as it is. A stream table is decoded up to kMaxLookupTableBytes, and a
    // decode failure leaves lookup absent.
    if (const std::string* bytes = table.string()) {
      cs.lookup = *bytes;
    } else if (const model::PDFStream* s = table.stream()) {
      try {
        cs.lookup = codec::decode_stream_data_limited(*s, codec::get_filters(*s, resolver_), limits::kMaxLookupTableBytes);
      } catch (const PdfError&) {
      }
    }
  }

  const model::ValueResolver* resolver_;
};

}  // namespace

bool is_colorspace_name(std::string_view name, std::string_view full, std::string_view abbr) {
  return name == full || (!abbr.empty() && utils::chars::equals_ignoring_case(name, abbr));
}

// Unknown has no entry here and gives nothing, as does a family the predefined table lacks.
std::optional<std::uint32_t> fixed_components(ColorFamily family) {
  for (const FamilyName& f : kFamilyNames) {
    if (f.family != family) continue;
    const model::PDFColorSpace* cs = model::PREDEFINED_COLORSPACE.get(f.full);
    if (!cs) return std::nullopt;
    return static_cast<std::uint32_t>(cs->ncomponents);
  }
  return std::nullopt;
}

bool ImageColorSpace::is_gray() const {
  // components == 1u is false when components is absent.
  return family == ColorFamily::DeviceGray || family == ColorFamily::CalGray ||
         (family == ColorFamily::ICCBased && components == 1u);
}

bool ImageColorSpace::is_rgb() const {
  return family == ColorFamily::DeviceRGB || family == ColorFamily::CalRGB ||
         (family == ColorFamily::ICCBased && components == 3u);
}

std::optional<ImageColorSpace> read_image_colorspace(const model::PDFStream& stream,
                                                     const model::ValueResolver* resolver) {
  const PDFObject* entry = stream.get_any({"ColorSpace", "CS"});
  if (!entry) return std::nullopt;
  // Each call builds its own Reader, starting at depth 0.
  return Reader(resolver).read(*entry, 0);
}

std::optional<std::string> expand_indexed(const ImageColorSpace& cs, std::string_view indices, std::int32_t width,
                                          std::int32_t height, std::int32_t bits, std::size_t max_bytes) {
  if (cs.family != ColorFamily::Indexed || !cs.lookup || cs.hival < 0) return std::nullopt;
  if (cs.palette_channels != 1 && cs.palette_channels != 3) return std::nullopt;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return std::nullopt;
  if (width < 1 || height < 1) return std::nullopt;
  const std::uint64_t ncomp = cs.palette_channels;
  const auto w = static_cast<std::uint64_t>(width);
  const std::uint64_t rowbytes = (w * static_cast<std::uint64_t>(bits) + 7) / 8;
  // With width >= 1 and bits >= 1, rowbytes is at least 1. For width 10 at 4 bits, rowbytes is 5,
  // and 12 bytes of indices reach ceil(12/5) = 3 rows.
  const std::uint64_t rows = std::min<std::uint64_t>(static_cast<std::uint64_t>(height),
                                                     (indices.size() + rowbytes - 1) / rowbytes);
  std::uint64_t out_size = 0;
  // The checked product keeps a huge height times width from wrapping before the comparison with
  // max_bytes; w * ncomp cannot overflow, since ncomp <= 3.
  if (__builtin_mul_overflow(rows, w * ncomp, &out_size) || out_size > max_bytes) return std::nullopt;

  // Every index a sample can hold, clamped to hival, to its entry.
  std::array<unsigned char, 256 * 3> palette{};
  const std::string& lut = *cs.lookup;
  // All 256 indices are filled, so any 8-bit sample stays inside palette. With hival 1, indices
  // 2..255 repeat entry 1, and entries past the end of a short table read zero.
  for (std::uint64_t i = 0; i < 256; ++i) {
    const std::uint64_t entry = std::min<std::uint64_t>(i, static_cast<std::uint64_t>(cs.hival));
    for (std::uint64_t c = 0; c < ncomp; ++c) {
      const std::uint64_t at = entry * ncomp + c;
      palette[i * ncomp + c] = at < lut.size() ? static_cast<unsigned char>(lut[at]) : 0;
    }
  }

  std::string out;
  out.reserve(out_size);
  const unsigned mask = (1u << bits) - 1;
  for (std::uint64_t y = 0; y < rows; ++y) {
    const std::string_view row = indices.substr(y * rowbytes, rowbytes);
    // A row cut short by the end of the data gives the pixels it holds.
    const std::uint64_t pixels = std::min<std::uint64_t>(w, row.size() * 8 / static_cast<std::uint64_t>(bits));
    for (std::uint64_t x = 0; x < pixels; ++x) {
      const std::uint64_t bit = x * static_cast<std::uint64_t>(bits);
      const unsigned byte = static_cast<unsigned char>(row[bit / 8]);
      // Samples are packed most significant bit first. At 2 bits, pixel 1 starts at bit 2 and
      // shifts right by 8 - 2 - 2 = 4.
      const unsigned index = (byte >> (8 - bits - bit % 8)) & mask;
      // The index is at most 255, so index * ncomp with ncomp <= 3 stays inside the 768 palette
      // bytes.
      out.append(reinterpret_cast<const char*>(&palette[index * ncomp]), ncomp);
    }
  }
  return out;
}

}  // namespace vantrel::image
