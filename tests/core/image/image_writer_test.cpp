#include "image/image_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "error/error.h"
#include "image/bmp.h"
#include "image/file_output.h"
#include "map_resolver.h"

namespace vantrel::image {
namespace {

namespace fs = std::filesystem;
using model::Dict;
using model::PDFObject;
using model::PDFStream;

std::string zlib_compress(const std::string& s) {
  uLongf n = compressBound(s.size());
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()), s.size(), 6);
  out.resize(n);
  return out;
}

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::uint32_t le(const std::string& s, std::size_t off, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(s[off + i]);
  return v;
}

PDFStream image_stream(std::optional<PDFObject> filter, std::string raw, std::optional<Dict> parms = {}) {
  Dict d;
  if (filter) d.emplace("Filter", *filter);
  if (parms) d.emplace("DecodeParms", PDFObject(*parms));
  return PDFStream(std::move(d), std::move(raw));
}

PDFObject name(const char* n) { return PDFObject::name(n); }

class ImageWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> n{0};
    dir_ = fs::temp_directory_path() / ("vantrel_image_writer_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(n++));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name) const { return read_file(dir_ / name); }

  fs::path dir_;
};

TEST_F(ImageWriterTest, NamesAndSequence) {
  ImageWriter w((dir_ / "a" / "b").string());  // missing parents are made
  EXPECT_TRUE(fs::is_directory(dir_ / "a" / "b"));
  ImageWriter again((dir_ / "a" / "b").string());  // an existing directory is fine
  const std::string jpeg = "\xff\xd8\xff\xe0 jpeg bytes \xff\xd9";
  EXPECT_EQ(w.export_image("Im0", image_stream(name("DCTDecode"), jpeg), 2, 2, 8, {"DeviceRGB"}), "Im0_1.jpg");
  EXPECT_EQ(read_file(dir_ / "a" / "b" / "Im0_1.jpg"), jpeg);  // bytes unchanged
  EXPECT_EQ(w.export_image("Im0", image_stream(name("JPX"), "jp2"), std::nullopt, std::nullopt, 8, {}),
            "Im0_2.jp2");
  EXPECT_EQ(w.export_image("X-1.2", image_stream(std::nullopt, "raw"), std::nullopt, 1, 8, {}), "X_1_2_3.bin");
  EXPECT_EQ(w.export_image("\xc3\xa9\xc3\xa8", image_stream(std::nullopt, "raw"), 1, 1, 4, {}), "___4.bin");
  EXPECT_EQ(w.export_image("", image_stream(std::nullopt, "raw"), 1, 1, 4, {}), "image_5.bin");
  EXPECT_EQ(w.seq(), 5u);

  struct Case {
    std::string in, want;
  };
  const Case names[] = {{"X-1.2", "X_1_2"}, {"\xc3\xa9\xc3\xa8", "__"}, {"", "image"}, {"a b\tc", "a_b_c"},
                        {"Im\xe2\x82\xac", "Im_"}};
  for (const auto& c : names) EXPECT_EQ(clean_name(c.in), c.want);
}

