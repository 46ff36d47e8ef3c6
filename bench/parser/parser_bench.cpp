// Lexer throughput on content-like, dictionary-heavy and hex-string input, keyword
// lookup cost (with an allocation count), and parsing a large array.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "parser/keyword.h"
#include "parser/lexer.h"
#include "parser/pdf_parser.h"
#include "../../tests/core/counting_new.h"

namespace {

using namespace vantrel::parser;

// About 1 MiB of page content: text objects, paths, colours, arrays, strings.
const std::string& mixed_input() {
  static const std::string* s = [] {
    auto* out = new std::string;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> num(0, 800);
    while (out->size() < (1u << 20)) {
      int a = num(rng), b = num(rng);
      *out += "BT\n/F1 12 Tf\n" + std::to_string(a) + " " + std::to_string(b) + ".25 Td\n";
      *out += "(Hello, world: a line of text \\(with escapes\\)) Tj\n";
      *out += "[(Kerned) -120 (text) 33.5 (here)] TJ\nET\n";
      *out += "q 1 0 0 1 " + std::to_string(a) + " " + std::to_string(b) + " cm\n";
      *out += "0.5 0.25 0.75 rg " + std::to_string(b) + " 10 m " + std::to_string(a) + ".5 40 l 30 40 50 60 70 80 c h f*\n";
      *out += "/GS1 gs /Im1 Do <48656C6C6F> Tj Q\n% a comment line\n";
    }
    return out;
  }();
  return *s;
}

// About 1 MiB of object dictionaries such as page trees and fonts carry.
const std::string& dict_input() {
  static const std::string* s = [] {
    auto* out = new std::string;
    int n = 1;
    while (out->size() < (1u << 20)) {
      std::string id = std::to_string(n++);
      *out += "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + id +
              " 0 R /F2 " + id + " 0 R >> /ProcSet [/PDF /Text /ImageB] >> /Contents " + id +
              " 0 R /Annots [" + id + " 0 R] /Rotate 0 /Name#20X (title \\(1\\)) <FEFF0041> >>\n";
    }
    return out;
  }();
  return *s;
}

// About 1 MiB of hex strings as files write them: digit pairs, pairs spaced
// or broken over lines, and odd counts of digits.
const std::string& hex_input() {
  static const std::string* s = [] {
    auto* out = new std::string;
    while (out->size() < (1u << 20))
      *out += "<48656C6C6F2C20776F726C64> <FEFF 0041 0042\n0043> <4142434> <0 1 2 3 4 5 6 7 8 9 a b c>\n";
    return out;
  }();
  return *s;
}

void lex_all(benchmark::State& state, const std::string& input) {
  std::size_t tokens = 0;
  for (auto _ : state) {
    PSBaseParser lexer{std::string_view(input)};
    while (auto t = lexer.next_token()) {
      benchmark::DoNotOptimize(t->second.kind());
      ++tokens;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

void BM_LexMixed(benchmark::State& state) { lex_all(state, mixed_input()); }
BENCHMARK(BM_LexMixed);

void BM_LexDictHeavy(benchmark::State& state) { lex_all(state, dict_input()); }
BENCHMARK(BM_LexDictHeavy);

void BM_LexHexStrings(benchmark::State& state) { lex_all(state, hex_input()); }
BENCHMARK(BM_LexHexStrings);

// Operators as a content stream uses them, plus some words outside the set.
std::vector<std::string> words() {
  std::vector<std::string> w = {"BT", "Tf", "Td", "Tj", "TJ", "ET", "q", "cm", "Q", "rg", "RG", "m", "l", "c",
                                "h", "f", "f*", "S", "re", "W", "n", "gs", "Do", "Tm", "T*", "'", "BDC", "EMC",
                                "begincodespacerange", "endbfrange", "currentdict", "FontDirectory",
                                "foo", "Tjx", "setcolor", "bar"};
  return w;
}

// Allocations per word over `rounds` passes of `f` on every word, counted
// outside the timed loop so the framework's own allocations do not show.
template <class F>
double allocations_per_word(const std::vector<std::string>& w, F&& f) {
  constexpr int rounds = 1000;
  const std::size_t before = g_allocations.load();
  for (int r = 0; r < rounds; ++r)
    for (const auto& s : w) f(s);
  return static_cast<double>(g_allocations.load() - before) / (rounds * static_cast<double>(w.size()));
}

void BM_KeywordLookup(benchmark::State& state) {
  const std::vector<std::string> w = words();
  auto lookup = [](const std::string& s) { benchmark::DoNotOptimize(Keyword::lookup(s)); };
  const double allocs = allocations_per_word(w, lookup);
  for (auto _ : state)
    for (const auto& s : w) lookup(s);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.size()));
  state.counters["allocs/word"] = allocs;
}
BENCHMARK(BM_KeywordLookup);

// from_bytes on known words only: builds the Keyword, still without allocating.
void BM_KeywordFromBytesKnown(benchmark::State& state) {
  std::vector<std::string> w = words();
  w.resize(w.size() - 4);  // drop the unknown words
  auto build = [](const std::string& s) {
    Keyword k = Keyword::from_bytes(s);
    benchmark::DoNotOptimize(k.id());
  };
  const double allocs = allocations_per_word(w, build);
  for (auto _ : state)
    for (const auto& s : w) build(s);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * w.size()));
  state.counters["allocs/word"] = allocs;
}
BENCHMARK(BM_KeywordFromBytesKnown);

// One array of 100,000 elements: integers, reals, references and names.
void BM_ParseLargeArray(benchmark::State& state) {
  std::string input = "[";
  for (int i = 0; i < 25000; ++i)
    input += std::to_string(i) + " " + std::to_string(i) + ".5 " + std::to_string(i) + " 0 R /N" +
             std::to_string(i % 100) + " ";
  input += "]";
  for (auto _ : state) {
    vantrel::parser::PDFParser parser{std::string_view(input)};
    vantrel::model::PDFObject o = parser.parse_object();
    benchmark::DoNotOptimize(o.as_array().size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 100000));
}
BENCHMARK(BM_ParseLargeArray);

// Parsing (not just lexing) the dictionary-heavy input: many small
// dictionaries, as page trees, fonts and annotations are.
void BM_ParseDictHeavy(benchmark::State& state) {
  // The lexer's input has an odd entry (a string key) that a dictionary refuses.
  std::string input = dict_input();
  for (std::size_t at = 0; (at = input.find(") <FEFF", at)) != std::string::npos; at += 8) input.insert(at + 1, " /T");
  std::size_t dicts = 0;
  for (auto _ : state) {
    vantrel::parser::PDFParser parser{std::string_view(input)};
    while (parser.remaining().size() > 1) {
      vantrel::model::PDFObject o = parser.parse_object();
      benchmark::DoNotOptimize(o.as_dict().size());
      ++dicts;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["dicts/s"] = benchmark::Counter(static_cast<double>(dicts), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseDictHeavy);

// One dictionary of `n` distinct keys, then a lookup of each: stays linear.
void BM_ParseLargeDict(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  std::string input = "<<";
  for (int i = 0; i < n; ++i) input += " /K" + std::to_string(i) + " " + std::to_string(i);
  input += " >>";
  for (auto _ : state) {
    vantrel::parser::PDFParser parser{std::string_view(input)};
    vantrel::model::PDFObject o = parser.parse_object();
    const auto& d = o.as_dict();
    std::size_t found = 0;
    for (int i = 0; i < n; i += 7) found += d.find("K" + std::to_string(i)) != d.end();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}
BENCHMARK(BM_ParseLargeDict)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
