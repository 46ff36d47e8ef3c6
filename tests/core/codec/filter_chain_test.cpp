/*
 * Tests the filter-chain decoder. get_filters reads a stream's Filter and DecodeParms into a list
 * of filter names, each with optional parameters, and decode_stream_data_limited runs that list
 * over the raw bytes under an optional output limit. Local helpers build streams and encoded
 * inputs (zlib, a run-length deflate bomb, ASCII85), so each case can check the decoded bytes or
 * the exact DecodeError text. The second namespace block adds a MapResolver, so that entries can
 * be given by reference. It checks that such chains decode as if given in place, that unresolvable
 * chains throw, that many references stay bounded, and what recovering_entries keeps.
 */
#include "codec/filter_chain.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "codec/flate.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "map_resolver.h"
#include "test_util.h"

namespace vantrel::codec {
namespace {

using model::Array;
using model::Dict;
using model::PDFObject;
using model::PDFStream;

// compressBound gives the worst-case size. compress2 at level 6 writes the real length back into
// n, and the resize trims the buffer to it.
std::string zlib_compress(const std::string& s) {
  uLongf n = compressBound(s.size());
  std::string out(n, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
                      s.size(), 6),
            Z_OK);
  out.resize(n);
  return out;
}

// `n` zero bytes deflated run-length style (fast to make, about 1000:1).
std::string zero_bomb(std::size_t n) {
  // Level 1 with Z_RLE encodes the zero runs cheaply. The same 1 MiB chunk is fed again and again
  // until n bytes have gone in, so 64 MiB takes 64 passes.
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 1, Z_DEFLATED, 15, 8, Z_RLE), Z_OK);
  const std::string chunk(1u << 20, '\0');
  std::string out(1u << 16, '\0');
  std::string compressed;
  for (std::size_t done = 0; done < n; done += chunk.size()) {
    // Only the chunk that reaches n is deflated with Z_FINISH, which ends the stream. Earlier
    // chunks use Z_NO_FLUSH so deflate can keep building its blocks.
    const bool last = done + chunk.size() >= n;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    // The last pass feeds only the remainder, so n need not be a multiple of 1 MiB.
    zs.avail_in = static_cast<uInt>(std::min(chunk.size(), n - done));
    // A full output buffer (avail_out == 0) may mean deflate has more to write, so the loop drains
    // it until some space is left over.
    do {
      zs.next_out = reinterpret_cast<Bytef*>(out.data());
      zs.avail_out = static_cast<uInt>(out.size());
      deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      compressed.append(out.data(), out.size() - zs.avail_out);
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  return compressed;
}

PDFObject name(const char* n) { return PDFObject::name(n); }

Array names(std::initializer_list<const char*> ns) {
  Array a;
  for (const char* n : ns) a.push_back(name(n));
  return a;
}

Dict params(std::initializer_list<std::pair<const char*, PDFObject>> kv) {
  Dict d;
  for (auto& [k, v] : kv) d.emplace(k, v);
  return d;
}

// DecodeParms is left out entirely when parms is empty, which is how the cases test a missing
// entry as opposed to a null one.
PDFStream stream(PDFObject filter, std::string raw, std::optional<PDFObject> parms = std::nullopt) {
  Dict d;
  d.emplace("Filter", std::move(filter));
  if (parms) d.emplace("DecodeParms", *parms);
  return PDFStream(std::move(d), std::move(raw));
}

// No resolver is passed, so every entry here must be given in place.
std::string decode(const PDFStream& s, std::optional<std::size_t> limit = std::nullopt) {
  return decode_stream_data_limited(s, get_filters(s), limit);
}

// Every decode failure is expected to be a DecodeError. The "(no error)" text makes a missing
// throw show up as a plain mismatch in the calling EXPECT_EQ.
std::string error_text(const PDFStream& s, std::optional<std::size_t> limit = std::nullopt) {
  try {
    decode(s, limit);
  } catch (const PdfError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::DecodeError);
    return e.text();
  }
  return "(no error)";
}

