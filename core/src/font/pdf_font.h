// The font interface the layout devices ask about one character code, the one
// concrete font record of a document (PDFCIDFont) and the minimal font behind
// the Python class PDFFont (MockPdfFont).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "font/cid_widths.h"
#include "font/cmap.h"
#include "font/encoding_db.h"
#include "font/standard_metrics.h"
#include "font/unicode_map.h"
#include "model/resolver.h"
#include "model/hash.h"
#include "model/objects.h"
#include "utils/flat_int_map.h"

namespace vantrel::font {

// A simple font's code map: one-byte code -> text.
using Cid2Unicode = EncodingMap;
using SharedCid2Unicode = std::shared_ptr<const Cid2Unicode>;

// Vertical displacement (vx, vy) in glyph units.
using VerticalDisp = std::pair<std::optional<double>, double>;

struct CharDisp {
  struct Horizontal {
    double advance = 0.0;
    friend bool operator==(const Horizontal&, const Horizontal&) = default;
  };
  struct Vertical {
    std::optional<double> vx;
    double vy = 0.0;
    friend bool operator==(const Vertical&, const Vertical&) = default;
  };
  std::variant<Horizontal, Vertical> value;
  friend bool operator==(const CharDisp&, const CharDisp&) = default;
};

class PDFFont {
 public:
  virtual ~PDFFont() = default;

  virtual std::optional<std::string> to_unichr(std::uint32_t cid) const = 0;
  // Text-space units per unit of font size.
  virtual double char_width(std::uint32_t cid) const = 0;
  // Glyph units: thousandths, or a Type 3 font's own (hscale converts).
  virtual double default_width() const = 0;
  virtual const FontWidthMap& widths() const = 0;
  // Borrowed from the font.
  virtual std::optional<std::string_view> fontname() const = 0;
  virtual double hscale() const { return 0.001; }
  virtual bool is_vertical() const = 0;
  virtual CharDisp char_disp(std::uint32_t cid) const = 0;
  virtual double get_descent() const = 0;
};

// A font's embedded TrueType program, given as bytes or read on demand: its
// cmap is consulted only by composite fonts without a usable ToUnicode map,
// so most fonts never need the program decoded at all.
// It may also come as its character map, read once from a program that
// many fonts of a document share.
class TrueTypeProgram {
 public:
  using Loader = std::optional<std::string> (*)(const void* context);
  // The program's character map (null when the program cannot be read).
  using MapLoader = SharedUnicodeMapPtr (*)(const void* context);

  TrueTypeProgram() = default;
  TrueTypeProgram(std::nullopt_t) {}  // NOLINT: implicit on purpose
  TrueTypeProgram(std::optional<std::string_view> data) : data_(data) {}  // NOLINT
  TrueTypeProgram(std::string_view data) : data_(data) {}                  // NOLINT
  TrueTypeProgram(const std::string& data) : data_(data) {}                // NOLINT
  TrueTypeProgram(Loader load, const void* context) : load_(load), context_(context) {}
  TrueTypeProgram(MapLoader load_map, const void* context) : load_map_(load_map), context_(context) {}

  // Whether the program comes as its character map (map()) rather than as
  // bytes (get()).
  bool gives_map() const noexcept { return load_map_ != nullptr; }
  // The character map, read at each call; null when none can be read.
  SharedUnicodeMapPtr map() const { return load_map_ ? load_map_(context_) : nullptr; }

  // The bytes, read at the first call (the loader's context must live until
  // then); none when there is no program or it cannot be read.
  std::optional<std::string_view> get() const {
    if (load_) {
      loaded_ = load_(context_);
      load_ = nullptr;
      if (loaded_) data_ = std::string_view(*loaded_);
    }
    return data_;
  }

 private:
  mutable std::optional<std::string_view> data_;
  mutable Loader load_ = nullptr;
  MapLoader load_map_ = nullptr;
  const void* context_ = nullptr;
  mutable std::optional<std::string> loaded_;
};

// A font's ToUnicode CMap: its bytes, parsed when the font is built, or a
// map already parsed once for every font of a document naming the stream.
class ToUnicodeSource {
 public:
  ToUnicodeSource() = default;
  ToUnicodeSource(std::nullopt_t) {}                                          // NOLINT: implicit on purpose
  ToUnicodeSource(std::optional<std::string_view> data) : data_(data) {}     // NOLINT
  ToUnicodeSource(std::string_view data) : data_(data) {}                    // NOLINT
  ToUnicodeSource(const std::string& data) : data_(data) {}                  // NOLINT
  ToUnicodeSource(const char* data) : data_(std::string_view(data)) {}       // NOLINT
  ToUnicodeSource(SharedUnicodeMapPtr parsed) : parsed_(std::move(parsed)) {}  // NOLINT

  const std::optional<std::string_view>& data() const noexcept { return data_; }
  // Null unless the map was given parsed.
  const SharedUnicodeMapPtr& parsed() const noexcept { return parsed_; }

