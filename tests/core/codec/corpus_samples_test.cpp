// One 16x16 face stored by ImageMagick under three filters: ASCII85 and LZW
// must give the same greyscale samples, and the Group 4 copy the same picture
// thresholded. The streams are cut out of the small uncompressed files by
// their "stream" and "endstream" keywords.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "codec/ascii85.h"
#include "codec/ccitt_fax.h"
#include "codec/lzw.h"

#include "corpus_files.h"
namespace vantrel::codec {
namespace {

const std::string kSamples = std::string(VANTREL_CORPUS_DIR) + "/py-pdf-samples/007-imagemagick-images/";

std::string sample_stream(const std::string& file, const std::string& obj) {
  std::ifstream f(kSamples + file, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  const std::string pdf = s.str();
  const std::size_t at = pdf.find("\n" + obj + " 0 obj");
  if (at == std::string::npos) return {};
  const std::size_t start = pdf.find('\n', pdf.find("stream", at)) + 1;
  return pdf.substr(start, pdf.find("endstream", start) - start);
}

TEST(CorpusSamples, ImageMagickFiltersAgree) {
  const std::string a85 = sample_stream("imagemagick-ASCII85Decode.pdf", "8");
  if (a85.empty()) GTEST_SKIP() << vantrel::test_corpus::absent(kSamples + "imagemagick-ASCII85Decode.pdf");
  const std::string grey = ascii85::ascii85decode(a85);
  ASSERT_EQ(grey.size(), 256u);
  EXPECT_EQ(lzw::lzwdecode(sample_stream("imagemagick-lzw.pdf", "8")), grey);
  EXPECT_EQ(lzw::lzwdecode(sample_stream("imagemagick-lzw.pdf", "13")),
            ascii85::ascii85decode(sample_stream("imagemagick-ASCII85Decode.pdf", "13")));

  // K -1, 16 columns, BlackIs1 false: set bits are white, as bright samples.
  CCITTFaxDecoder fax(16, false, false);
  fax.feedbytes(sample_stream("imagemagick-CCITTFaxDecode.pdf", "8"));
  const std::string bits = fax.close();
  ASSERT_EQ(bits.size(), 32u);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool white = (static_cast<unsigned char>(bits[y * 2 + x / 8]) & (0x80 >> (x % 8))) != 0;
      EXPECT_EQ(white, static_cast<unsigned char>(grey[y * 16 + x]) > 128) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace vantrel::codec
