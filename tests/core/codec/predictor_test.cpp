#include "codec/predictor.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "error/error.h"

namespace vantrel::codec {
namespace {

// PNG filtering as an encoder does it, to give the decoder a round-trip oracle.
std::string png_encode(const std::string& raw, std::size_t row_len, std::size_t bpp,
                       const std::vector<int>& types) {
  std::string out;
  std::string prev(row_len, '\0');
  for (std::size_t r = 0; r * row_len < raw.size(); ++r) {
    std::string row = raw.substr(r * row_len, row_len);
    const int t = types[r % types.size()];
    out.push_back(static_cast<char>(t));
    for (std::size_t i = 0; i < row_len; ++i) {
      int x = static_cast<std::uint8_t>(row[i]);
      int a = i >= bpp ? static_cast<std::uint8_t>(row[i - bpp]) : 0;
      int b = static_cast<std::uint8_t>(prev[i]);
      int c = i >= bpp ? static_cast<std::uint8_t>(prev[i - bpp]) : 0;
      int pred = 0;
      if (t == 1) pred = a;
      if (t == 2) pred = b;
      if (t == 3) pred = (a + b) / 2;
      if (t == 4) pred = paeth_predictor(a, b, c);
      out.push_back(static_cast<char>((x - pred) & 0xff));
    }
    prev = row;
  }
  return out;
}

TEST(PngPredictor, RoundTripsEveryFilterType) {
  std::mt19937 rng(7);
  struct Case {
    std::uint64_t columns, colors, bpc;
    std::size_t row_len, bpp;
  };
  // Rows shorter and longer than 16 bytes (the Up fast path), pixels of 1 to
  // 6 bytes, and sub-byte samples (bpp rounds up to 1).
  const Case cases[] = {{5, 1, 8, 5, 1},   {40, 3, 8, 120, 3}, {17, 1, 8, 17, 1},
                        {33, 2, 16, 132, 4}, {10, 1, 1, 2, 1},  {7, 3, 16, 42, 6}};
  for (const auto& c : cases) {
    std::string raw(c.row_len * 9, '\0');
    for (auto& ch : raw) ch = static_cast<char>(rng());
    for (int t = 0; t <= 4; ++t) {
      std::vector<int> types = {t};
      if (t == 4) types = {0, 1, 2, 3, 4, 2, 4, 3, 1};
      const std::string enc = png_encode(raw, c.row_len, c.bpp, types);
      for (auto mode : {PredictorMode::Strict, PredictorMode::Lenient}) {
        EXPECT_EQ(apply_png_predictor(enc, c.columns, c.colors, c.bpc, mode), raw)
            << "columns " << c.columns << " type " << t;
      }
    }
  }
}

TEST(PngPredictor, PiecesAndShortData) {
  // Columns 5: pieces of 6 bytes; 13 bytes give two rows and drop the last byte.
  std::string d = std::string("\x00" "abcde" "\x00" "fghij" "\x02", 13);
  EXPECT_EQ(apply_png_predictor(d, 5, 1, 8, PredictorMode::Lenient), "abcdefghij");
  // 1-bit samples, 10 columns: pieces of 3 bytes.
  EXPECT_EQ(apply_png_predictor(std::string("\x00\xAB\xC0\x02\x01\x01", 6), 10, 1, 1,
                                PredictorMode::Strict),
            std::string("\xAB\xC0\xAC\xC1", 4));
  // Not one complete row.
  EXPECT_EQ(apply_png_predictor(std::string("\x00" "abcd", 5), 5, 1, 8, PredictorMode::Strict), "");
  EXPECT_EQ(apply_png_predictor("", 1, 1, 8, PredictorMode::Strict), "");
}

TEST(PngPredictor, RowTypeAboveFourDependsOnMode) {
  const std::string d = std::string("\x07" "xyz" "\x02\x01\x01\x01", 8);
  EXPECT_EQ(apply_png_predictor(d, 3, 1, 8, PredictorMode::Lenient), "xyzyz{");
  try {
    apply_png_predictor(d, 3, 1, 8, PredictorMode::Strict);
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::DecodeError);
    EXPECT_EQ(e.text(), "invalid PNG predictor");
  }
}

TEST(PngPredictor, HugeParametersGiveNoRowsAndAllocateNothing) {
  const std::string d(64, '\0');
  const std::uint64_t big = ~std::uint64_t{0};  // a negative file integer, wrapped
  EXPECT_EQ(apply_png_predictor(d, big, big, big, PredictorMode::Strict), "");
  EXPECT_EQ(apply_png_predictor(d, big, 1, 8, PredictorMode::Lenient), "");
  EXPECT_EQ(apply_png_predictor(d, std::uint64_t{1} << 61, 8, 8, PredictorMode::Lenient), "");
  // Zero columns: every byte is a piece with an empty row.
  EXPECT_EQ(apply_png_predictor(d, 0, 1, 8, PredictorMode::Strict), "");
  // Colours * bits overflow 64 bits but the row still fits: the product is exact.
  EXPECT_EQ(apply_png_predictor(d, 0, big, big, PredictorMode::Strict), "");
}

TEST(PngPredictor, OutputCap) {
  const std::string d = std::string("\x00" "ab" "\x00" "cd" "\x00" "ef", 9);
  EXPECT_EQ(apply_png_predictor(d, 2, 1, 8, PredictorMode::Lenient, 5), "abcd");
  EXPECT_EQ(apply_png_predictor(d, 2, 1, 8, PredictorMode::Strict, 6), "abcdef");
  try {
    apply_png_predictor(d, 2, 1, 8, PredictorMode::Strict, 5);
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(e.text(), "decoded data exceeds expected size (6 > 5)");
  }
  // Too large and a bad row type in the last row: the row type is the error.
  try {
    apply_png_predictor(std::string("\x00" "ab" "\x00" "cd" "\x05" "ef", 9), 2, 1, 8, PredictorMode::Strict, 5);
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(e.text(), "invalid PNG predictor");
  }
}

TEST(PngPredictor, Paeth) {
  struct Case {
    int a, b, c, want;
  };
  // Ties prefer left, then above.
  const Case cases[] = {{10, 20, 10, 20}, {10, 20, 20, 10}, {10, 10, 10, 10},
                        {0, 255, 255, 0}, {100, 50, 70, 70}, {5, 5, 0, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(paeth_predictor(c.a, c.b, c.c), c.want) << c.a << " " << c.b << " " << c.c;
  }
}

TEST(TiffPredictor, Rows) {
  struct Case {
    std::uint64_t colors, columns;
    std::string in, want;
  };
  const std::uint64_t big = ~std::uint64_t{0};
  const Case cases[] = {
      {3, 2, std::string("\1\2\3\1\1\1", 6), std::string("\1\2\3\2\3\4", 6)},
      // Two rows of 2; the last row is short.
      {1, 2, std::string("\1\1\1\1\5", 5), std::string("\1\2\1\2\5", 5)},
      // Row length 0: unchanged.
      {0, 5, "abc", "abc"},
      // Row longer than the data (also past 64 bits): one short row.
      {1, big, std::string("\1\1\1", 3), std::string("\1\2\3", 3)},
      {big, 2, "abc", "abc"},
      // Wraps modulo 256.
      {1, 2, std::string("\xff\x02", 2), std::string("\xff\x01", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(apply_tiff_predictor(c.colors, c.columns, c.in), c.want);
}

}  // namespace
}  // namespace vantrel::codec
