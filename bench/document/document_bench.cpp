// Document store hot paths: inflating, opening and resolving whole files,
// cache hits from many threads, and fetching objects out of object streams.
#include <zlib.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "document/document.h"
#include "codec/flate.h"
#include "error/error.h"
#include "model/shared_bytes.h"

namespace vantrel::document {
namespace {

// Content-stream-like text: operators, numbers and words, compressible
// about 4:1 like real page content.
std::string content_text(std::size_t size) {
  std::mt19937 rng(42);
  static const char* words[] = {"BT", "ET", "Tf", "Td", "Tj", "TJ", "re", "f", "q", "Q", "cm", "(Hello)", "(world)",
                                "/F1", "/F2", "[(a) -120 (b)]"};
  std::string out;
  out.reserve(size + 64);
  while (out.size() < size) {
    out += words[rng() % 16];
    out += ' ';
    out += std::to_string(rng() % 1000);
    out += rng() % 4 == 0 ? '\n' : ' ';
  }
  out.resize(size);
  return out;
}

std::string compress(const std::string& s) {
  uLongf n = compressBound(static_cast<uLong>(s.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
            static_cast<uLong>(s.size()), 6);
  out.resize(n);
  return out;
}

const std::string& sample_plain() {
  static const std::string* s = new std::string(content_text(std::size_t{8} << 20));
  return *s;
}
const std::string& sample_z() {
  static const std::string* s = new std::string(compress(sample_plain()));
  return *s;
}

// zlib alone, into a buffer of the known output size: the ceiling.
void BM_InflateRawZlib(benchmark::State& state) {
  const std::string& z = sample_z();
  std::string out(sample_plain().size(), '\0');
  for (auto _ : state) {
    uLongf n = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(z.data()),
               static_cast<uLong>(z.size()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample_plain().size()));
}
BENCHMARK(BM_InflateRawZlib)->Unit(benchmark::kMillisecond);

// The document's inflate: output size unknown, capped while inflating.
void BM_InflateDocument(benchmark::State& state) {
  const std::string& z = sample_z();
  for (auto _ : state) {
    auto out = codec::inflate_zlib(z);
    benchmark::DoNotOptimize(out->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample_plain().size()));
}
BENCHMARK(BM_InflateDocument)->Unit(benchmark::kMillisecond);

// The byte-at-a-time recovery over the same data with a bad checksum, so
// that the whole stream goes through it.
void BM_RecoveryInflate(benchmark::State& state) {
  std::string z = sample_z();
  z.back() ^= 1;
  for (auto _ : state) benchmark::DoNotOptimize(codec::decompress_corrupted(z).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sample_plain().size()));
}
BENCHMARK(BM_RecoveryInflate)->Unit(benchmark::kMillisecond);

const char* kLargest[] = {
    "py-pdf-samples/017-unreadable-meta-data/unreadablemetadata.pdf",
    "py-pdf-samples/018-base64-image/base64image.pdf",
    "py-pdf-samples/009-pdflatex-geotopo/GeoTopo-komprimiert.pdf",
};

// Opens a corpus file and fetches and decodes every object it lists.
void BM_OpenAndResolveAll(benchmark::State& state) {
  const std::string path = std::string(VANTREL_CORPUS_DIR) + "/" + kLargest[state.range(0)];
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("corpus file missing");
    return;
  }
  const model::SharedBytes bytes = model::map_file(path);
  std::size_t objects = 0;
  for (auto _ : state) {
    auto doc = PDFDocument::new_from_bytes_with_cache(bytes, "", 1024);
    for (std::uint32_t id : doc->get_objids()) {
      try {
        auto o = doc->getobj_shared(id);
        if (const auto* s = o->if_stream()) benchmark::DoNotOptimize(doc->decode_stream(*s).size());
        ++objects;
      } catch (const PdfError&) {
      }
    }
  }
  state.SetLabel(std::filesystem::path(path).filename().string());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OpenAndResolveAll)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A file of `count` small dictionaries packed `per_stream` to an object
// stream, with an unfiltered cross-reference stream. `pad` spaces end each
// object stream's data.
std::string objstm_file(std::uint32_t count, std::uint32_t per_stream, std::size_t pad = 0) {
  std::string out = "%PDF-1.7\n";
  struct Entry {
    int type;
    std::uint64_t f2, f3;
  };
  const std::uint32_t streams = (count + per_stream - 1) / per_stream;
  // Objects 1..count live in streams count+1..count+streams.
  std::vector<Entry> entries(count + streams + 2, Entry{0, 0, 0});
  for (std::uint32_t s = 0; s < streams; ++s) {
    std::string head, body;
    const std::uint32_t first = s * per_stream + 1;
    const std::uint32_t last = std::min(count, first + per_stream - 1);
    for (std::uint32_t n = first; n <= last; ++n) {
      head += std::to_string(n) + " " + std::to_string(body.size()) + " ";
      body += "<< /Type /Thing /N " + std::to_string(n) + " /Next " + std::to_string(n % count + 1) +
              " 0 R /Name (object) /Box [0 0 612 792] >>\n";
      entries[n] = Entry{2, count + 1 + s, n - first};
    }
    const std::string z = compress(head + body + std::string(pad, ' '));
    const std::uint32_t objid = count + 1 + s;
    entries[objid] = Entry{1, out.size(), 0};
    out += std::to_string(objid) + " 0 obj\n<< /Type /ObjStm /N " + std::to_string(last - first + 1) + " /First " +
           std::to_string(head.size()) + " /Filter /FlateDecode /Length " + std::to_string(z.size()) +
           " >>\nstream\n" + z + "\nendstream\nendobj\n";
  }
  const std::uint32_t xref_id = count + streams + 1;
  const std::size_t xref_at = out.size();
  entries[xref_id] = Entry{1, xref_at, 0};
  std::string rows;
  for (const Entry& e : entries) {
    rows.push_back(static_cast<char>(e.type));
    for (int b = 3; b >= 0; --b) rows.push_back(static_cast<char>((e.f2 >> (8 * b)) & 0xFF));
    for (int b = 1; b >= 0; --b) rows.push_back(static_cast<char>((e.f3 >> (8 * b)) & 0xFF));
  }
  out += std::to_string(xref_id) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(entries.size()) +
         " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
         "\nendstream\nendobj\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  return out;
}

// Fetches every object of a 10,000-object file in order; arguments:
// objects per object stream, object cache capacity.
void BM_ObjectStreamFetches(benchmark::State& state) {
  const auto per_stream = static_cast<std::uint32_t>(state.range(0));
  const auto cache = static_cast<std::size_t>(state.range(1));
  const std::string file = objstm_file(10000, per_stream);
  for (auto _ : state) {
    auto doc = PDFDocument::new_with_cache(file, "", cache);
    for (std::uint32_t n = 1; n <= 10000; ++n) benchmark::DoNotOptimize(doc->getobj_shared(n).get());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 10000));
}
BENCHMARK(BM_ObjectStreamFetches)
    ->Args({100, 1024})
    ->Args({100, 0})
    ->Args({1000, 1024})
    ->Args({10000, 1024})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

// One object stream that decodes to more than the budget of decoded object
// streams (100 objects, 80 MB of padding): its objects must not inflate it
// once each.
void BM_LargeObjectStreamFetches(benchmark::State& state) {
  static const std::string* file = new std::string(objstm_file(100, 100, std::size_t{80} << 20));
  for (auto _ : state) {
    auto doc = PDFDocument::new_with_cache(*file, "", 1024);
    for (std::uint32_t n = 1; n <= 100; ++n) benchmark::DoNotOptimize(doc->getobj_shared(n).get());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 100));
}
BENCHMARK(BM_LargeObjectStreamFetches)->Unit(benchmark::kMillisecond);

// Cache hits: every thread fetches the same 512 cached objects.
void BM_CacheHits(benchmark::State& state) {
  static std::shared_ptr<PDFDocument> doc;
  if (state.thread_index() == 0) {
    static const std::string file = objstm_file(512, 100);
    doc = PDFDocument::new_with_cache(file, "", 1024);
    for (std::uint32_t n = 1; n <= 512; ++n) doc->getobj_shared(n);
  }
  std::uint32_t n = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(doc->getobj_shared(n).get());
    n = n % 512 + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CacheHits)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
}  // namespace vantrel::document