TEST_F(ImageWriterTest, BmpLayouts) {
  ImageWriter w(dir_.string());
  // 8-bit RGB 2x2 under Flate: 24-bit, lines of 8 bytes, rows bottom-up,
  // each pixel stored blue, green, red as BMP readers expect.
  const std::string rgb = "ABCDEFabcdef";
  const std::string f = w.export_image("rgb", image_stream(name("FlateDecode"), zlib_compress(rgb)), 2, 2, 8,
                                       {"DeviceRGB"});
  ASSERT_EQ(f, "rgb_1.bmp");
  const std::string b = file(f);
  ASSERT_EQ(b.size(), 70u);
  EXPECT_EQ(b.substr(0, 2), "BM");
  EXPECT_EQ(le(b, 2, 4), 70u);
  EXPECT_EQ(le(b, 10, 4), 54u);
  EXPECT_EQ(le(b, 14, 4), 40u);
  EXPECT_EQ(le(b, 18, 4), 2u);
  EXPECT_EQ(le(b, 22, 4), 2u);
  EXPECT_EQ(le(b, 26, 2), 1u);
  EXPECT_EQ(le(b, 28, 2), 24u);
  EXPECT_EQ(le(b, 34, 4), 16u);
  EXPECT_EQ(le(b, 46, 4), 0u);
  EXPECT_EQ(b.substr(54), std::string("cbafed\0\0CBAFED\0\0", 16));

  // 1-bit, width 10: lines of 4 bytes, palette black then white, offset 62.
  const std::string bits("\xff\xc0\x00\x40", 4);
  const std::string f1 = w.export_image("m", image_stream(std::nullopt, bits), 10, 2, 1, {});
  const std::string m = file(f1);
  EXPECT_EQ(le(m, 10, 4), 62u);
  EXPECT_EQ(le(m, 46, 4), 2u);
  EXPECT_EQ(m.substr(54, 8), std::string("\0\0\0\0\xff\xff\xff\0", 8));
  EXPECT_EQ(m.substr(62), std::string("\x00\x40\0\0\xff\xc0\0\0", 8));

  // 8-bit grey: palette of 256 greys; data shorter than the rows: zero lines.
  const std::string g = file(w.export_image("g", image_stream(std::nullopt, "\x01\x02\x03"), 2, 3, 8, {"G"}));
  EXPECT_EQ(le(g, 10, 4), 54u + 1024u);
  EXPECT_EQ(g.substr(54 + 4 * 200, 4), std::string("\xc8\xc8\xc8\0", 4));
  EXPECT_EQ(g.substr(1078), std::string("\0\0\0\0\x03\0\0\0\x01\x02\0\0", 12));

  // Indexed over DeviceRGB named without its table: indices, not colours.
  EXPECT_EQ(w.export_image("i", image_stream(std::nullopt, rgb), 2, 2, 8, {"Indexed", "DeviceRGB"}), "i_4.bin");
  EXPECT_EQ(file("i_4.bin"), rgb);
  // CMYK and 4-bit samples: raw decoded bytes.
  EXPECT_EQ(w.export_image("c", image_stream(name("Fl"), zlib_compress("cmyk")), 1, 1, 8, {"DeviceCMYK"}),
            "c_5.bin");
  EXPECT_EQ(file("c_5.bin"), "cmyk");
  EXPECT_EQ(w.export_image("f", image_stream(std::nullopt, "ab"), 2, 2, 4, {"DeviceGray"}), "f_6.bin");
  // "rgb" in another case is the abbreviation; "devicergb" is not the full name.
  EXPECT_TRUE(is_device_rgb_name({"rgb"}));
  EXPECT_FALSE(is_device_rgb_name({"devicergb"}));
}

