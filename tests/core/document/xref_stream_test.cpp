// Cross-reference streams: widths, ranges, entry types, trailers, failures.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document_test_peer.h"
#include "document/document.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "pdf_builder.h"

using Peer = vantrel::document::PDFDocumentTestPeer;

namespace vantrel::document {
namespace {

using testing::build_pdf;
using testing::open_pdf;

// Big-endian entry bytes: each row is (type, f2, f3) at the given widths.
std::string rows(const std::vector<std::array<std::uint64_t, 3>>& entries, std::array<int, 3> widths) {
  std::string out;
  for (const auto& e : entries)
    for (int f = 0; f < 3; ++f)
      for (int b = widths[f] - 1; b >= 0; --b) out.push_back(static_cast<char>((e[f] >> (8 * b)) & 0xFF));
  return out;
}

// A document holding object 1 and, as object 2, an unfiltered stream with
// `dict` (inside "<< >>") and `data`; returns it with the stream's offset.
std::pair<std::shared_ptr<PDFDocument>, std::size_t> with_stream(const std::string& dict, const std::string& data) {
  auto p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, "<< " + dict + " >>\nstream\n" + data + "\nendstream"}});
  return {open_pdf(p.bytes), p.offsets[2]};
}

XRef load(const std::string& dict, const std::string& data) {
  auto [doc, at] = with_stream(dict, data);
  return Peer::load_xref_stream(*doc, at);
}

std::vector<std::uint32_t> numbers(const XRef& x) {
  std::vector<std::uint32_t> out;
  for (const auto& [n, e] : x.offsets) out.push_back(n);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(XRefStream, RangesAndWidths) {
  const std::string w121 = rows({{1, 100, 0}, {1, 200, 1}, {1, 300, 2}}, {1, 2, 1});
  struct Case {
    const char* name;
    std::string dict;
    std::string data;
    std::vector<std::uint32_t> objids;
  };
  const Case cases[] = {
      {"default range", "/Type /XRef /W [1 2 1] /Size 3", w121, {0, 1, 2}},
      {"size beyond the data", "/Type /XRef /W [1 2 1] /Size 50", w121, {0, 1, 2}},
      {"index pairs, odd element ignored", "/Type /XRef /W [1 2 1] /Size 3 /Index [5 2 10 1 99]", w121, {5, 6, 10}},
      {"index beyond the data", "/Type /XRef /W [1 2 1] /Size 3 /Index [5 2]", w121.substr(0, 4), {5}},
      {"index shorter than a pair", "/Type /XRef /W [1 2 1] /Size 3 /Index [5]", w121, {}},
      {"numbers wrap in 32 bits", "/Type /XRef /W [1 2 1] /Size 3 /Index [4294967295 2]", w121, {0, 4294967295u}},
      {"entry cut by the end of the data", "/Type /XRef /W [1 2 1] /Size 3", w121.substr(0, 7), {0}},
      // Entries of no bytes describe nothing, however large /Size is.
      {"all widths zero", "/Type /XRef /W [0 0 0] /Size 4000000000", "", {}},
      // Widths are unsigned sizes: a negative one reads nothing.
      {"negative width", "/Type /XRef /W [1 -1 1] /Size 3", w121, {}},
      {"width beyond the data", "/Type /XRef /W [1 99 1] /Size 3", w121, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(numbers(load(c.dict, c.data)), c.objids);
  }
}

TEST(XRefStream, RangesOutOfOrderAndRepeated) {
  // Ranges come in any order and may name a number twice: the entries are
  // found by number whatever the order, and the later row of a number wins.
  const std::string data = rows({{1, 100, 0}, {1, 200, 0}, {1, 300, 0}, {1, 400, 0}, {1, 500, 0}}, {1, 2, 1});
  XRef x = load("/Type /XRef /W [1 2 1] /Size 3 /Index [7 2 3 1 7 1 1 1]", data);
  EXPECT_EQ(numbers(x), (std::vector<std::uint32_t>{1, 3, 7, 8}));
  std::vector<std::uint32_t> in_order;
  for (const auto& [n, e] : x.offsets) in_order.push_back(n);
  EXPECT_EQ(in_order, numbers(x));
  EXPECT_EQ(x.get_pos(7)->offset, 400u);
  EXPECT_EQ(x.get_pos(8)->offset, 200u);
  EXPECT_EQ(x.get_pos(3)->offset, 300u);
  EXPECT_EQ(x.get_pos(1)->offset, 500u);
  EXPECT_EQ(x.get_pos(2), nullptr);
  EXPECT_EQ(x.offsets.size(), 4u);
}

TEST(XRefStream, EntryTypes) {
  const std::string data = rows({{0, 7, 1}, {1, 1234, 3}, {2, 9, 4}, {3, 1, 1}, {255, 1, 1}}, {1, 2, 1});
  XRef x = load("/W [1 2 1] /Size 5", data);
  EXPECT_EQ(numbers(x), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(*x.get_pos(1), (XRefEntry{1234, 3, false, std::nullopt}));
  EXPECT_EQ(*x.get_pos(2), (XRefEntry{4, 0, true, 9u}));
  EXPECT_FALSE(x.is_fallback);

  // Without a type field every entry is of type 1.
  XRef t1 = load("/W [0 2 1] /Size 2", rows({{0, 10, 0}, {0, 20, 5}}, {0, 2, 1}));
  EXPECT_EQ(*t1.get_pos(1), (XRefEntry{20, 5, false, std::nullopt}));

  // A field wider than 8 bytes keeps its low-order bytes.
  std::string wide(1, '\x01');
  wide += std::string(2, '\xAA') + std::string(7, '\0') + '\x05' + '\x00';
  XRef w = load("/W [1 10 1] /Size 1 /Index [3 1]", wide);
  EXPECT_EQ(w.get_pos(3)->offset, 5u);
}

TEST(XRefStream, OneSectionReadsAtMostAFileWorthOfObjects) {
  // One-byte entries: a compressed stream of a few kilobytes could list
  // billions of them. Reading stops at the most objects a file may have.
  const std::string data(limits::kMaxXRefEntries + 1000, '\x01');
  XRef x = load("/Type /XRef /W [1 0 0] /Size 4000000000", data);
  EXPECT_EQ(x.offsets.size(), limits::kMaxXRefEntries);
  EXPECT_NE(x.get_pos(static_cast<std::uint32_t>(limits::kMaxXRefEntries - 1)), nullptr);
  EXPECT_EQ(x.get_pos(static_cast<std::uint32_t>(limits::kMaxXRefEntries)), nullptr);
}

TEST(XRefStream, TrailerKeepsAllButTheStreamKeys) {
  XRef x = load("/Type /XRef /W [1 2 1] /Size 1 /Index [0 1] /Root 1 0 R /Prev 17 /DecodeParms << >> /ID [(a)]",
                rows({{1, 1, 0}}, {1, 2, 1}));
  std::vector<std::string> keys;
  for (const auto& [k, v] : x.trailer) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"ID", "Prev", "Root", "Size", "Type"}));
}