// Parameters pair with filters by position. One dictionary applies to every filter, and a short
// array leaves later filters without one. A null element, or a DecodeParms that is neither a
// dictionary nor an array (5), gives none.
TEST(FilterChain, FilterPairing) {
  const Dict p = params({{"Predictor", 12}});
  struct Case {
    PDFObject filter;
    std::optional<PDFObject> parms;
    std::vector<std::string> want_names;
    std::vector<bool> want_params;
  };
  // In the dropped-element case, the 3 is skipped but still takes position 0 of DecodeParms. Fl
  // therefore gets p from position 1. A Filter that is neither a name nor an array (7) yields an
  // empty list.
  const Case cases[] = {
      {name("Fl"), std::nullopt, {"Fl"}, {false}},
      {name("Fl"), PDFObject(p), {"Fl"}, {true}},
      {names({"A85", "Fl"}), PDFObject(p), {"A85", "Fl"}, {true, true}},  // one dict serves both
      {names({"A85", "Fl"}), PDFObject(Array{p}), {"A85", "Fl"}, {true, true}},
      {names({"A85", "Fl"}), PDFObject(Array{PDFObject(), p}), {"A85", "Fl"}, {false, true}},
      {names({"A85", "Fl", "RL"}), PDFObject(Array{p, p}), {"A85", "Fl", "RL"}, {true, true, false}},
      {names({"A85", "Fl"}), PDFObject(Array{PDFObject()}), {"A85", "Fl"}, {false, false}},
      {names({"A85", "Fl"}), PDFObject(5), {"A85", "Fl"}, {false, false}},
      // A non-name element is dropped but keeps its position.
      {PDFObject(Array{PDFObject(3), name("Fl")}), PDFObject(Array{PDFObject(), p}), {"Fl"}, {true}},
      {PDFObject(7), std::nullopt, {}, {}},
  };
  for (const auto& c : cases) {
    const FilterList fl = get_filters(stream(c.filter, "", c.parms));
    ASSERT_EQ(fl.size(), c.want_names.size());
    for (std::size_t i = 0; i < fl.size(); ++i) {
      EXPECT_EQ(fl[i].name, c.want_names[i]);
      EXPECT_EQ(fl[i].params.has_value(), c.want_params[i]);
    }
  }
  // With no Filter key the list is empty, so the raw bytes are used as they are.
  EXPECT_TRUE(get_filters(PDFStream(Dict{}, std::string("x"))).empty());
}

// Names match without regard to case, and the short forms (a85, ahx, rl, lzw) count.
// CCITTFaxDecode without parameters and Crypt both pass their input through unchanged. JBIG2 is
// recognised only by its full name.
TEST(FilterChain, NamesIgnoreCaseAndTakeAbbreviations) {
  const std::string data = "some image bytes, some image bytes";
  const std::string z = zlib_compress(data);
  for (const char* n : {"FlateDecode", "Fl", "fl", "FLATEDECODE", "fLaTeDeCoDe"}) {
    EXPECT_EQ(decode(stream(name(n), z)), data) << n;
  }
  for (const char* n : {"LZWDecode", "lzw"}) {
    EXPECT_EQ(decode(stream(name(n), bytes_of({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01}))),
              "-----A---B");
  }
  EXPECT_EQ(decode(stream(name("a85"), "87cUR~>")), "Hell");
  EXPECT_EQ(decode(stream(name("ahx"), "4142>")), "AB");
  EXPECT_EQ(decode(stream(name("rl"), bytes_of({254, 'x', 128}))), "xxx");
  EXPECT_EQ(decode(stream(name("CCITTFaxDecode"), "raw")), "raw");
  EXPECT_EQ(decode(stream(name("Crypt"), "raw")), "raw");
  EXPECT_TRUE(is_dct_decode("dct") && is_jpx_decode("JPX") && is_jbig2_decode("jbig2decode"));
  EXPECT_FALSE(is_jbig2_decode("JBIG2"));
}