 private:
  std::optional<std::string_view> data_;
  SharedUnicodeMapPtr parsed_;
};

// What a font is built from besides its dictionary, read already by the
// caller (the document, for every font naming the same part).
struct FontParts {
  // The Type0 font whose descendant the font dictionary is, read in place
  // rather than merged into a copy: its /Encoding and /ToUnicode, where it
  // has them, stand over the descendant's.
  const model::Dict* composite = nullptr;
  // What /W reads as; null reads it while building.
  SharedWidths w;
  // What /Widths reads as, used when /W gives no width; null reads it
  // while building.
  SharedWidths widths;
};

class PDFCIDFont final : public PDFFont {
 public:
  DynCMap cmap;
  std::optional<DynUnicodeMap> unicode_map;
  SharedCid2Unicode cid2unicode;  // null: none
  bool vertical = false;
  std::unordered_map<std::uint32_t, VerticalDisp, model::SeededIntHash> disps;
  VerticalDisp default_disp{std::nullopt, 0.0};
  double descent = -0.25;
  std::optional<std::string> basefont;

  // Builds a font from its dictionary; never fails (see font_construction.cpp).
  // A value of `font_dict` or of the dictionaries and arrays in it that is
  // given by reference is read through `resolver`; without one it reads as
  // absent. Without an override, a simple font's code map is the one
  // simple_font_encoding chooses with no embedded program to read.
  // `embedded_cmap`: the code-to-CID map read from an embedded CMap stream
  // that /Encoding names, used in place of the one /Encoding names.
  // `parts`: what the caller has read already of parts that other fonts
  // may name too.
  static PDFCIDFont new_with_ttf_and_cid2unicode(const model::Dict& font_dict,
                                                 const ToUnicodeSource& tounicode_data,
                                                 const TrueTypeProgram& ttf_data,
                                                 bool is_type0,
                                                 std::optional<std::string> fallback_fontname,
                                                 SharedCid2Unicode cid2unicode_override,
                                                 const model::ValueResolver* resolver = nullptr,
                                                 std::optional<DynCMap> embedded_cmap = std::nullopt,
                                                 const FontParts& parts = {});
  // The same with no TrueType data, not Type0, no fallback name, no override.
  static PDFCIDFont create(const model::Dict& font_dict, std::optional<std::string_view> tounicode_data);

  // The codes of a shown string: one per byte for a simple font, else as
  // the code-to-CID map splits them.
  std::vector<std::uint32_t> decode(std::string_view data) const;

  // A composite font's ToUnicode map is keyed by character code, and its
  // CMap may give a code another number as CID (an embedded or predefined
  // CMap): the text of such a font is looked up by code. Elsewhere the code
  // is the CID and to_unichr serves.
  bool text_by_code() const noexcept { return text_by_code_; }
  // The CIDs of a shown string, as decode gives them, each with its code's
  // key: the code's length in bytes times 2^32 plus its big-endian value.
  void decode_codes(std::string_view data, std::vector<std::uint32_t>& cids,
                    std::vector<std::uint64_t>& keys) const;
  static std::uint64_t code_key(std::string_view code) noexcept;
  // The text of the code with `key` whose CID is `cid`: the ToUnicode
  // entry for the code, else what to_unichr gives for the CID.
  std::optional<std::string> code_text(std::uint64_t key, std::uint32_t cid) const;

  std::optional<std::string> to_unichr(std::uint32_t cid) const override;
  double char_width(std::uint32_t cid) const override;
  double default_width() const override { return default_width_; }
  const FontWidthMap& widths() const override { return *widths_; }
  std::optional<std::string_view> fontname() const override;
  double hscale() const override { return width_scale_; }
  bool is_vertical() const override { return vertical; }
  CharDisp char_disp(std::uint32_t cid) const override;
  double get_descent() const override { return descent; }

  // The widths of a font that lists none, one table for every such font.
  static const SharedWidths& empty_widths();

  // For a simple font named as a standard font, the width of each code's
  // glyph in the standard metrics, so that char_width reads one array.
  // Construction calls it; call it again after changing `basefont` or
  // `cid2unicode` by hand.
  void bind_standard_metrics();

 private:
  double default_width_ = 1000.0;
  // Never null; shared with the other fonts naming one /W.
  SharedWidths widths_ = empty_widths();
  // Text-space units per glyph unit of widths_ and default_width_: the
  // thousandth, except for a Type 3 font (its FontMatrix).
  double width_scale_ = 0.001;
  // The descriptor's /FontName (or the fallback), read through fontname().
  std::optional<std::string> fontname_;
  // A simple font's standard width of each one-byte code (kNoStandardWidth:
  // none); empty when the font has no standard metrics or is composite.
  static constexpr std::uint16_t kNoStandardWidth = 0xFFFF;
  std::vector<std::uint16_t> std_code_widths_;
  bool text_by_code_ = false;
};

class MockPdfFont final : public PDFFont {
 public:
  model::Dict descriptor;

  MockPdfFont() = default;
  MockPdfFont(model::Dict d, FontWidthMap w, double dw)
      : descriptor(std::move(d)), widths_(std::move(w)), default_width_(dw) {}

  // The decimal digits of the code.
  std::optional<std::string> to_unichr(std::uint32_t cid) const override;
  double char_width(std::uint32_t cid) const override;
  double default_width() const override { return default_width_; }
  const FontWidthMap& widths() const override { return widths_; }
  // The descriptor's FontName when it is a name.
  std::optional<std::string_view> fontname() const override;
  bool is_vertical() const override { return false; }
  CharDisp char_disp(std::uint32_t cid) const override;
  double get_descent() const override { return 0.0; }

 private:
  FontWidthMap widths_;
  double default_width_ = 0.0;
};

}  // namespace vantrel::font
