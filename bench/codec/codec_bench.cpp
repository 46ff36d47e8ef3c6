// Decoder throughput: MB/s of decoded output (bytes_per_second), and Group 4
// lines per second on an A4 page at 300 dpi (2480 pixels wide).
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "codec/ascii85.h"
#include "codec/ccitt_fax.h"
#include "codec/flate.h"
#include "codec/lzw.h"
#include "codec/predictor.h"
#include "codec/runlength.h"

namespace {

using namespace vantrel::codec;

// 4 MiB of content-stream-like text with some binary noise.
const std::string& sample() {
  // The sample is built once with a fixed seed, so every decoder benchmark gets the same bytes; it
  // is heap-allocated and kept for the whole process.
  static const std::string* s = [] {
    std::mt19937 rng(1);
    const char* words[] = {"BT ", "/F1 12 Tf ", "72 712 Td ", "(Hello, world) Tj ", "ET\n", "0 0 1 rg ",
                           "re f\n", "q 1 0 0 1 0 0 cm ", "Q\n"};
    auto* out = new std::string;
    // 4u << 20 is 4 MiB; a word appended near the limit can push the size a few bytes past it.
    while (out->size() < (4u << 20)) {
      // About one step in eight adds a random byte as noise; the rest append one of the nine
      // operator snippets.
      if (rng() % 8 == 0) {
        out->push_back(static_cast<char>(rng()));
      } else {
        *out += words[rng() % 9];
      }
    }
    return out;
  }();
  return *s;
}

// Early-change LZW, clearing the table when it fills.
std::string lzw_encode(const std::string& data) {
  // Maps (code of the current string, next byte) to the code of the longer string; codes 0 to 255
  // stand for single bytes.
  std::map<std::pair<int, int>, int> dict;
  std::string out;
  std::uint32_t acc = 0;
  // Codes 256 (clear) and 257 (end of data) are reserved, so new entries start at 258.
  unsigned nbits = 0, next = 258;
  // The code width follows the next free code with early change: 9 bits while next is below 512,
  // 10 bits once next reaches 512, up to 12.
  auto put = [&](unsigned code) {
    unsigned w = 9;
    while (w < 12 && next >= (1u << w)) ++w;
    // acc holds fewer than 8 pending bits before this, so at most 7 + 12 = 19 bits sit in it.
    acc = (acc << w) | code;
    nbits += w;
    while (nbits >= 8) {
      nbits -= 8;
      out.push_back(static_cast<char>(acc >> nbits));
    }
    // Keeps only the low nbits not yet written out.
    acc &= (1u << nbits) - 1;
  };
  // The stream opens with a clear code.
  put(256);
  int w = -1;
  for (unsigned char c : data) {
    // The first byte only starts the current string.
    if (w < 0) {
      w = c;
      continue;
    }
    auto it = dict.find({w, c});
    if (it != dict.end()) {
      w = it->second;
      continue;
    }
    // Emits the longest known string, then registers it extended by c.
    put(static_cast<unsigned>(w));
    dict[{w, c}] = static_cast<int>(next++);
    // Resetting at 4094 emits a clear code before any code would need more than 12 bits.
    if (next >= 4094) {
      put(256);
      dict.clear();
      next = 258;
    }
    w = c;
  }
  put(static_cast<unsigned>(w));
  put(257);
  // The last partial byte is padded with zero bits on the right.
  if (nbits) out.push_back(static_cast<char>(acc << (8 - nbits)));
  return out;
}

std::string a85_encode(const std::string& d) {
  std::string out;
  // Each group of 4 bytes is read big-endian; a short last group is zero-padded.
  for (std::size_t i = 0; i < d.size(); i += 4) {
    std::uint32_t v = 0;
    const std::size_t n = std::min<std::size_t>(4, d.size() - i);
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | (k < n ? static_cast<std::uint8_t>(d[i + k]) : 0);
    // Only a full all-zero group becomes 'z'.
    if (v == 0 && n == 4) {
      out += 'z';
      continue;
    }
    char g[5];
    // Five base-85 digits, most significant first, each offset from '!'.
    for (int k = 4; k >= 0; --k) {
      g[k] = static_cast<char>('!' + v % 85);
      v /= 85;
    }
    // A partial group of n bytes keeps n + 1 digits, e.g. 2 bytes give 3 characters.
    out.append(g, n + 1);
    // A newline follows the group at offset 60 of every 64 bytes, i.e. every 16 groups.
    if (i % 64 == 60) out += '\n';
  }
  return out + "~>";
}

std::string hex_encode(const std::string& d) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < d.size(); ++i) {
    // High nibble first, lowercase digits; a newline follows every 32 input bytes.
    out += hex[static_cast<std::uint8_t>(d[i]) >> 4];
    out += hex[d[i] & 15];
    if (i % 32 == 31) out += '\n';
  }
  // '>' ends the hex data.
  return out + ">";
}

