// Content tokenizer throughput on 10 MB streams of typical text and path
// operators and of text shown as hex strings, and whole-interpreter operator rates with the null device over
// the pages of the sample corpus.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/page.h"
#include "document/page_index.h"
#include "error/error.h"
#include <map>
#include "interp/content_parser.h"
#include "interp/device.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"
#include "model/shared_bytes.h"

namespace {

using namespace vantrel;

// Built once on the first call and shared by the tokenizer and interpreter benchmarks, so its cost
// falls outside their timed loops. The unit is appended until the text reaches 10 MiB (10u << 20 =
// 10,485,760 bytes), so the result overshoots by less than one unit.
const std::string& typical_content() {
  static const std::string s = [] {
    const std::string unit =
        "BT\n/F1 12 Tf\n1 0 0 1 72.5 700.25 Tm\n[(Hello, w) -250 (orld) 12.5 (!)] TJ\n0 -14.4 Td\n(Another line "
        "of text) Tj\nET\n0.5 0.5 0.5 rg\n10 20 300 400 re\nf\nq\n1 0 0 1 36 36 cm\n0 0 m\n100.5 200.25 l\n"
        "150 250 175 275 200 300 c\nS\nQ\n0 0 1 RG 0.75 w [3 2] 0 d\n";
    std::string out;
    // Room for 10 MiB plus one unit, because the last append can pass the limit by up to one unit;
    // the loop below then never reallocates.
    out.reserve((10u << 20) + unit.size());
    while (out.size() < (10u << 20)) out += unit;
    return out;
  }();
  return s;
}

// Text shown as hex strings: digit pairs, spaced digits and odd counts.
const std::string& hex_content() {
  // Built once and grown to 10 MiB, as typical_content is.
  static const std::string s = [] {
    const std::string unit = "BT /F1 12 Tf <48656C6C6F2C20776F726C64> Tj [<0041 0042> -250 <4142434>] TJ "
                             "<0 1 2 3 4 5 6 7 8 9 a b c> Tj ET\n";
    std::string out;
    out.reserve((10u << 20) + unit.size());
    while (out.size() < (10u << 20)) out += unit;
    return out;
  }();
  return s;
}

// The parser is made afresh each iteration so every pass starts at the beginning of the content.
// kw, dict and data are out-parameters that next_operation fills and later steps reuse.
void tokenize(benchmark::State& state, const std::string& s) {
  std::size_t tokens = 0;
  // The parser takes a sequence of streams; here the whole content is one stream.
  const std::string_view view[] = {s};
  for (auto _ : state) {
    interp::PDFContentParser p(view);
    parser::Keyword kw;
    parser::PSToken::Dict dict;
    std::string data;
    for (;;) {
      const auto st = p.next_operation(kw, dict, data);
      if (st == interp::PDFContentParser::Step::End) break;
      // Each step before End adds its operands plus one for the operator, so "0 -14.4 Td" counts
      // 3.
      tokens += p.operands().size() + 1;
    }
  }
  // Iterations times content size, so the byte rate reported is input consumed per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
  // tokens sums over all iterations; kIsRate divides it by the total time.
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

void BM_TokenizeTypical(benchmark::State& state) { tokenize(state, typical_content()); }
BENCHMARK(BM_TokenizeTypical)->Unit(benchmark::kMillisecond);

void BM_TokenizeHexStrings(benchmark::State& state) { tokenize(state, hex_content()); }
BENCHMARK(BM_TokenizeHexStrings)->Unit(benchmark::kMillisecond);

// The same content cut into 4 KiB streams: tokens run across boundaries.
void BM_TokenizeTypicalSegmented(benchmark::State& state) {
  const std::string& s = typical_content();
  std::vector<std::string_view> parts;
  // substr clamps at the end, so the last part is shorter than 4096 bytes unless the size is a
  // multiple of it. The views stay valid because s is a static string.
  for (std::size_t i = 0; i < s.size(); i += 4096) parts.push_back(std::string_view(s).substr(i, 4096));
  std::size_t tokens = 0;
  for (auto _ : state) {
    // All parts in order, so a token cut at a 4096-byte boundary must be joined across two parts;
    // set against BM_TokenizeTypical, this shows what the boundaries cost.
    interp::PDFContentParser p(parts);
    parser::Keyword kw;
    parser::PSToken::Dict dict;
    std::string data;
    while (p.next_operation(kw, dict, data) != interp::PDFContentParser::Step::End)
      tokens += p.operands().size() + 1;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokenizeTypicalSegmented)->Unit(benchmark::kMillisecond);

void BM_InterpretTypical(benchmark::State& state) {
  const std::string& s = typical_content();
  std::uint64_t ops = 0;
  for (auto _ : state) {
    // A fresh manager with caching off, a null device and a new interpreter each pass, so nothing
    // carries from one pass to the next.
    auto rm = interp::PDFResourceManager::with_caching(false);
    interp::PDFNullDevice dev;
    interp::PDFPageInterpreter in(rm, dev);
    // Sets the starting state with the identity matrix before execute runs the content.
    in.init_state(utils::MATRIX_IDENTITY);
    in.execute({s});
    ops += in.operators_executed();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
  state.counters["ops/s"] = benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterpretTypical)->Unit(benchmark::kMillisecond);

// One operator family at a time through the interpreter (null device): the
// cost per operator, operands and dispatch included.
const std::string& family_content(int family) {
  // Holds each family's 4 MiB content once. References handed out stay valid, since std::map nodes
  // do not move when later families are inserted.
  static std::map<int, std::string> cache;
  auto it = cache.find(family);
  if (it != cache.end()) return it->second;
  // Indexed by family: the order must match the labels in names and the range 0..3 registered
  // below.
  static const char* units[] = {
      "q 1 0 0 1 10.5 20 cm 0.75 w 1 J 0 j 10 M [3 2] 0 d /RelativeColorimetric ri 1 i /GS0 gs Q\n",
      "10 20 m 30.5 40 l 1 2 3 4 5 6 c 7 8 9 10 v 11 12 13 14 y h 0 0 100 50 re S f B* n\n",
      "BT /F1 12 Tf 1.5 Tc 0.5 Tw 95 Tz 14 TL 0 Tr 2 Ts 1 0 0 1 72 700 Tm 10 -14 Td T* (abc) Tj "
      "[(A) -120 (B)] TJ (x) ' 1 2 (y) \" ET\n",
      "0.5 g 0.25 G 1 0 0 rg 0 1 0 RG 0 0 0 1 k 1 0 0 0 K /DeviceRGB cs 0.1 0.2 0.3 sc /Pattern CS /P1 SCN\n",
  };
  std::string out;
  while (out.size() < (4u << 20)) out += units[family];
  return cache.emplace(family, std::move(out)).first->second;
}

void BM_InterpretFamily(benchmark::State& state) {
  const std::string& s = family_content(static_cast<int>(state.range(0)));
  std::uint64_t ops = 0;
  for (auto _ : state) {
    auto rm = interp::PDFResourceManager::with_caching(false);
    interp::PDFNullDevice dev;
    interp::PDFPageInterpreter in(rm, dev);
    in.init_state(utils::MATRIX_IDENTITY);
    in.execute({s});
    ops += in.operators_executed();
  }
  static const char* names[] = {"graphics state", "path", "text", "colour"};
  state.SetLabel(names[state.range(0)]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
  state.counters["ops/s"] = benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kIsRate);
  // kInvert turns the rate into seconds per operator: 2,000,000 operators in 0.5 s gives 4,000,000
  // ops/s and 2.5e-7 s/op.
  state.counters["s/op"] =
      benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_InterpretFamily)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

std::filesystem::path corpus_dir() {
  // The VANTREL_CORPUS environment variable, when set, overrides the built-in VANTREL_CORPUS_DIR.
  if (const char* env = std::getenv("VANTREL_CORPUS")) return env;
  return VANTREL_CORPUS_DIR;
}

struct CorpusPages {
  // Each document is paired with the pages that loaded from it; the shared_ptr keeps the document
  // alive for as long as its pages are interpreted.
  std::vector<std::pair<std::shared_ptr<document::PDFDocument>, std::vector<document::PDFPage>>> docs;
};

// An empty `only` takes every .pdf under the corpus root at any depth; otherwise it takes only
// files with exactly that file name. Results are cached per key, so loading happens once, before
// any timed loop. A missing root gives an empty corpus, and the benchmark then counts nothing.
const CorpusPages& corpus_pages(const std::string& only) {
  static std::map<std::string, CorpusPages> cache;
  auto it = cache.find(only);
  if (it != cache.end()) return it->second;
  CorpusPages out;
  namespace fs = std::filesystem;
  const fs::path root = corpus_dir();
  std::vector<fs::path> files;
  if (fs::exists(root))
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && e.path().extension() == ".pdf" &&
          (only.empty() || e.path().filename() == only))
        files.push_back(e.path());
  // Sorted so documents load, and run, in the same order on every run.
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    try {
      auto doc = document::PDFDocument::new_from_mmap_with_cache(model::map_file(f.string()), "", 1024);
      std::vector<document::PDFPage> pages;
      const std::size_t n = doc->page_index().len();
      for (std::size_t i = 0; i < n; ++i) {
        try {
          // A page that throws PdfError is left out; the other pages of the document are kept.
          pages.push_back(document::PDFPage::get_page_by_index(*doc, i));
        } catch (const PdfError&) {
        }
      }
      // Kept even when no page loaded; an exception anywhere else drops the whole document.
      out.docs.emplace_back(doc, std::move(pages));
    } catch (const std::exception&) {
    }
  }
  return cache.emplace(only, std::move(out)).first->second;
}

void interpret_corpus(benchmark::State& state, const std::string& only) {
  const auto& corpus = corpus_pages(only);
  std::uint64_t ops = 0, pages = 0;
  for (auto _ : state) {
    for (const auto& [doc, list] : corpus.docs) {
      for (const auto& page : list) {
        // A new manager with caching off for each page, so each page pays for loading its own
        // resources.
        auto rm = interp::PDFResourceManager::with_caching(false);
        interp::PDFNullDevice dev;
        interp::PDFPageInterpreter in(rm, dev);
        in.process_page(page, doc);
        ops += in.operators_executed();
        ++pages;
      }
    }
  }
  state.counters["ops/s"] = benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kIsRate);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsRate);
  // max with 1 keeps the divisor above zero.
  state.counters["ops/iter"] = static_cast<double>(ops) / std::max<double>(1, static_cast<double>(state.iterations()));
}

void BM_InterpretCorpus(benchmark::State& state) { interpret_corpus(state, ""); }
BENCHMARK(BM_InterpretCorpus)->Unit(benchmark::kMillisecond);

// Only the corpus file with this name.
void BM_InterpretGeoTopo(benchmark::State& state) { interpret_corpus(state, "GeoTopo-komprimiert.pdf"); }
BENCHMARK(BM_InterpretGeoTopo)->Unit(benchmark::kMillisecond);

}  // namespace