// A DCT or JPX filter ends the chain. The bytes decoded so far are returned as stored, and any
// filter after it is not applied.
TEST(FilterChain, ChainEndsAtStoredFormats) {
  const std::string jpeg = bytes_of({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'});
  // ASCII85 then DCT: the ASCII85-decoded JPEG bytes.
  std::string a85 = "<~";
  {
    // Encode by hand-free route: hex then DCT gives the same check on a second codec.
    static const char* hex = "0123456789abcdef";
    std::string h;
    // Each byte becomes two lowercase hex digits, high nibble first: 0xFF gives "ff" and 0xD8
    // gives "d8". The ">" added below ends the AHx data.
    for (unsigned char c : jpeg) h += {hex[c >> 4], hex[c & 15]};
    EXPECT_EQ(decode(stream(PDFObject(names({"AHx", "DCT"})), h + ">")), jpeg);
  }
  // DCT passes the ASCII85 output through as it is, even though the text is not JPEG data.
  EXPECT_EQ(decode(stream(PDFObject(names({"A85", "DCTDecode"})), "87cURD]i,\"Ebo80~>")), "Hello World!");
  // DCT first: the stored bytes, whatever follows.
  EXPECT_EQ(decode(stream(PDFObject(names({"DCTDecode", "FlateDecode"})), jpeg)), jpeg);
  // The end-of-chain filter runs no predictor.
  EXPECT_EQ(decode(stream(name("JPX"), "\x02" "ab", PDFObject(params({{"Predictor", 12}})))), "\x02" "ab");
}

// Each row of the 2640 x 64 page is 2640 / 8 = 330 bytes. Taking the last 330 * 64 bytes of the
// PBM therefore skips its header. Without BlackIs1 a set bit is white, which is why white1 inverts
// every byte.
TEST(FilterChain, CcittGroup4IsDecodedAndGroup3LeftCoded) {
  // The page of the CCITT tests: 2640 x 64, its bitmap with 1 for black.
  const std::string coded = read_fixture("g4_page.g4");
  const std::string pbm = read_fixture("g4_page.pbm");
  const std::string black1 = pbm.substr(pbm.size() - 330 * 64);
  std::string white1 = black1;
  for (char& c : white1) c = static_cast<char>(~c);
  auto fax = [&](std::initializer_list<std::pair<const char*, PDFObject>> kv) {
    return stream(name("CCITTFaxDecode"), coded, PDFObject(params(kv)));
  };
  EXPECT_EQ(decode(fax({{"K", -1}, {"Columns", 2640}})), white1);
  EXPECT_EQ(decode(fax({{"K", -1}, {"Columns", 2640}, {"BlackIs1", true}})), black1);
  // A limit of exactly the page size (21120 bytes) is not exceeded, and "ccf" works as the short
  // form.
  EXPECT_EQ(decode(stream(name("ccf"), coded, PDFObject(params({{"K", -1}, {"Columns", 2640}}))), 330 * 64),
            white1);
  // Rows and the limit cut at whole rows instead of failing.
  EXPECT_EQ(decode(fax({{"K", -1}, {"Columns", 2640}, {"Rows", 3}})), white1.substr(0, 330 * 3));
  EXPECT_EQ(decode(fax({{"K", -1}, {"Columns", 2640}}), 330 * 5 + 100), white1.substr(0, 330 * 5));
  // Group 3 and parameters without K (K 0) leave the code as it is.
  EXPECT_EQ(decode(fax({{"K", 0}, {"Columns", 2640}})), coded);
  EXPECT_EQ(decode(fax({{"K", 4}})), coded);
  EXPECT_EQ(decode(stream(name("CCITTFaxDecode"), coded)), coded);
  // Zero, negative and oversized Columns are each refused, and the message carries the value
  // given.
  for (const std::int64_t columns : {std::int64_t{0}, std::int64_t{-8}, std::int64_t{1} << 40}) {
    EXPECT_EQ(error_text(fax({{"K", -1}, {"Columns", columns}})),
              "invalid CCITTFaxDecode Columns: " + std::to_string(columns));
  }

  // Each line on a byte boundary: an all-black line in horizontal mode
  // (17 bits), then the same line as two vertical codes.
  const std::string aligned = bytes_of({0x26, 0xA2, 0x80, 0xC0});
  // Only with EncodedByteAlign do the four bytes read as two all-black rows, which are zero bytes
  // because BlackIs1 is unset.
  EXPECT_EQ(decode(stream(name("CCF"), aligned,
                          PDFObject(params({{"K", -1}, {"Columns", 8}, {"EncodedByteAlign", true}})))),
            std::string(2, '\0'));
  EXPECT_NE(decode(stream(name("CCF"), aligned, PDFObject(params({{"K", -1}, {"Columns", 8}})))),
            std::string(2, '\0'));
}

// Crypt passes its bytes through, so only the predictor acts. In the first TIFF case the second
// pixel adds the first: 1+1, 2+1 and 3+1 give 2, 3, 4. In the PNG case each row is a type byte
// plus 2 columns. Row two (Up) adds row one, so {2,1,1,2,1,1} gives 1, 1, 2, 2.
TEST(FilterChain, Predictors) {
  struct Case {
    const char* filter;
    Dict parms;
    std::string raw, want;
  };
  // Predictor values -1, 1 and the real 12.0 leave the data as it is, and so do TIFF rows with
  // Colors 0.
  const Case cases[] = {
      {"Crypt", params({{"Predictor", 2}, {"Colors", 3}, {"Columns", 2}}), bytes_of({1, 2, 3, 1, 1, 1}),
       bytes_of({1, 2, 3, 2, 3, 4})},
      {"Crypt", params({{"Predictor", 2}, {"Colors", 1}, {"Columns", 3}, {"BitsPerComponent", 16}}),
       bytes_of({1, 1, 1}), bytes_of({1, 1, 1})},
      // A BitsPerComponent that is not an integer takes the default 8.
      {"Crypt", params({{"Predictor", 2}, {"Columns", 3}, {"BitsPerComponent", PDFObject(8.0)}}),
       bytes_of({1, 1, 1}), bytes_of({1, 2, 3})},
      {"Crypt", params({{"Predictor", 12}, {"Columns", 2}}), bytes_of({2, 1, 1, 2, 1, 1}), bytes_of({1, 1, 2, 2})},
      {"Crypt", params({{"Predictor", -1}, {"Columns", 2}}), bytes_of({2, 1, 1}), bytes_of({2, 1, 1})},
      {"Crypt", params({{"Predictor", 1}}), bytes_of({2, 1, 1}), bytes_of({2, 1, 1})},
      {"Crypt", params({{"Predictor", PDFObject(12.0)}}), bytes_of({2, 1, 1}), bytes_of({2, 1, 1})},
      // TIFF rows of zero length: unchanged.
      {"Crypt", params({{"Predictor", 2}, {"Colors", 0}}), bytes_of({5, 6}), bytes_of({5, 6})},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(stream(name(c.filter), c.raw, PDFObject(c.parms))), c.want);

  // PNG row type 5 is not accepted. The whole decode fails rather than passing the row through.
  EXPECT_EQ(error_text(stream(name("Crypt"), bytes_of({5, 1, 1}), PDFObject(params({{"Predictor", 12}})))),
            "invalid PNG predictor");
  // LZW with EarlyChange 0 from the parameters: the same codes mean something else.
  const std::string lzw = bytes_of({0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01});
  EXPECT_EQ(decode(stream(name("LZW"), lzw, PDFObject(params({{"EarlyChange", 0}})))), "-----A---B");
}

TEST(FilterChain, FlateErrorsAndLimit) {
  // The zlib message follows the fixed prefix. Truncated input returns the bytes inflated so far,
  // and empty input returns an empty string. Corrupting two middle bytes does raise an error.
  EXPECT_EQ(error_text(stream(name("Fl"), "not zlib at all")), "FlateDecode error: incorrect header check");
  std::string text;
  for (int i = 0; i < 3000; ++i) text += std::to_string(i * 7919 % 1000) + " ";
  std::string z = zlib_compress(text);
  // Input that ends early: what was inflated, no error.
  const std::string head = decode(stream(name("Fl"), z.substr(0, z.size() / 2)));
  EXPECT_GT(head.size(), 1000u);
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(decode(stream(name("Fl"), "")), "");
  z[z.size() / 2] ^= 0x55;
  z[z.size() / 2 + 1] ^= 0x55;
  EXPECT_NE(error_text(stream(name("Fl"), z)).find("FlateDecode error: "), std::string::npos);

  // One byte over the limit: the total of the piece where it was passed.
  const std::string data(10000, 'q');
  const PDFStream s = stream(name("Fl"), zlib_compress(data));
  EXPECT_EQ(decode(s, 10000), data);
  EXPECT_EQ(error_text(s, 9999), "decoded data exceeds expected size (10000 > 9999)");
  EXPECT_EQ(error_text(s, 100), "decoded data exceeds expected size (8192 > 100)");
  EXPECT_EQ(decode(s), data);
}

TEST(FilterChain, HostileOutputStaysWithinTheLimits) {
  // A 64 MiB Flate bomb under a 1 MiB limit is refused in the piece that passes it.
  const PDFStream bomb = stream(name("Fl"), zero_bomb(64u << 20));
  // 1056768 is 1048576 + 8192: the piece of 8192 bytes that crossed the 1 MiB limit.
  EXPECT_EQ(error_text(bomb, 1u << 20), "decoded data exceeds expected size (1056768 > 1048576)");
  // Run-length and LZW bombs under a limit fail one byte past it.
  std::string rl;
  // Each pair {129, 'x'} decodes to 257 - 129 = 128 copies of x. Both run-length and hex output
  // stop at 1001 bytes, so these decoders check the limit on every byte.
  for (int i = 0; i < 100000; ++i) rl += bytes_of({129, 'x'});
  EXPECT_EQ(error_text(stream(name("RL"), rl), 1000), "decoded data exceeds expected size (1001 > 1000)");
  std::string hex(4000, 'a');
  EXPECT_EQ(error_text(stream(name("AHx"), hex), 1000), "decoded data exceeds expected size (1001 > 1000)");
  // A limit above the stream cap is lowered to it.
  EXPECT_EQ(decode(stream(name("RL"), bytes_of({254, 'x'})), std::size_t{1} << 40), "xxx");
}

TEST(FilterChain, WithoutLimitFlateIsCutAtTheStreamCap) {
  // With no limit, a 300 MiB bomb is cut to exactly kMaxDecodedStream bytes instead of raising an
  // error.
  const std::string got = flate_decode_limited(zero_bomb(300u << 20), std::nullopt);
  EXPECT_EQ(got.size(), limits::kMaxDecodedStream);
}

}  // namespace
}  // namespace vantrel::codec