std::string rl_encode(const std::string& d) {
  std::string out;
  for (std::size_t i = 0; i < d.size();) {
    std::size_t run = 1;
    while (i + run < d.size() && run < 128 && d[i + run] == d[i]) ++run;
    if (run >= 2) {
      // A run of 2 to 128 equal bytes becomes the length byte 257 - run (a run of 3 gives 254) and
      // the byte.
      out += static_cast<char>(257 - run);
      out += d[i];
      i += run;
    } else {
      // Otherwise a literal block of up to 128 bytes follows, with count byte n - 1, even if a run
      // starts inside it.
      const std::size_t n = std::min<std::size_t>(128, d.size() - i);
      out += static_cast<char>(n - 1);
      out.append(d, i, n);
      i += n;
    }
  }
  // 128 (0x80) marks the end of data.
  return out + '\x80';
}

std::string deflate(const std::string& s) {
  // compressBound gives an output buffer zlib can always fill; the string is cut to the length
  // compress2 reports.
  uLongf n = compressBound(s.size());
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()), s.size(), 6);
  out.resize(n);
  return out;
}

template <typename F>
void run(benchmark::State& state, const std::string& input, F decode) {
  std::size_t out = 0;
  for (auto _ : state) {
    std::string r = decode(input);
    out = r.size();
    benchmark::DoNotOptimize(r);
  }
  // Throughput counts decoded output, not input: the last iteration's output size times the number
  // of iterations.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out));
}

void BM_Lzw(benchmark::State& state) {
  // Encoding runs once per process, on the first call, so it stays outside the timed loop.
  static const std::string in = lzw_encode(sample());
  run(state, in, [](const std::string& d) { return lzw::lzwdecode(d); });
}
void BM_Ascii85(benchmark::State& state) {
  static const std::string in = a85_encode(sample());
  run(state, in, [](const std::string& d) { return ascii85::ascii85decode(d); });
}
void BM_AsciiHex(benchmark::State& state) {
  static const std::string in = hex_encode(sample());
  run(state, in, [](const std::string& d) { return ascii85::asciihexdecode(d); });
}
void BM_RunLength(benchmark::State& state) {
  static const std::string in = rl_encode(sample());
  run(state, in, [](const std::string& d) { return runlength::rldecode(d); });
}
void BM_Flate(benchmark::State& state) {
  static const std::string in = deflate(sample());
  run(state, in, [](const std::string& d) { return flate_decode_limited(d, std::nullopt); });
}

// PNG predictor over 1200-byte rows (400 RGB pixels), one filter type.
void BM_PngPredictor(benchmark::State& state) {
  // 1200 bytes per row = 400 pixels × 3 components × 1 byte.
  const std::size_t row = 1200;
  std::string in;
  // Each row gets the benchmark argument as its filter type byte; a final partial row is dropped.
  for (std::size_t i = 0; i + row < sample().size(); i += row) {
    in += static_cast<char>(state.range(0));
    in.append(sample(), i, row);
  }
  run(state, in, [](const std::string& d) {
    return apply_png_predictor(d, 400, 3, 8, PredictorMode::Strict);
  });
}

// A missing or unreadable file yields an empty string, which BM_Group4Page reports as missing.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Group 4: an A4 page of text at 300 dpi; items are lines.
void BM_Group4Page(benchmark::State& state) {
  static const std::string coded = read_file(std::string(VANTREL_SOURCE_DIR) + "/bench/codec/data/g4_a4.g4");
  if (coded.empty()) {
    state.SkipWithError("bench/codec/data/g4_a4.g4 missing");
    return;
  }
  std::size_t lines = 0;
  for (auto _ : state) {
    // A fresh decoder each iteration, so no state carries over between iterations.
    CCITTFaxDecoder d(2480, false, true);
    d.feedbytes(coded);
    const std::string out = d.close();
    // A row of 2480 one-bit pixels fills 2480 / 8 = 310 bytes, so lines are output bytes divided
    // by 310.
    lines = out.size() / 310;
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines));
  state.counters["lines"] = static_cast<double>(lines);
}

BENCHMARK(BM_Lzw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ascii85)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsciiHex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunLength)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flate)->Unit(benchmark::kMillisecond);
// DenseRange(0, 4) runs filter types 0 through 4, one benchmark each.
BENCHMARK(BM_PngPredictor)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Group4Page)->Unit(benchmark::kMillisecond);

}  // namespace
