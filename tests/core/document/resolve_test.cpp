// The object cache, resolution of references, the per-thread fetch guard and
// decryption of fetched objects.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "document_test_peer.h"
#include "document/document.h"
#include "document/fetch_guard.h"
#include "document/object_cache.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "pdf_builder.h"

using Peer = vantrel::document::PDFDocumentTestPeer;

namespace vantrel::document {
namespace {

using testing::build_pdf;
using testing::BuiltPdf;
using testing::open_pdf;
using testing::read_fixture;

SharedObject value(int i) { return std::make_shared<const model::PDFObject>(i); }

TEST(ObjectCache, LeastRecentlyUsedGoesFirst) {
  ObjectCache c(2);
  c.insert(1, value(1));
  c.insert(2, value(2));
  ASSERT_NE(c.get(1), nullptr);  // 1 is now more recent than 2
  c.insert(3, value(3));
  EXPECT_EQ(c.get(2), nullptr);
  EXPECT_EQ(c.order(), (std::vector<std::uint32_t>{1, 3}));
  // Re-inserting moves to the recent end without growing.
  c.insert(1, value(10));
  EXPECT_EQ(c.order(), (std::vector<std::uint32_t>{3, 1}));
  EXPECT_EQ(c.get(1)->as_int(), 10);
  EXPECT_EQ(c.size(), 2u);
}

TEST(ObjectCache, CapacityZeroStoresNothing) {
  ObjectCache c(0);
  c.insert(1, value(1));
  EXPECT_EQ(c.get(1), nullptr);
  EXPECT_EQ(c.size(), 0u);
}

const std::map<std::uint32_t, std::string> kRefs = {
    {1, "<< /Type /Catalog >>"}, {2, "3 0 R"}, {3, "4 0 R"}, {4, "<< /K (v) >>"},
    {5, "6 0 R"},                {6, "5 0 R"}, {7, "7 0 R"},
};

TEST(Resolve, ChainsCyclesAndDirectObjects) {
  auto doc = open_pdf(build_pdf(kRefs).bytes);
  EXPECT_EQ(doc->resolve(model::PDFObjRef{2, 0}).as_dict().at("K").as_string(), "v");
  const std::size_t cached = Peer::cache_size(*doc);
  EXPECT_EQ(doc->resolve(model::PDFObject(5)), model::PDFObject(5));
  EXPECT_EQ(Peer::cache_size(*doc), cached);
  for (auto [start, what] : {std::pair{5u, "circular reference detected for obj 5"},
                             std::pair{7u, "circular reference detected for obj 7"}}) {
    try {
      doc->resolve(model::PDFObjRef{start, 0});
      FAIL();
    } catch (const PdfError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::SyntaxError);
      EXPECT_EQ(e.text(), what);
    }
  }
  // A reference's generation is not used.
  EXPECT_EQ(doc->resolve(model::PDFObjRef{4, 9}).as_dict().at("K").as_string(), "v");
}

TEST(Resolve, LongChainsEndInTheirValueOrTheirCycle) {
  // Chains longer than a handful of links: 100 -> 101 -> ... -> 199, then
  // the last link decides. Cycles back to the first, a middle and the
  // previous link are each reported with the number met again.
  struct Case {
    std::string last;
    const char* error;
  };
  const Case cases[] = {
      {"<< /K (end) >>", nullptr},
      {"100 0 R", "circular reference detected for obj 100"},
      {"150 0 R", "circular reference detected for obj 150"},
      {"198 0 R", "circular reference detected for obj 198"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    std::map<std::uint32_t, std::string> objs{{1, "<< /Type /Catalog >>"}};
    for (std::uint32_t n = 100; n < 199; ++n) objs[n] = std::to_string(n + 1) + " 0 R";
    objs[199] = c.last;
    auto doc = open_pdf(build_pdf(objs).bytes, 0);
    if (!c.error) {
      EXPECT_EQ(doc->resolve(model::PDFObjRef{100, 0}).as_dict().at("K").as_string(), "end");
      continue;
    }
    try {
      doc->resolve(model::PDFObjRef{100, 0});
      ADD_FAILURE() << "no error";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.text(), c.error);
    }
  }
}

// Every link of a chain walked once is remembered with where the chain
// ends: a reference to any link, in any order, gives what a first walk from
// it gives (its value, the number its cycle meets again, the object that
// does not fetch) without walking the chain again.
TEST(Resolve, ChainsWalkedOnceAnswerAsAFirstWalk) {
  struct Case {
    std::string last;
    std::size_t remembered;
    // What a walk from link n gives.
    std::string (*want)(std::uint32_t n);
  };
  const Case cases[] = {
      {"(end)", 99, [](std::uint32_t) { return std::string("end"); }},
      {"150 0 R", 100,
       [](std::uint32_t n) { return "circular reference detected for obj " + std::to_string(n < 150 ? 150 : n); }},
      {"500 0 R", 100, [](std::uint32_t) { return std::string("object 500 not found"); }},
  };
  auto answer = [](PDFDocument& doc, std::uint32_t n) {
    try {
      return doc.resolve(model::PDFObjRef{n, 0}).as_string();
    } catch (const PdfError& e) {
      return e.kind() == ErrorKind::ObjectNotFound ? "object " + std::to_string(e.number()) + " not found" : e.text();
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    std::map<std::uint32_t, std::string> objs{{1, "<< /Type /Catalog >>"}};
    for (std::uint32_t n = 100; n < 199; ++n) objs[n] = std::to_string(n + 1) + " 0 R";
    objs[199] = c.last;
    const std::string bytes = build_pdf(objs).bytes;
    for (bool from_head : {true, false}) {
      auto doc = open_pdf(bytes);
      for (int round = 0; round < 2; ++round) {
        for (std::uint32_t i = 0; i < 100; ++i) {
          const std::uint32_t n = from_head ? 100 + i : 199 - i;
          EXPECT_EQ(answer(*doc, n), c.want(n)) << n;
        }
      }
      EXPECT_EQ(Peer::chain_links(*doc), c.remembered);
    }
  }
}

TEST(Resolve, CacheCapacityDecidesSharing) {
  auto cached = open_pdf(build_pdf(kRefs).bytes, 1024);
  EXPECT_EQ(cached->getobj_shared(4).get(), cached->getobj_shared(4).get());
  auto uncached = open_pdf(build_pdf(kRefs).bytes, 0);
  EXPECT_NE(uncached->getobj_shared(4).get(), uncached->getobj_shared(4).get());
  EXPECT_EQ(*uncached->getobj_shared(4), *uncached->getobj_shared(4));
  EXPECT_EQ(Peer::cache_size(*uncached), 0u);
}

TEST(FetchGuard, RefusesReentryAndCapsNesting) {
  const PDFDocument* const doc = nullptr;  // one document for every guard here
  {
    ThreadLocalGuard a(doc, 1);
    EXPECT_THROW(ThreadLocalGuard again(doc, 1), PdfError);
    // Other threads are not affected.
    std::thread([doc] { ThreadLocalGuard other(doc, 1); }).join();
  }
  EXPECT_EQ(ThreadLocalGuard::depth(), 0u);
  std::vector<std::unique_ptr<ThreadLocalGuard>> nest;
  for (std::uint32_t i = 1; i <= limits::kMaxFetchDepth; ++i) nest.push_back(std::make_unique<ThreadLocalGuard>(doc, i));
  EXPECT_THROW(ThreadLocalGuard(doc, 1000), PdfError);
  nest.clear();
  EXPECT_EQ(ThreadLocalGuard::depth(), 0u);
}

// Two documents resolved interleaved on one thread: an object under fetch in
// one is no cycle for the same number in the other, and still one in its own.
TEST(FetchGuard, DocumentsOnOneThreadKeepTheirOwnCycles) {
  auto a = open_pdf(build_pdf(kRefs).bytes, 0);
  auto b = open_pdf(build_pdf(kRefs).bytes, 0);
  {
    ThreadLocalGuard fetching(a.get(), 4);
    EXPECT_EQ(b->resolve(model::PDFObjRef{2, 0}).as_dict().at("K").as_string(), "v");
    EXPECT_THROW(a->resolve(model::PDFObjRef{2, 0}), PdfError);
  }
  EXPECT_EQ(ThreadLocalGuard::depth(), 0u);
  EXPECT_EQ(a->resolve(model::PDFObjRef{2, 0}).as_dict().at("K").as_string(), "v");
}

TEST(FetchGuard, DeepLengthChainsEndWithoutExhaustingTheStack) {
  // Stream n takes its /Length from stream n+1, 200 levels deep; the
  // innermost fetches are refused and their lengths found by search.
  std::map<std::uint32_t, std::string> objs{{1, "<< /Type /Catalog >>"}};
  for (std::uint32_t n = 2; n < 202; ++n)
    objs[n] = "<< /Length " + std::to_string(n + 1) + " 0 R >>\nstream\nabc\nendstream";
  objs[202] = "3";
  auto doc = open_pdf(build_pdf(objs).bytes, 0);
  EXPECT_EQ(doc->getobj(2).as_stream().get_rawdata(), "abc");
  EXPECT_EQ(ThreadLocalGuard::depth(), 0u);
}

TEST(Resolve, ThreadsShareOneDocument) {
  std::map<std::uint32_t, std::string> objs{{1, "<< /Type /Catalog >>"}};
  for (std::uint32_t n = 2; n < 300; ++n) objs[n] = "[" + std::to_string(n) + " " + std::to_string(n + 1) + " 0 R]";
  for (std::size_t cache : {std::size_t{0}, std::size_t{16}, std::size_t{1024}}) {
    auto doc = open_pdf(build_pdf(objs).bytes, cache);
    std::atomic<int> wrong{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < 8; ++t) {
      ts.emplace_back([&, t] {
        for (int round = 0; round < 20; ++round)
          for (std::uint32_t n = 2 + t; n < 300; n += 3) {
            auto o = doc->getobj_shared(n);
            if (o->as_array().at(0).as_int() != n) ++wrong;
          }
      });
    }
    for (auto& t : ts) t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(Peer::cache_size(*doc), cache);
  }
}

TEST(Resolve, ThreadsShareObjectStreamsOfAScannedDocument) {
  // No table: the first miss builds the index of object streams, which the
  // threads may race to build; the decoded streams are shared afterwards.
  std::map<std::uint32_t, std::string> objs{{1, "<< /Type /Catalog >>"}};
  std::uint32_t next = 10;
  for (std::uint32_t s = 2; s < 6; ++s) {
    std::string head, body;
    for (int k = 0; k < 50; ++k, ++next) {
      head += std::to_string(next) + " " + std::to_string(body.size()) + " ";
      body += "[" + std::to_string(next) + "]\n";
    }
    const std::string data = head + body;
    objs[s] = "<< /Type /ObjStm /N 50 /First " + std::to_string(head.size()) + " /Length " +
              std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
  }
  for (std::size_t cache : {std::size_t{0}, std::size_t{64}}) {
    // No table; a trailer the scan finds names the catalog.
    auto doc = open_pdf(build_pdf(objs, "", false).bytes + "trailer\n<< /Root 1 0 R >>\n", cache);
    ASSERT_TRUE(doc->xrefs()[0].is_fallback);
    std::atomic<int> wrong{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < 8; ++t) {
      ts.emplace_back([&, t] {
        for (std::uint32_t n = 10 + t; n < next; n += 2) {
          try {
            if (doc->getobj_shared(n)->as_array().at(0).as_int() != n) ++wrong;
          } catch (const PdfError&) {
            ++wrong;
          }
        }
      });
    }
    for (auto& t : ts) t.join();
    EXPECT_EQ(wrong.load(), 0);
  }
}

// The number an encrypted fixture stores its /Encrypt dictionary under.
std::uint32_t encrypt_objid(const PDFDocument& doc) {
  return doc.xrefs().at(0).trailer.at("Encrypt").as_ref().objid;
}

TEST(Decryption, EncryptionDictionaryAndXRefStreamsStayPlainWhenFetchedAgain) {
  for (std::size_t cache : {std::size_t{0}, std::size_t{1}, std::size_t{1024}}) {
    SCOPED_TRACE(cache);
    auto doc = open_pdf(read_fixture("encrypted_objstm.pdf"), cache, "user");
    const std::uint32_t enc = encrypt_objid(*doc);
    const XRefEntry* e = doc->xrefs()[0].get_pos(enc);
    ASSERT_NE(e, nullptr);
    const auto plain = Peer::parse_object_at(*doc, e->offset, false);
    // Evict what opening cached, then fetch again.
    for (std::uint32_t id : doc->get_objids()) (void)doc->getobj_shared(id);
    EXPECT_EQ(doc->getobj(enc).as_dict().at("O"), plain.as_dict().at("O"));
    EXPECT_EQ(doc->getobj(enc).as_dict().at("U"), plain.as_dict().at("U"));

    // The cross-reference stream is stored unencrypted too.
    std::uint32_t xref_objid = 0;
    for (std::uint32_t id : doc->get_objids()) {
      auto o = doc->getobj_shared(id);
      if (auto* s = o->if_stream(); s && s->get("Type") && *s->get("Type") == model::PDFObject::name("XRef"))
        xref_objid = id;
    }
    ASSERT_NE(xref_objid, 0u);
    auto xs = doc->getobj(xref_objid);
    EXPECT_FALSE(xs.as_stream().rawdata_decrypted());
    const auto stored = Peer::parse_object_at(*doc, doc->xrefs()[0].get_pos(xref_objid)->offset, false);
    EXPECT_EQ(xs.as_stream().get_rawdata(), stored.as_stream().get_rawdata());
    // Decoding it later must not decrypt it either.
    const auto as_stored = Peer::apply_filters(*doc, model::Bytes(stored.as_stream().get_rawdata()), stored.as_stream());
    EXPECT_FALSE(as_stored.empty());
    EXPECT_EQ(doc->decode_stream(xs.as_stream()), as_stored);
  }
}

TEST(Decryption, StreamsAreDecryptedOnceAndOnlyWithTheirNumbers) {
  auto doc = open_pdf(read_fixture("encrypted_rc4.pdf"), 0, "user");
  const auto pages = doc->resolve(doc->catalog().at("Pages"));
  const auto page = doc->resolve(pages.as_dict().at("Kids").as_array().at(0));
  const auto ref = page.as_dict().at("Contents").as_ref();
  const auto fetched = doc->getobj(ref.objid);
  ASSERT_TRUE(fetched.as_stream().rawdata_decrypted());
  EXPECT_EQ(fetched.as_stream().objid(), ref.objid);
  const std::string expected = "BT /F1 12 Tf 72 712 Td (Hello, world) Tj ET";
  EXPECT_EQ(doc->decode_stream(fetched.as_stream()), expected);
  // Decoding a decrypted stream again does not decrypt it twice.
  EXPECT_EQ(doc->decode_stream(fetched.as_stream()), expected);
  // A stream read straight from the file is decrypted while decoding, under
  // the numbers it is decoded with.
  const auto raw = Peer::parse_object_at(*doc, doc->xrefs()[0].get_pos(ref.objid)->offset, false);
  ASSERT_FALSE(raw.as_stream().rawdata_decrypted());
  EXPECT_EQ(doc->decode_stream_with_objid(raw.as_stream(), ref.objid, 0), expected);
  EXPECT_NE(doc->decode_stream(raw.as_stream()), expected);
}

TEST(Decryption, NestedStringsUseTheFetchedObjectsNumber) {
  auto doc = open_pdf(read_fixture("encrypted_rc4.pdf"), 1024, "user");
  const auto& info_ref = doc->xrefs()[0].trailer.at("Info").as_ref();
  const auto info = doc->getobj(info_ref.objid);
  EXPECT_EQ(info.as_dict().at("Producer").as_string(), "make_fixtures.py");
  // decrypt_object under another number gives other bytes.
  const auto raw = Peer::parse_object_at(*doc, doc->xrefs()[0].get_pos(info_ref.objid)->offset, false);
  const auto wrapped = model::PDFObject(model::Array{raw});
  const auto right = Peer::decrypt_object(*doc, wrapped, info_ref.objid, 0);
  const auto wrong = Peer::decrypt_object(*doc, wrapped, info_ref.objid + 1, 0);
  EXPECT_EQ(right.as_array().at(0).as_dict().at("Title").as_string(), "Fixture");
  EXPECT_NE(wrong.as_array().at(0).as_dict().at("Title").as_string(), "Fixture");
}

}  // namespace
}  // namespace vantrel::document

namespace vantrel::document {
namespace {

TEST(ResolveView, ReadersShareTheCachedObjectAndBorrowDirectOnes) {
  testing::BuiltPdf p = testing::build_pdf({{1, "<< /Type /Catalog >>"}, {2, "3 0 R"}, {3, "<< /A 1 >>"}});
  auto doc = testing::open_pdf(p.bytes);
  const model::PDFObject direct(std::int64_t{7});
  ResolvedView d = doc->resolve_view(direct);
  EXPECT_EQ(d.get(), &direct);
  EXPECT_EQ(d.shared(), nullptr);
  // Through a chain of references: the cached object itself, never a copy.
  ResolvedView r = doc->resolve_view(model::PDFObjRef{2, 0});
  EXPECT_EQ(r.shared(), doc->getobj_shared(3));
  EXPECT_EQ(r.get(), doc->resolve_shared(model::PDFObjRef{3, 0}).get());
  EXPECT_TRUE(r->is_dict());
  EXPECT_THROW(doc->resolve_view(model::PDFObjRef{9, 0}), PdfError);
}

}  // namespace
}  // namespace vantrel::document
