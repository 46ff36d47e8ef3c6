// Work a small file can multiply: cross-reference entries naming one offset
// cost a header each, a large object fetched again while held is shared, an
// object stream inflates once for all its members; the object cache keeps to
// its byte budget.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "document_test_peer.h"
#include "document/document.h"
#include "document/object_cache.h"
#include "error/error.h"
#include "pdf_builder.h"

using Peer = vantrel::document::PDFDocumentTestPeer;

namespace vantrel::document {
namespace {

using testing::build_pdf;
using testing::BuiltPdf;
using testing::open_pdf;

// The file of `p` up to its table, then a classic table giving each number
// its offset (several numbers may share one).
std::string with_table(const BuiltPdf& p, const std::map<std::uint32_t, std::size_t>& offsets) {
  std::string out = p.bytes.substr(0, p.xref_at);
  const std::uint32_t size = offsets.rbegin()->first + 1;
  out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
  char line[32];
  for (std::uint32_t n = 1; n < size; ++n) {
    auto it = offsets.find(n);
    if (it == offsets.end())
      std::snprintf(line, sizeof line, "0000000000 00000 f \n");
    else
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(p.xref_at) +
         "\n%%EOF\n";
  return out;
}

std::string big_array(int n) {
  std::string a = "[";
  for (int i = 0; i < n; ++i) a += std::to_string(i) + " ";
  return a + "]";
}

TEST(Sharing, EntriesNamingAnotherObjectsOffsetFindNothing) {
  // Numbers 3 to 49 name object 2's place: its header says 2, so they are
  // not found there (nor by the object scan), each at the cost of a header.
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, big_array(1000)}});
  std::map<std::uint32_t, std::size_t> offsets{{1, p.offsets[1]}};
  for (std::uint32_t n = 2; n < 50; ++n) offsets[n] = p.offsets[2];
  const std::string bytes = with_table(p, offsets);
  auto doc = open_pdf(bytes);
  const SharedObject first = doc->getobj_shared(2);
  EXPECT_EQ(first->as_array().size(), 1000u);
  for (std::uint32_t n = 3; n < 50; ++n) {
    try {
      doc->getobj_shared(n);
      ADD_FAILURE() << n;
    } catch (const PdfError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::ObjectNotFound) << n;
    }
  }
}

TEST(Sharing, AnObjectFetchedAgainWhileHeldIsShared) {
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {2, big_array(1000)}});
  // A cache of one entry: fetching 1 drops 2, whose object is still held.
  auto doc = open_pdf(p.bytes, 1);
  const SharedObject first = doc->getobj_shared(2);
  doc->getobj_shared(1);
  EXPECT_EQ(doc->getobj_shared(2).get(), first.get());
  // Without a cache every fetch parses anew.
  auto uncached = open_pdf(p.bytes, 0);
  EXPECT_NE(uncached->getobj_shared(2).get(), uncached->getobj_shared(2).get());
  EXPECT_EQ(*uncached->getobj_shared(2), *first);
}

TEST(Sharing, AnObjectStreamInflatesOnce) {
  std::string head, body;
  for (int i = 0; i < 20; ++i) {
    head += std::to_string(100 + i) + " " + std::to_string(body.size()) + " ";
    body += big_array(50) + "\n";
  }
  const std::string packed = testing::zlib_compress(head + body);
  const std::string stm = "<< /Type /ObjStm /N 20 /First " + std::to_string(head.size()) +
                          " /Filter /FlateDecode /Length " + std::to_string(packed.size()) + " >>\nstream\n" + packed +
                          "\nendstream";
  BuiltPdf p = build_pdf({{1, "<< /Type /Catalog >>"}, {5, stm}});
  std::map<std::uint32_t, std::size_t> offsets{{1, p.offsets[1]}};
  for (std::uint32_t n = 5; n < 45; ++n) offsets[n] = p.offsets[5];
  for (std::size_t cache : {std::size_t{1024}, std::size_t{0}}) {
    SCOPED_TRACE(cache);
    auto doc = open_pdf(with_table(p, offsets), cache);
    EXPECT_EQ(Peer::parse_object_from_stream(*doc, 5, 3).as_array().size(), 50u);
    const std::uint64_t once = Peer::objstm_inflated_bytes(*doc);
    EXPECT_GE(once, head.size() + body.size());
    for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(Peer::parse_object_from_stream(*doc, 5, i).as_array().size(), 50u);
    // The other numbers naming its place are not object streams at all.
    for (std::uint32_t n = 6; n < 45; ++n) EXPECT_THROW(Peer::parse_object_from_stream(*doc, n, 0), PdfError) << n;
    EXPECT_EQ(Peer::objstm_inflated_bytes(*doc), once);
  }
}

TEST(Sharing, ObjectCacheKeepsToItsByteBudget) {
  ObjectCache cache(1000, 64 << 10);
  auto big = std::make_shared<const model::PDFObject>(model::PDFObject::string(std::string(20 << 10, 'x')));
  for (std::uint32_t n = 1; n <= 10; ++n) cache.insert(n, big);
  EXPECT_EQ(cache.size(), 3u);  // three 20 KiB strings fit in 64 KiB
  EXPECT_EQ(cache.order(), (std::vector<std::uint32_t>{8, 9, 10}));
  EXPECT_LE(cache.bytes(), std::size_t{64} << 10);
  // One object beyond the budget is kept alone rather than not at all.
  auto huge = std::make_shared<const model::PDFObject>(model::PDFObject::string(std::string(100 << 10, 'y')));
  cache.insert(11, huge);
  EXPECT_EQ(cache.order(), (std::vector<std::uint32_t>{11}));
  EXPECT_GE(estimated_size(*huge), std::size_t{100} << 10);
}

}  // namespace
}  // namespace vantrel::document