TEST_F(ImageWriterTest, BmpOfManyLinesWithPartialData) {
  // 24-bit lines of 9 data bytes padded to 12, more lines than one batch of
  // writes holds; the data stop inside a row and well before the last one.
  fs::create_directories(dir_);
  const std::int32_t width = 3, height = 200000;
  const std::size_t rowlen = 9, linesize = 12, data_rows = 150000;
  std::string data(rowlen * data_rows + 4, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 9);
  std::size_t seq = 0;
  const std::string f = save_bmp(seq, BmpSaveArgs{dir_, "tall", 24, width, height, 3, data});
  const std::string b = file(f);
  ASSERT_EQ(b.size(), 54 + linesize * height);
  EXPECT_EQ(le(b, 2, 4), b.size());
  // Pixels in BMP's blue, green, red order; the last one, cut short after
  // its red byte, keeps red in its place.
  std::string want(linesize * height, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::size_t k = i / rowlen, j = i % rowlen;
    want[(height - 1 - k) * linesize + j - j % 3 + 2 - j % 3] = data[i];
  }
  EXPECT_TRUE(b.substr(54) == want);

  // 24-bit lines wider than a batch of writes: reordered in pieces, the
  // partial last pixel included.
  {
    const std::int32_t wide = 400000;  // 1,200,000 data bytes per line
    std::string rgb(3 * wide + 4, '\0');
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<char>(i % 3 + 1 + 3 * (i / 3 % 50));
    const std::string f2 = file(save_bmp(seq, BmpSaveArgs{dir_, "wide", 24, wide, 2, 3, rgb}));
    ASSERT_EQ(f2.size(), 54u + 2u * 1200000u);
    std::string want2(2 * 1200000, '\0');
    for (std::size_t i = 0; i < rgb.size(); ++i) {
      const std::size_t k = i / 1200000, j = i % 1200000;
      want2[(1 - k) * 1200000 + j - j % 3 + 2 - j % 3] = rgb[i];
    }
    EXPECT_TRUE(f2.substr(54) == want2);
  }

  // Lines wider than a batch of writes: the data, then zeros.
  const std::string w = file(save_bmp(seq, BmpSaveArgs{dir_, "w", 8, 3000000, 2, 1, "0123456789"}));
  ASSERT_EQ(w.size(), 1078u + 6000000u);
  EXPECT_EQ(w.substr(1078 + 3000000, 12), std::string("0123456789\0\0", 12));
  EXPECT_EQ(w.find_first_not_of('\0', 1078), 1078u + 3000000u);
  EXPECT_EQ(w.find_first_not_of('\0', 1078 + 3000000 + 10), std::string::npos);

  // A tall grey image with three bytes of data: only the line they reach is
  // written, the rest of its 64 MiB stays a hole where the file system has them.
  const std::string t = save_bmp(seq, BmpSaveArgs{dir_, "t", 8, 1, 1 << 24, 1, "abc"});
  const fs::path tp = dir_ / t;
  ASSERT_EQ(fs::file_size(tp), 1078u + (std::uint64_t{4} << 24));
  std::ifstream in(tp, std::ios::binary);
  in.seekg(-8, std::ios::end);
  std::string tail(8, '\0');
  in.read(tail.data(), 8);
  EXPECT_EQ(tail, std::string("b\0\0\0a\0\0\0", 8));
  struct stat st {};
  ASSERT_EQ(::stat(tp.c_str(), &st), 0);
  {
    OutputFile probe(dir_ / "probe");
    probe.resize(std::uint64_t{64} << 20);
  }
  struct stat pst {};
  ASSERT_EQ(::stat((dir_ / "probe").c_str(), &pst), 0);
  if (pst.st_blocks * 512 < (1 << 20)) {
    EXPECT_LT(st.st_blocks * 512, 1 << 20);
  }
}

// The names the layout analyzer passes for a colour-space entry.
std::vector<std::string> names_of(const PDFObject& cs) {
  std::vector<std::string> out;
  if (const std::string* n = cs.if_name()) out.push_back(*n);
  if (const model::Array* a = cs.if_array()) {
    for (const PDFObject& e : *a) {
      if (const std::string* n = e.if_name()) out.push_back(*n);
    }
  }
  return out;
}

PDFObject ref(std::uint32_t objid) { return PDFObject(model::PDFObjRef{objid, 0}); }
PDFObject arr(std::initializer_list<PDFObject> items) { return PDFObject(model::Array(items)); }

PDFStream with_colorspace(PDFStream s, PDFObject cs) {
  s.attrs.emplace("ColorSpace", std::move(cs));
  return s;
}

// Objects of a pretend document; a missing one does not resolve.
std::shared_ptr<const model::ValueResolver> resolver_of(std::map<std::uint32_t, PDFObject> objects) {
  return std::make_shared<const test_refs::MapResolver>(std::move(objects));
}

PDFObject icc(std::optional<PDFObject> n, std::optional<PDFObject> alternate = std::nullopt) {
  Dict d;
  if (n) d.emplace("N", *n);
  if (alternate) d.emplace("Alternate", *alternate);
  return PDFObject(PDFStream(std::move(d), std::string("profile")));
}