namespace vantrel::codec {
namespace {

using test_refs::MapResolver;
using test_refs::ref;

// Each group of 4 bytes becomes 5 base-85 digits counted from '!', most significant first. A last
// group of n bytes is padded with zeros and keeps n + 1 digits, so 2 bytes give 3 characters. No
// "z" shortcut and no "<~" is written, only the closing "~>".
std::string ascii85_of(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); i += 4) {
    std::uint32_t v = 0;
    const std::size_t n = std::min<std::size_t>(4, data.size() - i);
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(data[i + k]) : 0);
    char group[5];
    for (int k = 4; k >= 0; --k) {
      group[k] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    out.append(group, n + 1);
  }
  return out + "~>";
}

// "Filter", "DecodeParms", their elements and the parameters read: any of
// them given by reference decodes as given in place.
TEST(FilterChainByReference, EntriesGivenByReferenceReadAsInPlace) {
  // The text is 40 bytes, giving 10 rows of 5 bytes: a type byte of 0, then 4 bytes of text.
  const std::string text = "some content, some content, some content";
  std::string rows;  // PNG rows of 4 bytes, type 0 (None)
  for (std::size_t i = 0; i < text.size(); i += 4) rows += '\0' + text.substr(i, 4);
  const std::string raw = ascii85_of(zlib_compress(rows));
  const Dict parms = params({{"Predictor", 12}, {"Columns", 4}});
  // The in-place decode is the baseline that every reference case must match.
  const std::string want = decode(stream(names({"A85", "Fl"}), raw, PDFObject(Array{PDFObject(), parms})));
  ASSERT_EQ(want, text);

  // Object 17 holds references to 11 and 12, so one case resolves references nested inside a
  // referenced array.
  const MapResolver r({{10, PDFObject(names({"A85", "Fl"}))},
                       {11, name("A85")},
                       {12, name("Fl")},
                       {13, PDFObject(Array{PDFObject(), parms})},
                       {14, PDFObject(parms)},
                       {15, PDFObject(12)},
                       {16, PDFObject(4)},
                       {17, PDFObject(Array{ref(11), ref(12)})}});
  const struct {
    const char* what;
    PDFObject filter;
    PDFObject parms;
  } cases[] = {
      {"the chain", ref(10), PDFObject(Array{PDFObject(), parms})},
      {"a reference to a chain of references", ref(17), PDFObject(Array{PDFObject(), parms})},
      {"its elements", PDFObject(Array{ref(11), ref(12)}), PDFObject(Array{PDFObject(), parms})},
      {"the parameters", PDFObject(names({"A85", "Fl"})), ref(13)},
      {"a parameter element", PDFObject(names({"A85", "Fl"})), PDFObject(Array{PDFObject(), ref(14)})},
      {"parameter values", PDFObject(names({"A85", "Fl"})),
       PDFObject(Array{PDFObject(), params({{"Predictor", ref(15)}, {"Columns", ref(16)}})})},
      {"parameter values of a dictionary by reference", ref(10), PDFObject(Array{PDFObject(), ref(14)})},
  };
  for (const auto& c : cases) {
    const PDFStream s = stream(c.filter, raw, c.parms);
    EXPECT_EQ(decode_stream_data_limited(s, get_filters(s, &r), std::nullopt), want) << c.what;
  }
}

