// The sections of a /Prev chain together: the newest wins, an entry that a
// newer section gives alike costs no stored entry, and one budget holds the
// whole chain.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/xref_chain.h"
#include "pdf_builder.h"

namespace vantrel::document {
namespace {

using testing::build_pdf;
using testing::BuiltPdf;
using testing::open_pdf;

enum class Kind { Table, Stream };

// An update section listing `entries` (number -> offset, all in use) that
// names `prev`, appended to `data`; returns its offset. A stream section is
// object `stream_objid`, its ranges one per run of consecutive numbers,
// written in the order `descending` says.
std::size_t append_section(std::string& data, Kind kind, const std::map<std::uint32_t, std::size_t>& entries,
                           std::size_t prev, std::uint32_t size, std::uint32_t stream_objid = 900,
                           bool descending = false) {
  const std::size_t at = data.size();
  if (kind == Kind::Table) {
    data += "xref\n";
    char row[48];
    for (const auto& [n, off] : entries) {
      std::snprintf(row, sizeof row, "%u 1\n%010zu 00000 n \n", n, off);
      data += row;
    }
    data += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Prev " + std::to_string(prev) + " >>\n";
    return at;
  }
  std::vector<std::pair<std::uint32_t, std::string>> ranges;  // first number, rows
  for (const auto& [n, off] : entries) {
    std::string row = {'\x01', static_cast<char>(off >> 24), static_cast<char>(off >> 16), static_cast<char>(off >> 8),
                       static_cast<char>(off), '\0'};
    if (!ranges.empty() && ranges.back().first + ranges.back().second.size() / 6 == n)
      ranges.back().second += row;
    else
      ranges.emplace_back(n, row);
  }
  if (descending) std::reverse(ranges.begin(), ranges.end());
  std::string index, rows;
  for (const auto& [first, r] : ranges) {
    index += std::to_string(first) + " " + std::to_string(r.size() / 6) + " ";
    rows += r;
  }
  data += std::to_string(stream_objid) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
          " /W [1 4 1] /Index [" + index + "] /Root 1 0 R /Prev " + std::to_string(prev) +
          " /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\n";
  return at;
}

void finish(std::string& data, std::size_t last) { data += "startxref\n" + std::to_string(last) + "\n%%EOF\n"; }

BuiltPdf base() {
  return build_pdf({{1, "<< /Type /Catalog >>"}, {2, "(two)"}, {3, "(three)"}, {4, "(four)"}});
}

TEST(XRefChain, NewestSectionWinsAndAnOlderEntryServesWhereItFails) {
  for (Kind kind : {Kind::Table, Kind::Stream}) {
    SCOPED_TRACE(kind == Kind::Table ? "table" : "stream");
    BuiltPdf p = base();
    std::string data = p.bytes;
    std::map<std::uint32_t, std::size_t> listed(p.offsets.begin(), p.offsets.end());
    listed[2] = data.size();
    data += "2 0 obj (new two) endobj\n";
    // A new object 3 that the update's entry misses by a byte: the older
    // section's entry serves, not the header the scan would find.
    const std::size_t three = data.size();
    data += "3 0 obj (new three) endobj\n";
    listed[3] = three + 1;
    finish(data, append_section(data, kind, listed, p.xref_at, 5));
    auto doc = open_pdf(data);
    ASSERT_EQ(doc->xrefs().size(), 2u);
    EXPECT_EQ(doc->getobj(2).as_string(), "new two");
    EXPECT_EQ(doc->getobj(3).as_string(), "three");
    EXPECT_EQ(doc->getobj(4).as_string(), "four");
    // Only the entries the update changed are stored twice.
    EXPECT_EQ(doc->xrefs()[0].offsets.size(), 4u);
    EXPECT_EQ(doc->xrefs()[1].offsets.size(), 2u);
    EXPECT_EQ(doc->get_xref_objids(), (std::vector<std::vector<std::uint32_t>>{{1, 2, 3, 4}, {1, 2, 3, 4}}));
  }
}

TEST(XRefChain, EntriesRepeatedAlikeAreListedButNotStored) {
  struct Case {
    const char* name;
    std::string banner;  // bytes before "%PDF-": every offset is off by them
    Kind kind;
    bool descending;
  };
  const Case cases[] = {
      {"tables", "", Kind::Table, false},
      {"streams", "", Kind::Stream, false},
      {"stream ranges in descending order", "", Kind::Stream, true},
      {"tables after a banner", "From: someone\n\n", Kind::Table, false},
      {"streams after a banner", "From: someone\n\n", Kind::Stream, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuiltPdf p = base();
    std::string data = p.bytes;
    // Three full updates, each adding an object and listing all again.
    std::map<std::uint32_t, std::size_t> listed(p.offsets.begin(), p.offsets.end());
    listed[5] = 3;  // an entry that leads nowhere, the same in every section
    std::size_t prev = p.xref_at;
    for (std::uint32_t n = 6; n <= 8; ++n) {
      listed[n] = data.size();
      data += std::to_string(n) + " 0 obj (object " + std::to_string(n) + ") endobj\n";
      prev = append_section(data, c.kind, listed, prev, 9, 900 + n, c.descending);
    }
    finish(data, prev);
    auto doc = open_pdf(c.banner + data);
    const auto& x = doc->xrefs();
    ASSERT_EQ(x.size(), 4u);
    EXPECT_EQ(x[0].offsets.size(), 8u);
    // Each older section lists only what a newer one gives alike.
    EXPECT_EQ(x[1].offsets.size(), 0u);
    EXPECT_EQ(x[2].offsets.size(), 0u);
    EXPECT_EQ(x[3].offsets.size(), 0u);
    const std::vector<std::uint32_t> all = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(doc->get_xref_objids(), (std::vector<std::vector<std::uint32_t>>{
                                          all, {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4}}));
    EXPECT_EQ(doc->get_objids(), all);
    for (std::uint32_t n = 6; n <= 8; ++n) EXPECT_EQ(doc->getobj(n).as_string(), "object " + std::to_string(n));
    EXPECT_EQ(doc->getobj(2).as_string(), "two");
  }
}

TEST(XRefChain, ManySectionsEachAddingOneObject) {
  // Sixty updates, each adding one number and listing every earlier one
  // alike: the numbers known to the older sections come from many levels.
  BuiltPdf p = base();
  std::string data = p.bytes;
  std::map<std::uint32_t, std::size_t> listed(p.offsets.begin(), p.offsets.end());
  std::size_t prev = p.xref_at;
  for (std::uint32_t n = 10; n < 70; ++n) {
    // Numbers alternate between two ranges, so that runs stay short.
    const std::uint32_t objid = n % 2 ? 1000 + n : n;
    listed[objid] = data.size();
    data += std::to_string(objid) + " 0 obj (object " + std::to_string(objid) + ") endobj\n";
    prev = append_section(data, n % 3 ? Kind::Stream : Kind::Table, listed, prev, 1100, 2000 + n);
  }
  finish(data, prev);
  auto doc = open_pdf(data);
  const auto& x = doc->xrefs();
  ASSERT_EQ(x.size(), 61u);
  for (std::size_t i = 0; i + 1 < x.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(x[i].offsets.size(), i == 0 ? 64u : 0u);
    EXPECT_EQ(x[i].listed_count(), 64 - i);
  }
  for (const auto& [objid, at] : listed)
    if (objid >= 10) {
      EXPECT_EQ(doc->getobj(objid).as_string(), "object " + std::to_string(objid));
    }
}

TEST(XRefChain, BudgetKeepsTheNewestEntries) {
  auto entry = [](std::size_t offset) { return XRefEntry{offset, 0, false, std::nullopt}; };
  XRefChain chain(6);
  XRef newest, older, oldest;
  chain.begin(newest, 0);
  for (std::uint32_t n = 1; n <= 3; ++n) EXPECT_TRUE(chain.add(n, entry(n * 10)));
  newest.offsets.seal();
  chain.accept(newest);
  chain.begin(older, 0);
  // 1-3 alike cost one run, 4 and 5 one entry each; 6 would pass the budget.
  EXPECT_TRUE(chain.add_alike(1, 1, entry(10)));
  EXPECT_TRUE(chain.add(2, entry(20)));
  EXPECT_TRUE(chain.add(3, entry(30)));
  EXPECT_TRUE(chain.add(4, entry(40)));
  EXPECT_TRUE(chain.add(5, entry(50)));
  EXPECT_FALSE(chain.spent());
  EXPECT_FALSE(chain.add(6, entry(60)));
  EXPECT_TRUE(chain.spent());
  // Once spent, even an entry alike is dropped.
  EXPECT_FALSE(chain.add(1, entry(10)));
  older.offsets.seal();
  chain.accept(older);
  EXPECT_EQ(older.objids(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(older.offsets.size(), 2u);
  EXPECT_EQ(older.get_pos(4)->offset, 40u);
  // A section that differs from the newer ones pays for each entry.
  chain.begin(oldest, 0);
  EXPECT_FALSE(chain.add(1, entry(11)));
  EXPECT_TRUE(oldest.offsets.empty());
}

}  // namespace
}  // namespace vantrel::document