TEST_F(ImageWriterTest, SamplesAreSizedByTheImagesOwnColourSpace) {
  const std::map<std::uint32_t, PDFObject> objects = {
      {10, icc(PDFObject(3))},
      {11, icc(std::nullopt, name("DeviceCMYK"))},
      {12, icc(ref(13))},
      {13, PDFObject(1)},
      {14, name("DeviceCMYK")},
      {15, icc(std::nullopt, arr({name("ICCBased"), ref(15)}))},  // its own alternate
      {16, arr({name("Indexed"), ref(16), PDFObject(1), PDFObject::string("abcdef")})},  // its own base
  };
  struct Case {
    const char* what;
    PDFObject cs;
    std::uint32_t components;  // of the samples given
    std::string ext;
    int bmp_bits = 0;
  };
  const Case cases[] = {
      {"ICC profile of three", arr({name("ICCBased"), ref(10)}), 3, ".bmp", 24},
      {"ICC without N: its alternate", arr({name("ICCBased"), ref(11)}), 4, ".bin"},
      {"ICC with N by reference", arr({name("ICCBased"), ref(12)}), 1, ".bmp", 8},
      {"CalRGB", arr({name("CalRGB"), PDFObject(Dict{})}), 3, ".bmp", 24},
      {"CalGray", arr({name("CalGray"), PDFObject(Dict{})}), 1, ".bmp", 8},
      {"Lab", arr({name("Lab"), PDFObject(Dict{})}), 3, ".bin"},
      {"indirect CMYK", ref(14), 4, ".bin"},
      // One tint component, although an RGB name is in the list.
      {"Separation", arr({name("Separation"), name("Spot"), name("DeviceRGB"), PDFObject(Dict{})}), 1, ".bin"},
      {"DeviceN of two", arr({name("DeviceN"), arr({name("A"), name("B")}), name("DeviceGray"), PDFObject(Dict{})}),
       2, ".bin"},
      // Unknown counts set no expected size: any amount is written.
      {"missing object", ref(99), 5, ".bin"},
      {"Pattern", name("Pattern"), 5, ".bin"},
      {"cyclic alternate", arr({name("ICCBased"), ref(15)}), 5, ".bin"},
      {"cyclic base", ref(16), 1, ".bin"},
  };
  ImageWriter w(dir_.string());
  w.set_resolver(resolver_of(objects));
  std::size_t seq = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string samples(3 * 2 * c.components, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i * 11);
    const PDFStream s = with_colorspace(image_stream(name("FlateDecode"), zlib_compress(samples)), c.cs);
    const std::string f = w.export_image("Im", s, 3, 2, 8, names_of(c.cs));
    EXPECT_EQ(f, "Im_" + std::to_string(++seq) + c.ext);
    if (c.ext == ".bin") {
      EXPECT_EQ(file(f), samples);
    } else {
      EXPECT_EQ(le(file(f), 28, 2), static_cast<std::uint32_t>(c.bmp_bits));
    }
  }

  // Without a resolver a reference counts as unknown; the image is written.
  ImageWriter bare((dir_ / "bare").string());
  const std::string cmyk(3 * 2 * 4, 'x');
  EXPECT_EQ(bare.export_image("Im", with_colorspace(image_stream(name("Fl"), zlib_compress(cmyk)), ref(10)), 3, 2,
                              8, {}),
            "Im_1.bin");

  // A known count still bounds the data, and going over it is reported.
  try {
    const PDFObject gray_icc = arr({name("ICCBased"), ref(12)});
    w.export_image("Im", with_colorspace(image_stream(name("Fl"), zlib_compress(cmyk)), gray_icc), 3, 2, 8,
                   {"ICCBased"});
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(e.text(), "decoded data exceeds expected size (24 > 6)");
  }
}