// Encoded bytes are never handed on as decoded: a chain with a reference
// that names nothing (or any reference, without a resolver) cannot be read.
TEST(FilterChainByReference, AChainThatCannotBeReadIsAnError) {
  // Only object 11 exists, so any reference to 9 resolves nothing. In the last case even ref(11)
  // fails, because no resolver is given.
  const MapResolver r({{11, name("A85")}});
  const struct {
    const char* what;
    PDFObject filter;
    std::optional<PDFObject> parms;
    const model::ValueResolver* resolver;
  } cases[] = {
      {"the chain", ref(9), std::nullopt, &r},
      {"an element", PDFObject(Array{ref(11), ref(9)}), std::nullopt, &r},
      {"the parameters", PDFObject(names({"A85", "Fl"})), ref(9), &r},
      {"a parameter element", PDFObject(names({"A85", "Fl"})), PDFObject(Array{PDFObject(), ref(9)}), &r},
      {"a parameter value", PDFObject(names({"A85", "Fl"})), PDFObject(params({{"Predictor", ref(9)}})), &r},
      {"no resolver", ref(11), std::nullopt, nullptr},
  };
  // get_filters must throw rather than return part of a chain, or the encoded bytes would be
  // passed on as decoded.
  for (const auto& c : cases) {
    try {
      (void)get_filters(stream(c.filter, "x", c.parms), c.resolver);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::DecodeError) << c.what;
      EXPECT_EQ(e.text(), "unreadable filter chain") << c.what;
    }
  }
}

