// Writes the images of a document to files in one directory, one file per
// call: JPEG and JPEG 2000 data as stored, JBIG2 data as a standalone file,
// plain 1-bit, greyscale and RGB samples (palette images over grey or RGB
// expanded through their table) as BMP, anything else as raw bytes.
// Not thread-safe: callers that share a writer serialise the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/filter_chain.h"
#include "image/bmp.h"
#include "image/colorspace.h"
#include "model/objects.h"
#include "model/resolver.h"

namespace vantrel::image {

// Any entry of `colorspace` names the colour space: the full name exactly,
// or the abbreviation in any letter case.
bool matches_colorspace(const std::vector<std::string>& colorspace, std::string_view full, std::string_view abbr);
bool is_device_gray_name(const std::vector<std::string>& colorspace);
bool is_device_rgb_name(const std::vector<std::string>& colorspace);
bool is_device_cmyk_name(const std::vector<std::string>& colorspace);

// Expected decoded size of an image: height * ceil(width / 8) for 1 bit,
// width * height * components for 8 bits (4 with a CMYK name, else 3 with an
// RGB name, else 1); unknown for other bit counts, sizes below 1 or overflow.
std::optional<std::uint64_t> expected_image_len_uncapped(std::int32_t width, std::int32_t height,
                                                         std::int32_t bits,
                                                         const std::vector<std::string>& colorspace);
// The same with the components of a sample given; unknown for 8 bits when
// they are.
std::optional<std::uint64_t> expected_image_len_uncapped(std::int32_t width, std::int32_t height,
                                                         std::int32_t bits, std::optional<std::uint32_t> components);

// Exports a caller chose not to let fail its work (the layout devices go on
// with the page): how many, and the first one's image name and error text.
struct ExportFailures {
  std::size_t count = 0;
  std::string first;
};

class ImageWriter {
 public:
  static constexpr std::size_t kMaxImageBytes = std::size_t{256} << 20;

  // Creates `outdir` and its missing parents (0777 before the umask); an
  // existing directory is accepted. Throws PdfError::io.
  explicit ImageWriter(std::string outdir);

  // Writes one image and returns the file name (no directory part). Its
  // dictionary's entries are read through the resolver (model/resolver.h).
  // Throws the decoding chain's PdfError::decode, an unreadable chain
  // included (no file written, seq unchanged),
  // PdfError::invalid_argument for more than one JBIG2Globals, PdfError::io.
  // The sizes of a sample come from the stream's own colour space when it
  // has one (references followed through the resolver), else from the
  // names; Group 3 fax code (CCITT with K >= 0) is written as ".bin".
  std::string export_image(std::string_view name, const model::PDFStream& stream,
                           std::optional<std::int32_t> width, std::optional<std::int32_t> height,
                           std::int32_t bits, const std::vector<std::string>& colorspace);

  // Names the next file ("{clean name}_{seq}{ext}") and writes `data` there.
  std::string write_and_return_filename(std::string_view name, std::string_view ext, std::string_view data);
  // Takes the next sequence number and gives the path of that file.
  std::filesystem::path next_path(std::string_view name, std::string_view ext);

  // Lends the writer the document whose images it writes, to read their
  // values given by reference (model/resolver.h); without one such values
  // read as absent.
  void set_resolver(std::shared_ptr<const model::ValueResolver> resolver) { resolver_ = std::move(resolver); }

  // Bounds the bytes of the files this writer writes in all (nothing: no
  // bound, the default). The first image whose file would take the total
  // past it is not written, nor is any after it: export_image throws
  // PdfError::Io for each. The files written are named and made as without
  // the bound.
  void set_byte_budget(std::optional<std::uint64_t> bytes) { budget_ = bytes; }
  std::uint64_t bytes_written() const { return written_; }

  // Keeps a trace of an export that failed and was passed over.
  void note_failure(std::string_view name, std::string_view message);
  const ExportFailures& failures() const { return failures_; }

  const std::filesystem::path& outdir() const { return outdir_; }
  std::size_t seq() const { return seq_; }

 private:
  std::string jbig2_file(const std::string& data, const codec::FilterList& filters,
                         const model::ValueResolver* resolver) const;
  // Counts a file of `bytes` against the budget; throws when it does not fit.
  void charge(std::uint64_t bytes);
  std::string write_bmp(const BmpSaveArgs& args);

  std::filesystem::path outdir_;
  std::size_t seq_ = 0;
  std::shared_ptr<const model::ValueResolver> resolver_;
  ExportFailures failures_;
  std::optional<std::uint64_t> budget_;
  std::uint64_t written_ = 0;
  bool budget_spent_ = false;
};

}  // namespace vantrel::image