TEST_F(ImageWriterTest, PaletteImagesAreExpandedThroughTheirTable) {
  ImageWriter w(dir_.string());
  w.set_resolver(resolver_of({{20, PDFObject(PDFStream(Dict{{"Filter", name("FlateDecode")}},
                                                       zlib_compress("\x10\x20\x30\x40\x50\x60")))}}));
  auto indexed = [](PDFObject base, int hival, PDFObject table) {
    return arr({name("Indexed"), std::move(base), PDFObject(hival), std::move(table)});
  };
  // 4-bit indices 0..3 over a table of two RGB entries (by reference, Flate):
  // indices above hival 1 take entry 1. Width 3: the rows are padded to two
  // bytes, and the data stop inside the second row.
  const std::string f = w.export_image(
      "p", with_colorspace(image_stream(std::nullopt, std::string("\x01\x23\x10", 3)),
                           indexed(name("DeviceRGB"), 1, ref(20))),
      3, 2, 4, {"Indexed", "DeviceRGB"});
  ASSERT_EQ(f, "p_1.bmp");
  const std::string b = file(f);
  EXPECT_EQ(le(b, 28, 2), 24u);
  // Bottom row first: entries 1 and 0, then zeros; top row 0, 1, 1.
  EXPECT_EQ(b.substr(54), std::string("\x60\x50\x40\x30\x20\x10\0\0\0\0\0\0"
                                      "\x30\x20\x10\x60\x50\x40\x60\x50\x40\0\0\0", 24));

  // A grey table shorter than hival says: missing entries are black.
  const std::string g = file(w.export_image(
      "g", with_colorspace(image_stream(std::nullopt, std::string("\x00\x01\x02\x03", 4)),
                           indexed(name("G"), 3, PDFObject::string("\x7f\xff"))),
      4, 1, 8, {"Indexed", "G"}));
  EXPECT_EQ(le(g, 28, 2), 8u);
  EXPECT_EQ(g.substr(1078), std::string("\x7f\xff\0\0", 4));

  // Bases whose entries are no grey or RGB pixels, 16 bits, no usable
  // table: the indices as they are.
  const std::string idx("\x00\x01\x02\x03", 4);
  const PDFObject lut = PDFObject::string(std::string(16, 'c'));
  const PDFObject others[] = {
      indexed(arr({name("Lab"), PDFObject(Dict{})}), 3, lut),
      indexed(name("DeviceCMYK"), 3, lut),
      indexed(arr({name("ICCBased"), icc(PDFObject(4))}), 3, lut),
      indexed(arr({name("ICCBased"), icc(std::nullopt, name("Lab"))}), 3, lut),
      indexed(arr({name("ICCBased"), icc(std::nullopt, name("DeviceCMYK"))}), 3, lut),
      indexed(arr({name("ICCBased"), icc(std::nullopt)}), 3, lut),
      indexed(arr({name("Separation"), name("Spot"), name("DeviceGray"), PDFObject(Dict{})}), 3, lut),
      indexed(arr({name("DeviceN"), arr({name("A")}), name("DeviceRGB"), PDFObject(Dict{})}), 3, lut),
      indexed(name("DeviceRGB"), 3, ref(99)),
      indexed(name("DeviceRGB"), -1, lut),
  };
  std::size_t seq = 2;
  for (const PDFObject& cs : others) {
    const std::string name_ = w.export_image("o", with_colorspace(image_stream(std::nullopt, idx), cs), 4, 1, 8,
                                             names_of(cs));
    EXPECT_EQ(name_, "o_" + std::to_string(++seq) + ".bin");
    EXPECT_EQ(file(name_), idx);
  }
  EXPECT_EQ(w.export_image("o", with_colorspace(image_stream(std::nullopt, idx), indexed(name("DeviceRGB"), 3, lut)), 2,
                           1, 16, {"Indexed", "DeviceRGB"}),
            "o_" + std::to_string(++seq) + ".bin");
}

