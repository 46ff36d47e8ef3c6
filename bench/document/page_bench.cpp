// Page-level hot paths on a generated 10,000-page document: building the page
// index, reading every media box, looking pages up through the page cache
// from many threads, walking all pages and repairing the file's boxes.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "document/document.h"
#include "document/page.h"
#include "document/page_index.h"
#include "document/page_tree.h"
#include "document/page_box_repair.h"

namespace vantrel::document {
namespace {

// Pages in groups of 100 under intermediate /Pages nodes, with the media box
// inherited from the root (half the pages) or their own, inverted (the rest).
std::string ten_thousand_pages() {
  // 100 groups of 100 pages give the 10,000 pages that the root's /Count states and that every
  // SetItemsProcessed below multiplies by.
  constexpr std::uint32_t kGroups = 100, kPerGroup = 100;
  std::map<std::uint32_t, std::string> objs;
  std::string groups;
  // Numbers 1 and 2 are kept for the catalog and the root /Pages node. Each group takes one number
  // for its node and 100 for its pages, so after the loop next is 3 + 100 × 101 = 10,103.
  std::uint32_t next = 3;
  for (std::uint32_t g = 0; g < kGroups; ++g) {
    const std::uint32_t node = next++;
    groups += std::to_string(node) + " 0 R ";
    std::string kids;
    for (std::uint32_t p = 0; p < kPerGroup; ++p) {
      const std::uint32_t id = next++;
      kids += std::to_string(id) + " 0 R ";
      // Odd p gets its own box with the corners swapped, [612 792 0 0]. Even p has no /MediaBox
      // and must take the root's [0 0 595 842] through /Parent.
      objs[id] = p % 2 ? "<< /Type /Page /Parent " + std::to_string(node) + " 0 R /MediaBox [612 792 0 0] >>"
                       : "<< /Type /Page /Parent " + std::to_string(node) + " 0 R >>";
    }
    // The group node is filled in only after its kids string is complete. The std::map still
    // writes every object in number order.
    objs[node] = "<< /Type /Pages /Parent 2 0 R /Count 100 /Kids [" + kids + "] >>";
  }
  // The label tree switches numbering style at page index 20, so label lookups cross a range
  // boundary.
  objs[1] = "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >> 20 << /S /D >>] >> >>";
  objs[2] = "<< /Type /Pages /Count 10000 /MediaBox [0 0 595 842] /Kids [" + groups + "] >>";

  std::string out = "%PDF-1.7\n";
  std::map<std::uint32_t, std::size_t> offsets;
  // std::map iterates by ascending number, so objects land in the file in number order and each
  // offset is taken just before its object is appended.
  for (const auto& [n, body] : objs) {
    offsets[n] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // One subsection covers numbers 0 to next − 1, here 10,103 entries. Entry 0 is the free head.
  out += "xref\n0 " + std::to_string(next) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::uint32_t n = 1; n < next; ++n) {
    // %010zu pads each offset to ten digits, so every entry is the fixed 20 bytes the table format
    // needs. at() finds every n, since 1, 2 and 3 through next − 1 were all assigned.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offsets.at(n));
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(next) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return out;
}

const std::string& file() {
  // The string is built once, on the first call. It is held through a pointer that is never
  // deleted, so it is not destroyed at exit.
  static const std::string* f = new std::string(ten_thousand_pages());
  return *f;
}

void BM_PageIndexBuild(benchmark::State& state) {
  for (auto _ : state) {
    // Timing is paused around construction and reset, so each sample holds only the page_index()
    // build. The two Args compare a cache size of 1024 with 0.
    state.PauseTiming();
    auto doc = PDFDocument::new_with_cache(file(), "", static_cast<std::size_t>(state.range(0)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(doc->page_index().len());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PageIndexBuild)->Arg(1024)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PageMediaboxes(benchmark::State& state) {
  auto doc = PDFDocument::new_with_cache(file(), "", static_cast<std::size_t>(state.range(0)));
  // The index is built before the loop, so the timed calls read media boxes only.
  doc->page_index();
  for (auto _ : state) benchmark::DoNotOptimize(doc->page_mediaboxes());
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PageMediaboxes)->Arg(1024)->Arg(0)->Unit(benchmark::kMillisecond);

// range(0) pages are visited round robin: 64 fit the page cache, 10,000 miss.
void BM_GetPageCached(benchmark::State& state) {
  // One document is shared by all threads. Thread 0 creates it before the loop, and the library
  // starts every thread's loop together.
  static std::shared_ptr<PDFDocument> doc;
  if (state.thread_index() == 0) {
    doc = PDFDocument::new_with_cache(file(), "", 1024);
    doc->page_index();
  }
  const auto span = static_cast<std::size_t>(state.range(0));
  // Each thread starts 7919 indices apart and steps by 13. 13 shares no factor with 64 or 10,000,
  // so every index in the span is reached. For example, thread 1 starts at 7919 % 64 = 47.
  std::size_t i = static_cast<std::size_t>(state.thread_index()) * 7919;
  for (auto _ : state) {
    benchmark::DoNotOptimize(doc->get_page_cached(i % span));
    i += 13;
  }
  state.SetItemsProcessed(state.iterations());
  // Thread 0 drops the document, so each Arg and thread count starts from a fresh cache.
  if (state.thread_index() == 0) doc.reset();
}
// Rates are taken from wall-clock time across the threads rather than summed CPU time.
BENCHMARK(BM_GetPageCached)->Arg(64)->Arg(10000)->Threads(1)->Threads(8)->UseRealTime();

void BM_PageWalk(benchmark::State& state) {
  auto doc = PDFDocument::new_with_cache(file(), "", 1024);
  for (auto _ : state) {
    std::size_t n = 0;
    // A new iterator is built each pass, and no page index is built beforehand.
    PageIterator it(*doc);
    while (it.next()) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_PageWalk)->Unit(benchmark::kMillisecond);

void BM_RepairBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(page_box_repair::repair_bytes(file()));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file().size()));
}
BENCHMARK(BM_RepairBytes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::document
