// Stream decoding: which filters inflate, recovery of damaged data, PNG
// predictors, and the output cap.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "document/document.h"
#include "codec/flate.h"
#include "pdf_builder.h"

namespace vantrel::document {
namespace {

using testing::build_pdf;
using testing::open_pdf;
using testing::zlib_compress;

const std::string kText = "The quick brown fox jumps over the lazy dog. 0123456789";

// Decodes object 2 of a document whose object 2 is a stream with `dict`
// entries and `data`; object 3 is the name FlateDecode, 4 a parameters
// dictionary, 5 a reference loop.
std::string decode(const std::string& dict, const std::string& data) {
  auto p = build_pdf({{1, "<< /Type /Catalog >>"},
                      {2, "<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" + data +
                              "\nendstream"},
                      {3, "/FlateDecode"},
                      {4, "<< /Predictor 12 /Columns 4 >>"},
                      {5, "5 0 R"}});
  auto doc = open_pdf(p.bytes);
  return doc->decode_stream(doc->getobj(2).as_stream());
}

TEST(DecodeStream, WhichFiltersInflate) {
  const std::string z = zlib_compress(kText);
  struct Case {
    const char* filter;
    bool inflated;
  };
  const Case cases[] = {
      {"/Filter /FlateDecode", true},
      {"/Filter [/FlateDecode]", true},
      {"/Filter 3 0 R", true},
      {"/Filter [3 0 R]", true},
      {"/Filter /Fl", true},
      {"/Filter [/Fl]", true},
      {"/Filter /LZWDecode", false},
      {"/Filter [/FlateDecode /ASCII85Decode]", false},
      {"/Filter 5 0 R", false},
      {"/Filter 9 0 R", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(decode(c.filter, z), c.inflated ? kText : z);
  }
}

TEST(DecodeStream, DamagedAndShortFlateData) {
  const std::string z = zlib_compress(kText);
  EXPECT_EQ(decode("/Filter /FlateDecode", ""), "");
  // Data cut before the end of the deflate stream keep what they gave.
  const std::string cut = decode("/Filter /FlateDecode", z.substr(0, z.size() / 2));
  EXPECT_TRUE(kText.starts_with(cut));
  // A bad checksum fails the one pass; the recovery keeps all the text.
  std::string bad_sum = z;
  bad_sum.back() ^= 0x55;
  EXPECT_EQ(decode("/Filter /FlateDecode", bad_sum), kText);
  // A damaged header gives nothing.
  EXPECT_EQ(decode("/Filter /FlateDecode", "\x00" + z.substr(1)), "");
}

TEST(DecodeStream, PredictorsApplyWhateverTheFilter) {
  // Rows of 4 bytes under the Up filter: 1 2 3 4, then +1 each.
  const std::string up = std::string("\x02\x01\x02\x03\x04\x02\x01\x01\x01\x01", 10);
  const std::string undone = std::string("\x01\x02\x03\x04\x02\x03\x04\x05", 8);
  struct Case {
    const char* name;
    std::string dict;
    std::string data;
    std::string out;
  };
  const Case cases[] = {
      {"no filter", "/DecodeParms << /Predictor 12 /Columns 4 >>", up, undone},
      {"flate", "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>", zlib_compress(up), undone},
      {"unknown filter", "/Filter /LZWDecode /DecodeParms << /Predictor 12 /Columns 4 >>", up, undone},
      {"indirect parameters", "/DecodeParms 4 0 R", up, undone},
      {"first array element", "/DecodeParms [<< /Predictor 12 /Columns 4 >> << /Predictor 1 >>]", up, undone},
      {"first element null", "/DecodeParms [null << /Predictor 12 /Columns 4 >>]", up, up},
      // Each byte adds the one before it in its row of Colors x Columns.
      {"TIFF predictor", "/DecodeParms << /Predictor 2 /Columns 4 >>", up,
       std::string("\x02\x03\x05\x08\x04\x06\x07\x08\x01\x02", 10)},
      {"TIFF predictor over two colours", "/DecodeParms << /Predictor 2 /Colors 2 /Columns 2 >>", up,
       std::string("\x02\x01\x04\x04\x04\x02\x05\x03\x01\x01", 10)},
      {"TIFF predictor over 16-bit samples left as stored",
       "/DecodeParms << /Predictor 2 /Columns 2 /BitsPerComponent 16 >>", up, up},
      {"predictor not an integer", "/DecodeParms << /Predictor 12.0 /Columns 4 >>", up, up},
      {"incomplete last row dropped", "/DecodeParms << /Predictor 12 /Columns 4 >>", up + "\x02\x01", undone},
      {"row type above 4 copied", "/DecodeParms << /Predictor 12 /Columns 4 >>",
       std::string("\x07\x01\x02\x03\x04", 5), std::string("\x01\x02\x03\x04", 4)},
      {"one-bit samples", "/DecodeParms << /Predictor 10 /Columns 10 /BitsPerComponent 1 >>",
       std::string("\x00\xAA\xC0\x00\x0F\x00", 6), std::string("\xAA\xC0\x0F\x00", 4)},
      // Negative parameters wrap to huge sizes: no row fits.
      {"negative columns", "/DecodeParms << /Predictor 12 /Columns -4 >>", up, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode(c.dict, c.data), c.out);
  }
}

// A prefix read gives exactly the first bytes of the whole decoding, through
// damage, predictors (rows cut anywhere) and filters left as stored.
TEST(DecodeStream, PrefixIsTheStartOfTheWholeDecoding) {
  std::string rows;  // rows of 3 bytes under the Sub filter
  for (int r = 0; r < 40; ++r) rows += std::string("\x01") + char(r) + "\x01\x02";
  std::string bad_sum = zlib_compress(kText);
  bad_sum.back() ^= 0x55;
  const std::pair<const char*, std::string> cases[] = {
      {"/Filter /FlateDecode", zlib_compress(kText)},
      {"/Filter /FlateDecode", bad_sum},
      {"/Filter /FlateDecode", zlib_compress(kText).substr(0, 20)},
      {"/Filter /LZWDecode", kText},
      {"", kText},
      {"/Filter /FlateDecode /DecodeParms << /Predictor 11 /Columns 3 >>", zlib_compress(rows)},
      {"/DecodeParms << /Predictor 11 /Columns 3 >>", rows},
      {"/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns -4 >>", zlib_compress(rows)},
  };
  for (const auto& [dict, data] : cases) {
    SCOPED_TRACE(dict);
    auto p = build_pdf({{1, "<< /Type /Catalog >>"},
                        {2, "<< /Length " + std::to_string(data.size()) + " " + dict + " >>\nstream\n" + data +
                                "\nendstream"}});
    auto doc = open_pdf(p.bytes);
    const model::PDFObject obj = doc->getobj(2);
    const model::PDFStream& s = obj.as_stream();
    const std::string whole = doc->decode_stream(s);
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{7}, std::size_t{50},
                          whole.size(), whole.size() + 9}) {
      EXPECT_EQ(doc->decode_stream_prefix(s, n), whole.substr(0, n)) << n;
    }
  }
}

TEST(Inflate, OutputStopsAtTheCap) {
  const std::string big(100000, 'a');
  const std::string z = zlib_compress(big);
  EXPECT_EQ(codec::inflate_zlib(z, 1000).value(), std::string(1000, 'a'));
  EXPECT_EQ(codec::inflate_zlib(z).value(), big);
  std::string damaged = z;
  damaged.back() ^= 1;
  EXPECT_EQ(codec::inflate_zlib(damaged), std::nullopt);
  EXPECT_EQ(codec::decompress_corrupted(damaged, 5000), std::string(5000, 'a'));
  EXPECT_EQ(codec::decompress_corrupted(damaged), big);
  EXPECT_EQ(codec::inflate_zlib(damaged, 5000, codec::FlateDamage::Recover).value(), std::string(5000, 'a'));
  EXPECT_EQ(codec::inflate_zlib(damaged, big.size(), codec::FlateDamage::Recover).value(), big);
  // A damaged header is not a damaged check value: nothing comes out.
  std::string bad_header = z;
  bad_header[1] ^= 1;
  EXPECT_EQ(codec::inflate_zlib(bad_header, big.size(), codec::FlateDamage::Recover).value(), "");
  EXPECT_EQ(codec::inflate_zlib(z, 1000, codec::FlateDamage::Recover).value(), std::string(1000, 'a'));
  EXPECT_EQ(codec::decompress_corrupted(""), "");
  EXPECT_EQ(codec::inflate_zlib("").value(), "");
}

// Streams with equal keys must decode alike, so the key tells apart all that
// decoding reads: the place or the bytes of the raw data, the dictionary,
// and the number while decryption is still to come.
TEST(StreamKey, EqualOnlyForStreamsThatDecodeAlike) {
  const std::string z = zlib_compress(kText);
  const std::string body = "<< /Length " + std::to_string(z.size()) + " /Filter /FlateDecode >>\nstream\n" + z +
                           "\nendstream";
  auto p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, body}, {3, body}});
  auto doc = open_pdf(p.bytes);
  const model::PDFStream two = doc->getobj(2).as_stream();
  const model::PDFStream three = doc->getobj(3).as_stream();
  EXPECT_EQ(doc->stream_key(two), doc->stream_key(doc->getobj(2).as_stream()));
  EXPECT_EQ(doc->stream_key(two), doc->stream_key(model::PDFStream(two)));
  EXPECT_NE(doc->stream_key(two), doc->stream_key(three));  // another place
  // Raw data outside the file count by their bytes.
  const model::PDFStream copy(two.attrs, std::string(z));
  EXPECT_NE(doc->stream_key(copy), doc->stream_key(two));
  EXPECT_EQ(doc->stream_key(copy), doc->stream_key(model::PDFStream(two.attrs, std::string(z))));
  EXPECT_NE(doc->stream_key(copy), doc->stream_key(model::PDFStream(two.attrs, z + " ")));
  EXPECT_NE(doc->stream_key(copy), doc->stream_key(model::PDFStream(model::Dict{}, std::string(z))));

  // Not yet decrypted: the number and generation decide the key, as they
  // decide the decryption; without a security handler they do not matter.
  auto numbered = [&](std::uint32_t objid, std::uint32_t genno) {
    model::PDFStream s(two.attrs, std::string(z));
    s.set_objid(objid, genno);
    return s;
  };
  EXPECT_EQ(doc->stream_key(numbered(4, 0)), doc->stream_key(numbered(6, 0)));
  const std::string path = std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/encryption/r4_rc4_128.pdf";
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto enc = PDFDocument::new_with_cache(bytes, "user", 64);
  ASSERT_NE(enc->security_handler(), nullptr);
  EXPECT_EQ(enc->stream_key(numbered(4, 0)), enc->stream_key(numbered(4, 0)));
  EXPECT_NE(enc->stream_key(numbered(4, 0)), enc->stream_key(numbered(6, 0)));
  EXPECT_NE(enc->stream_key(numbered(4, 0)), enc->stream_key(numbered(4, 1)));
  model::PDFStream plain4(model::Dict{}, kText), plain6(model::Dict{}, kText);
  plain4.set_objid(4, 0);
  plain6.set_objid(6, 0);
  EXPECT_NE(enc->decode_stream(plain4), enc->decode_stream(plain6));
}

}  // namespace
}  // namespace vantrel::document