// Palettes over calibrated and ICC bases hold grey or RGB pixels as the
// device ones do: an ICC base by its /N of 1 or 3, or, without /N, by an
// Alternate of DeviceGray or DeviceRGB.
TEST_F(ImageWriterTest, PalettesOverCalibratedAndIccBases) {
  ImageWriter w(dir_.string());
  w.set_resolver(resolver_of({{30, icc(PDFObject(3))}, {31, icc(std::nullopt, ref(32))}, {32, name("DeviceGray")}}));
  struct Case {
    const char* what;
    PDFObject base;
    std::uint32_t bmp_bits;
  };
  const Case cases[] = {
      {"CalRGB", arr({name("CalRGB"), PDFObject(Dict{})}), 24},
      {"CalGray", arr({name("CalGray"), PDFObject(Dict{})}), 8},
      {"ICC N 3 by reference", arr({name("ICCBased"), ref(30)}), 24},
      {"ICC N 1", arr({name("ICCBased"), icc(PDFObject(1), name("Lab"))}), 8},
      {"ICC Alternate DeviceRGB", arr({name("ICCBased"), icc(std::nullopt, name("DeviceRGB"))}), 24},
      {"ICC Alternate DeviceGray by reference", arr({name("ICCBased"), ref(31)}), 8},
      {"ICC N not a number: its Alternate", arr({name("ICCBased"), icc(name("x"), name("RGB"))}), 24},
  };
  // Indices 0..3 over entries 0 and 1 (hival 1): 3 entries' worth of bytes.
  const std::string idx("\x00\x01\x02\x03", 4);
  const std::string table("\x10\x20\x30\x40\x50\x60", 6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PDFObject cs = arr({name("Indexed"), c.base, PDFObject(1), PDFObject::string(table)});
    const std::string f = w.export_image("c", with_colorspace(image_stream(std::nullopt, idx), cs), 4, 1, 8,
                                         names_of(cs));
    ASSERT_EQ(f.substr(f.size() - 4), ".bmp");
    const std::string b = file(f);
    EXPECT_EQ(le(b, 28, 2), c.bmp_bits);
    if (c.bmp_bits == 24) {
      // blue, green, red: entries 0, 1, then 1 for the indices above hival
      EXPECT_EQ(b.substr(54, 12), std::string("\x30\x20\x10\x60\x50\x40\x60\x50\x40\x60\x50\x40", 12));
    } else {
      EXPECT_EQ(b.substr(1078, 4), std::string("\x10\x20\x20\x20", 4));
    }
  }
}

TEST_F(ImageWriterTest, SizeLimits) {
  ImageWriter w(dir_.string());
  // 20000 x 20000 grey under Flate: too large, written undecoded.
  const std::string z = zlib_compress(std::string(1000, '\x7f'));
  EXPECT_EQ(w.export_image("big", image_stream(name("FlateDecode"), z), 20000, 20000, 8, {"DeviceGray"}),
            "big_1.bin");
  EXPECT_EQ(file("big_1.bin"), z);
  // The same size under DCT is decoded up to DCT.
  const std::string hex = "ffd8ffd9>";
  EXPECT_EQ(w.export_image("big", image_stream(PDFObject(model::Array{name("AHx"), name("DCT")}), hex), 20000,
                           20000, 8, {"DeviceGray"}),
            "big_2.jpg");
  EXPECT_EQ(file("big_2.jpg"), "\xff\xd8\xff\xd9");
  // No size: decoded under the cap, raw bytes.
  EXPECT_EQ(w.export_image("n", image_stream(name("Fl"), z), std::nullopt, std::nullopt, 8, {}), "n_3.bin");
  EXPECT_EQ(file("n_3.bin"), std::string(1000, '\x7f'));

  // The expected size is the limit: 1000 bytes do not fit a 10x10 grey image,
  // and no file is written nor number used.
  try {
    w.export_image("s", image_stream(name("Fl"), z), 10, 10, 8, {"DeviceGray"});
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::DecodeError);
    EXPECT_EQ(e.text(), "decoded data exceeds expected size (1000 > 100)");
  }
  EXPECT_EQ(w.seq(), 3u);
  // With a predictor, each row may add a type byte: 10 * 99 + 10 rows.
  Dict p;
  p.emplace("Predictor", PDFObject(2));
  p.emplace("Columns", PDFObject(1000));
  EXPECT_EQ(w.export_image("p", image_stream(name("Fl"), z, p), 10, 99, 8, {}), "p_4.bin");
}