// One long name, or one large parameter dictionary, that many references
// name costs no more than the filters' names and the parameters read.
TEST(FilterChainByReference, ManyReferencesToOneLargeValueStayBounded) {
  // The dictionary has 1002 entries, but only Predictor and Columns are expected to survive into
  // each filter's params. The 100000-byte name is expected to be cut to kMaxFilterNameBytes.
  Dict big = params({{"Predictor", 12}, {"Columns", 4}});
  for (int i = 0; i < 1000; ++i) big.emplace("K" + std::to_string(i), PDFObject(Array(100, PDFObject(i))));
  const MapResolver r({{10, name(std::string(100000, 'n').c_str())}, {11, PDFObject(big)}});
  Array chain(1000, ref(10)), parms(1000, ref(11));
  const FilterList fl = get_filters(stream(PDFObject(chain), "x", PDFObject(parms)), &r);
  ASSERT_EQ(fl.size(), 1000u);
  for (const FilterEntry& f : fl) {
    EXPECT_EQ(f.name.size(), limits::kMaxFilterNameBytes);
    ASSERT_TRUE(f.params);
    EXPECT_EQ(f.params->size(), 2u);  // only what the decoders read
  }
  // Past the budget of references the chain is unreadable.
  Array huge(limits::kMaxResolvedNodes + 1, ref(10));
  EXPECT_THROW((void)get_filters(stream(PDFObject(huge), "x"), &r), PdfError);
}