TEST(XRefStream, MalformedDictionariesFail) {
  struct Case {
    const char* dict;
    const char* what;
  };
  const Case cases[] = {
      {"/Size 3", "PDF syntax error: missing W in xref stream"},
      {"/W 5 /Size 3", "type error: expected array, got int"},
      {"/W [1 2] /Size 3", "PDF syntax error: W must have 3 elements"},
      {"/W [1 2.0 1] /Size 3", "type error: expected int, got real"},
      {"/W [1 2 1] /Index [0 1]", "PDF syntax error: missing Size in xref stream"},
      {"/W [1 2 1] /Size 3 0 R", "type error: expected int, got ref"},
      {"/W [1 2 1] /Size 3 /Index 5", "type error: expected array, got int"},
      {"/W [1 2 1] /Size 3 /Index [0 (x)]", "type error: expected int, got string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    try {
      load(c.dict, "");
      FAIL();
    } catch (const PdfError& e) {
      EXPECT_STREQ(e.what(), c.what);
    }
  }
  auto p = build_pdf({{1, "<< /W [1 2 1] /Size 1 >>"}});
  EXPECT_THROW(Peer::load_xref_stream(*open_pdf(p.bytes), p.offsets[1]), PdfError);
}

TEST(XRefStream, UnreadableXRefStmIsIgnoredAndVisitedOnce) {
  // A classic table whose /XRefStm names the table itself, then garbage.
  for (const char* stm : {"/XRefStm __", "/XRefStm 9", "/XRefStm 99999"}) {
    SCOPED_TRACE(stm);
    auto p = build_pdf({{1, "<< /Type /Catalog >>"}});
    std::string entry = stm;
    if (auto at = entry.find("__"); at != std::string::npos) entry.replace(at, 2, std::to_string(p.xref_at));
    auto q = build_pdf({{1, "<< /Type /Catalog >>"}}, "/Root 1 0 R " + entry);
    auto doc = open_pdf(q.bytes);
    EXPECT_EQ(doc->xrefs().size(), 1u);
    EXPECT_EQ(doc->catalog().at("Type").as_name(), "Catalog");
  }
}

}  // namespace
}  // namespace vantrel::document