TEST_F(ImageWriterTest, Jbig2Output) {
  ImageWriter w(dir_.string());
  auto seg = [](int number, int type, const std::string& data) {
    std::string s = {0, 0, 0, static_cast<char>(number), static_cast<char>(type), 0, 1, 0, 0, 0,
                     static_cast<char>(data.size())};
    return s + data;
  };
  const std::string header("\x97JB2\r\n\x1a\n\x01\0\0\0\x01", 13);
  const std::string gl = seg(0, 0, "symbols");
  PDFStream globals(Dict{}, gl + "\n\n");
  Dict p;
  p.emplace("JBIG2Globals", PDFObject(globals));
  const std::string page = seg(1, 48, "page") + seg(2, 38, "region");
  const std::string f = w.export_image("J", image_stream(name("JBIG2Decode"), page, p), 8, 8, 1, {});
  ASSERT_EQ(f, "J_1.jb2");
  const std::string eop = seg(3, 49, "");
  std::string eof = seg(4, 51, "");
  eof[6] = 0;  // page 0
  EXPECT_EQ(file(f), header + gl + page + eop + eof);

  // An unresolved reference: no globals.
  Dict r;
  r.emplace("JBIG2Globals", PDFObject(model::PDFObjRef{9, 0}));
  EXPECT_EQ(file(w.export_image("J", image_stream(name("JBIG2Decode"), page, r), 8, 8, 1, {})),
            header + page + eop + eof);

  // Two globals streams (one dictionary given to both filters).
  try {
    w.export_image("J", image_stream(PDFObject(model::Array{name("JBIG2Decode"), name("JBIG2Decode")}), page, p), 8,
                   8, 1, {});
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::InvalidArgument);
    EXPECT_EQ(e.text(), "There should never be more than one JBIG2Globals associated with a JBIG2 embedded image");
  }
  EXPECT_EQ(w.seq(), 2u);
}

TEST_F(ImageWriterTest, Failures) {
  fs::create_directories(dir_);
  std::ofstream(dir_ / "file") << "x";
  try {
    ImageWriter w((dir_ / "file" / "sub").string());
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Io);
  }
  EXPECT_THROW(ImageWriter((dir_ / "file").string()), PdfError);

  std::size_t seq = 0;
  const std::string data(16, 'a');
  try {
    save_bmp(seq, BmpSaveArgs{dir_, "b", 4, 2, 2, 1, data});
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(e.text(), "Invalid bits per pixel: 4");
  }
  EXPECT_TRUE(fs::exists(dir_ / "b_1.bmp"));  // created before the check
  EXPECT_EQ(seq, 1u);
  // Sizes the format cannot hold are refused before anything is written.
  EXPECT_THROW(save_bmp(seq, BmpSaveArgs{dir_, "b", 24, 2000000000, 2000000000, 3, data}), PdfError);
  EXPECT_THROW(save_bmp(seq, BmpSaveArgs{dir_, "b", 8, 0, 5, 1, data}), PdfError);
  EXPECT_EQ(fs::file_size(dir_ / "b_2.bmp"), 0u);
}

// Once an image would take the files written past the budget, neither it nor
// any later image is written; those before are written and named as without
// a budget.
TEST_F(ImageWriterTest, ByteBudgetStopsFurtherImages) {
  ImageWriter w(dir_.string());
  // A 1-bit 64 x 8 image: a BMP of 62 header bytes and 8 lines of 8 bytes.
  const std::string pixels(64, '\x55');
  const std::uint64_t bmp = bmp_file_size(1, 64, 8).value();
  EXPECT_EQ(bmp, 62u + 64u);
  w.set_byte_budget(2 * bmp + 10);
  auto gray = [&](const char* n, int height) {
    return w.export_image(n, image_stream(std::nullopt, pixels), 64, height, 1, {"DeviceGray"});
  };
  EXPECT_EQ(gray("Im", 8), "Im_1.bmp");
  EXPECT_EQ(w.export_image("Raw", image_stream(std::nullopt, "0123456789"), std::nullopt, 1, 8, {}), "Raw_2.bin");
  EXPECT_EQ(w.bytes_written(), bmp + 10);
  try {
    gray("Im", 16);  // 62 + 128 bytes: past the budget
    FAIL();
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Io);
  }
  // Would fit, but comes after the budget was passed.
  EXPECT_THROW(gray("Im", 8), PdfError);
  EXPECT_EQ(w.seq(), 2u);
  EXPECT_EQ(w.bytes_written(), bmp + 10);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace vantrel::image
