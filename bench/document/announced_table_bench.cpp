// A damaged file whose cross-reference stream announces millions of
// objects that the file does not hold (the rows compress to almost
// nothing), beside a page tree that cannot be read, so that the pages are
// looked for object by object: opening it and finding its one page, at
// three sizes. The cost should grow linearly with the announced entries,
// the bytes the stream holds once inflated, and never per entry by a
// failed fetch.
#include <zlib.h>

#include <cstdint>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "document/document.h"
#include "document/page_index.h"

namespace vantrel::document {
namespace {

std::string deflate(const std::string& s) {
  uLongf n = compressBound(static_cast<uLong>(s.size()));
  std::string out(n, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()),
            static_cast<uLong>(s.size()), 9);
  out.resize(n);
  return out;
}

// Objects 1 (catalog, /Pages naming the absent object 2), 3 (the page), 4
// (its content) and 5 (its font); every other number up to `entries` is
// listed in use at offset 0, or as member 0 of object stream 6.
std::string announced_table(std::uint32_t entries, bool member_rows) {
  const std::string content = "BT /F1 12 Tf 72 700 Td (Hello) Tj ET";
  const std::map<std::uint32_t, std::string> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {3, "<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
      {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
      {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
      {6, "<< /Type /ObjStm /N 1 /First 4 /Length 23 >>\nstream\n9 0 << /Kind /Member >>\nendstream"},
  };
  std::string out = "%PDF-1.7\n";
  std::map<std::uint32_t, std::size_t> offsets;
  for (const auto& [num, body] : objects) {
    offsets[num] = out.size();
    out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::uint32_t xref = entries - 1;
  offsets[xref] = out.size();
  const std::string filler = member_rows ? std::string("\x02\x00\x00\x00\x06\x00", 6) : std::string(6, '\0');
  std::string rows(6, '\0');
  rows.reserve(std::size_t{entries} * 6);
  for (std::uint32_t num = 1; num < entries; ++num) {
    auto it = offsets.find(num);
    if (it == offsets.end()) {
      rows += member_rows ? filler : std::string("\x01\x00\x00\x00\x00\x00", 6);
      continue;
    }
    rows += '\x01';
    for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((it->second >> shift) & 0xFF);
    rows += '\0';
  }
  const std::string packed = deflate(rows);
  out += std::to_string(xref) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(entries) +
         " /W [1 4 1] /Root 1 0 R /Filter /FlateDecode /Length " + std::to_string(packed.size()) + " >>\nstream\n" +
         packed + "\nendstream\nendobj\nstartxref\n" + std::to_string(offsets[xref]) + "\n%%EOF\n";
  return out;
}

void run(benchmark::State& state, bool member_rows) {
  const auto entries = static_cast<std::uint32_t>(state.range(0));
  const std::string data = announced_table(entries, member_rows);
  for (auto _ : state) {
    auto doc = PDFDocument::new_with_cache(data, "", 1000);
    if (doc->page_index().len() != 1) state.SkipWithError("the page was not found");
  }
  state.counters["file_bytes"] = static_cast<double>(data.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * entries);
}

void BM_AnnouncedTableAtOffsetZero(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_AnnouncedTableAtOffsetZero)->Arg(1 << 20)->Arg(1 << 21)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

void BM_AnnouncedTableOfMembers(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_AnnouncedTableOfMembers)->Arg(1 << 20)->Arg(1 << 21)->Arg(1 << 22)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::document