// The recovering reading takes FlateDecode (or Fl) alone, by reference or in place,
// and the predictor's entries of the first parameter dictionary.
TEST(FilterChainByReference, RecoveringEntries) {
  // Object 12's Predictor is itself a reference (to 13). This checks that parameter values are
  // resolved too.
  const MapResolver r({{10, name("FlateDecode")},
                       {11, PDFObject(Array{ref(10)})},
                       {12, PDFObject(params({{"Predictor", ref(13)}, {"Columns", 4}, {"Other", 1}}))},
                       {13, PDFObject(12)}});
  const auto flate = [&](PDFObject filter) {
    const RecoveringEntries e = recovering_entries(stream(std::move(filter), "x"), &r);
    return e.filter && is_flate_alone(*e.filter);
  };
  // Unlike get_filters, this check is case-sensitive: "Fl" is accepted and "fl" is not. A
  // one-element array is accepted, but two Flate entries are not.
  EXPECT_TRUE(flate(name("FlateDecode")));
  EXPECT_TRUE(flate(ref(10)));
  EXPECT_TRUE(flate(ref(11)));
  EXPECT_TRUE(flate(PDFObject(Array{ref(10)})));
  EXPECT_TRUE(flate(name("Fl")));  // the abbreviation, as exactly
  EXPECT_FALSE(flate(name("fl")));
  EXPECT_FALSE(flate(name("LZWDecode")));
  EXPECT_FALSE(flate(ref(9)));
  EXPECT_FALSE(flate(PDFObject(Array{ref(10), ref(10)})));

  // From the first parameter dictionary only the predictor entries are kept, with Predictor
  // resolved to 12. No DecodeParms gives no parms, while an unresolvable reference gives a null
  // value.
  const RecoveringEntries e = recovering_entries(stream(ref(10), "x", PDFObject(Array{ref(12)})), &r);
  ASSERT_TRUE(e.parms);
  const Dict* d = e.parms->if_dict();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->at("Predictor").as_int(), 12);
  EXPECT_EQ(d->at("Columns").as_int(), 4);
  EXPECT_FALSE(d->contains("Other"));
  EXPECT_FALSE(recovering_entries(stream(ref(10), "x"), &r).parms);
  EXPECT_TRUE(recovering_entries(stream(ref(10), "x", ref(9)), &r).parms->is_null());
}

}  // namespace
}  // namespace vantrel::codec
