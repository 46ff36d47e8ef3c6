// Font construction per font on the sample PDFs: every font of every page is
// assembled once (references resolved, ToUnicode and FontFile2 decoded) and
// then only the construction is timed.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../../tests/core/document_fonts/font_loading.h"
#include "model/shared_bytes.h"

namespace vantrel::document {
namespace {

using namespace testing;

// For Type0 fonts font_dict holds the first descendant font with the parent's Encoding; otherwise
// it is the font itself. tounicode and ttf hold decoded stream data when present.
struct FontInput {
  Dict font_dict;
  std::optional<std::string> tounicode, ttf;
  bool is_type0 = false;
  std::string resname;
};

const std::vector<FontInput>& corpus_fonts() {
  // Collected once on the first call, outside timing; files whose opening throws PdfError are
  // skipped.
  static const std::vector<FontInput>* fonts = [] {
    auto* out = new std::vector<FontInput>();
    for (const auto& path : corpus_pdfs()) {
      std::shared_ptr<PDFDocument> doc;
      try {
        doc = PDFDocument::new_from_mmap_with_cache(model::map_file(path.string()), "", 1024);
      } catch (const PdfError&) {
        continue;
      }
      for_each_page_font(*doc, [&](const std::string& name, const Dict& font) {
        FontInput in;
        const PDFObject* subtype = get(font, "Subtype");
        // Only a Subtype that is the name Type0 counts as a composite font.
        in.is_type0 = subtype && subtype->if_name() && *subtype->if_name() == "Type0";
        in.resname = name;
        in.tounicode = stream_data(*doc, get(font, "ToUnicode"));
        if (in.is_type0) {
          // A missing or empty DescendantFonts array leaves font_dict empty apart from a copied
          // Encoding.
          PDFObject kids = get(font, "DescendantFonts") ? resolve(*doc, *get(font, "DescendantFonts")) : PDFObject();
          if (const auto* arr = kids.if_array(); arr && !arr->empty()) {
            PDFObject first = resolve(*doc, (*arr)[0]);
            if (const auto* d = first.if_dict()) in.font_dict = *d;
          }
          // The parent's Encoding replaces any Encoding in the descendant dictionary.
          if (const auto* v = get(font, "Encoding")) in.font_dict.insert_or_assign("Encoding", *v);
          resolve_entries(*doc, in.font_dict, {"Encoding", "W", "DW", "DW2", "CIDSystemInfo", "FontDescriptor"});
        } else {
          in.font_dict = font;
          resolve_entries(*doc, in.font_dict, {"Encoding", "Widths", "W", "FontDescriptor"});
        }
        // FontFile2 is read only when FontDescriptor resolved to a dictionary.
        if (const auto* fd = get(in.font_dict, "FontDescriptor"); fd && fd->if_dict())
          in.ttf = stream_data(*doc, get(*fd->if_dict(), "FontFile2"));
        out->push_back(std::move(in));
      });
    }
    return out;
  }();
  return *fonts;
}

// The view borrows from the string, so the FontInput must outlive its use.
std::optional<std::string_view> view(const std::optional<std::string>& s) {
  return s ? std::optional<std::string_view>(*s) : std::nullopt;
}

void BM_CorpusFontConstruction(benchmark::State& st) {
  const auto& fonts = corpus_fonts();
  if (fonts.empty()) {
    st.SkipWithError("no corpus");
    return;
  }
  for (auto _ : st)
    for (const auto& f : fonts)
      benchmark::DoNotOptimize(font::PDFCIDFont::new_with_ttf_and_cid2unicode(
          f.font_dict, view(f.tounicode), view(f.ttf), f.is_type0, f.resname, nullptr));
  // One item per font constructed, so items per second is fonts per second.
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(fonts.size()));
  st.counters["fonts"] = static_cast<double>(fonts.size());
}
BENCHMARK(BM_CorpusFontConstruction)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::document
