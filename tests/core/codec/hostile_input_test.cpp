// Random and adversarial bytes through every decoder: nothing may read or
// write outside its buffers (run under the sanitizer build) or grow past the
// cap it was given.
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "codec/ascii85.h"
#include "codec/ccitt_fax.h"
#include "codec/flate.h"
#include "codec/lzw.h"
#include "codec/predictor.h"
#include "codec/runlength.h"
#include "error/error.h"

namespace vantrel::codec {
namespace {

// Fills n bytes by alphabet: 0 gives uniform bytes, 1 gives 0xFF or 0x00 three times in four and a
// random byte otherwise, and any other value gives printable characters. Each case draws from rng
// a different number of times, so output depends on the whole sequence of calls.
std::string random_bytes(std::mt19937& rng, std::size_t n, int alphabet) {
  std::string s(n, '\0');
  for (auto& c : s) {
    switch (alphabet) {
      case 0:
        c = static_cast<char>(rng());
        break;
      case 1:  // mostly zeros and ones: long runs, deep code-tree walks
        // The first draw picks the case; a quarter of the time a second draw is the byte,
        // otherwise a second draw picks 0xFF or 0x00.
        c = static_cast<char>(rng() % 4 == 0 ? rng() : (rng() % 2 ? 0xFF : 0x00));
        break;
      default:  // text-like
        // '!' plus 0..93 covers 0x21..0x7E, which includes ASCII85 characters and hex digits, so
        // these rounds get past the text decoders' filtering.
        c = static_cast<char>('!' + rng() % 94);
        break;
    }
  }
  return s;
}

// The fixed seed makes every round, and so any failure, reproducible.
TEST(HostileInput, EveryDecoderStaysWithinItsCap) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    // The first 200 rounds use inputs under 64 bytes; the last 100 use inputs under 4096.
    const std::size_t n = rng() % (round < 200 ? 64 : 4096);
    const std::string in = random_bytes(rng, n, round % 3);
    // About one round in three gets a cap below 100; the rest get 1 MiB.
    const std::size_t cap = rng() % 3 == 0 ? rng() % 100 : 1u << 20;

    EXPECT_LE(lzw::lzwdecode(in, cap).size(), cap);
    EXPECT_LE(lzw::lzwdecode_with_earlychange(in, 0, cap).size(), cap);
    EXPECT_LE(ascii85::ascii85decode(in, cap).size(), cap);
    EXPECT_LE(ascii85::asciihexdecode(in, cap).size(), cap);
    EXPECT_LE(runlength::rldecode(in, cap).size(), cap);
    try {
      // Flate may throw PdfError on bad data, and its output is only held to cap plus 8192 bytes.
      EXPECT_LE(flate_decode_limited(in, cap).size(), cap + 8192);
    } catch (const PdfError&) {
    }

    // Zero, sub-byte depths, 1u << 31 and all ones let the products of columns, colours and bits
    // wrap around 64 bits.
    const std::uint64_t params[] = {0, 1, 2, 3, 7, 8, 16, 255, 1u << 31, ~std::uint64_t{0}};
    const std::uint64_t cols = params[rng() % 10], colors = params[rng() % 10], bpc = params[rng() % 10];
    // Lenient mode must return within the cap; strict mode may only fail with PdfError.
    EXPECT_LE(apply_png_predictor(in, cols, colors, bpc, PredictorMode::Lenient, cap).size(), cap);
    try {
      apply_png_predictor(in, cols, colors, bpc, PredictorMode::Strict, cap);
    } catch (const PdfError&) {
    }
    // The TIFF predictor takes no cap and must keep the length for any parameters; note that
    // colours come before columns here.
    EXPECT_EQ(apply_tiff_predictor(colors, cols, in).size(), in.size());

    // A third of the rounds get widths 0 to 3, the rest up to 2999.
    const std::size_t width = rng() % 3 == 0 ? rng() % 4 : rng() % 3000;
    CCITTFaxDecoder fax(width, rng() % 2 == 0, rng() % 2 == 0, cap);
    fax.feedbytes(in);
    EXPECT_LE(fax.close().size(), cap);
  }
}

// The parser's line, position and colour are set directly to values no decoding would produce,
// between feeds of random codes.
TEST(HostileInput, CcittParserWithOddLines) {
  // Lines of other lengths than the width, and positions set from outside,
  // while random codes are fed.
  std::mt19937 rng(99);
  for (int round = 0; round < 200; ++round) {
    CCITTG4Parser p(rng() % 40, false);
    for (int step = 0; step < 20; ++step) {
      switch (rng() % 5) {
        case 0:
          // The line is 0 to 49 entries long, often not the parser's width of 0 to 39, and is
          // filled with 0, 1 or 2.
          p.set_curline(std::vector<std::int8_t>(rng() % 50, static_cast<std::int8_t>(rng() % 3)));
          break;
        case 1:
          // Positions run from -10 to 89, so they can fall before the line or past its end.
          p.set_curpos(static_cast<std::int64_t>(rng() % 100) - 10);
          break;
        case 2:
          p.set_color(static_cast<std::int8_t>(rng() % 4 - 1));
          break;
        case 3:
          p.reset_line();
          break;
        default:
          p.feedbytes(random_bytes(rng, 16, 1));
          break;
      }
      // Holds after every step, whatever state was forced: get_bits is never longer than curline.
      EXPECT_LE(p.get_bits().size(), p.curline().size());
    }
    p.take_completed_lines();
  }
}

}  // namespace
}  // namespace vantrel::codec
