// Every sample PDF opens (or fails with a PdfError), and every object its
// cross-reference data list resolves or fails with a PdfError.
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corpus_files.h"

#include "document/document.h"
#include "error/error.h"
#include "model/shared_bytes.h"
#include "pdf_builder.h"

namespace vantrel::document {
namespace {

namespace fs = std::filesystem;

using test_corpus::corpus_pdfs;

// Only EncryptionError may stop an opening. After that, each listed object must resolve and
// decode, or else fail with a PdfError; any other exception fails the test.
TEST(Corpus, EveryFileOpensAndEveryListedObjectResolves) {
  const auto files = corpus_pdfs();
  if (files.empty()) GTEST_SKIP() << test_corpus::absent();
  std::size_t opened = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    std::shared_ptr<PDFDocument> doc;
    try {
      doc = PDFDocument::new_from_mmap_with_cache(model::map_file(path.string()), "", 1024);
    } catch (const PdfError& e) {
      // Encrypted samples need their password; nothing else may fail.
      EXPECT_EQ(e.kind(), ErrorKind::EncryptionError) << e.what();
      continue;
    }
    ++opened;
    EXPECT_FALSE(doc->xrefs().empty());
    for (std::uint32_t id : doc->get_objids()) {
      try {
        auto obj = doc->getobj_shared(id);
        if (const auto* s = obj->if_stream()) (void)doc->decode_stream(*s);
      } catch (const PdfError&) {
      }
    }
  }
  // More than half the files must open, so with three files at least two must open (3 / 2 is 1).
  EXPECT_GT(opened, files.size() / 2);
}

// Fixtures with random damage (fixed seed): opening and resolving either
// work or fail with a PdfError; never a crash or a hang.
TEST(Corpus, DamagedFixturesNeverCrash) {
  const char* files[] = {"classic.pdf", "xref_stream.pdf", "object_streams.pdf", "hybrid.pdf",
                         "incremental.pdf", "broken_length.pdf", "damaged_flate.pdf", "encrypted_objstm.pdf"};
  // The fixed seed makes every damaged file the same on each run.
  std::mt19937 rng(1234);
  for (const char* f : files) {
    const std::string good = testing::read_fixture(f);
    for (int round = 0; round < 400; ++round) {
      std::string bad = good;
      // One to four edits each. The loop stops early if a truncation has left nothing.
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits && !bad.empty(); ++e) {
        const std::size_t at = rng() % bad.size();
        // The edits are: overwrite one byte, truncate, insert 1 to 8 copies of one PDF syntax byte
        // (the literal has 19 characters, matching % 19), or erase 1 to 16 bytes.
        switch (rng() % 4) {
          case 0: bad[at] = static_cast<char>(rng()); break;
          case 1: bad.resize(at); break;
          case 2: bad.insert(at, std::string(1 + rng() % 8, "0123456789 /<>[]Rnf"[rng() % 19])); break;
          default: bad.erase(at, 1 + rng() % 16); break;
        }
      }
      std::shared_ptr<PDFDocument> doc;
      try {
        // The last argument alternates between 0 and 8, so both settings meet the same damage.
        doc = PDFDocument::new_with_cache(bad, "user", round % 2 ? 0 : 8);
      } catch (const PdfError&) {
        continue;
      }
      for (std::uint32_t id : doc->get_objids()) {
        try {
          auto obj = doc->getobj_shared(id);
          if (const auto* s = obj->if_stream()) (void)doc->decode_stream(*s);
        } catch (const PdfError&) {
        }
      }
    }
  }
}

// Compares two documents' object graphs from a pair of objects, following
// references in step (the files number their objects differently); streams
// by their decoded bytes and their dictionaries less /Length, which
// encryption changes.
class GraphCompare {
 public:
  GraphCompare(const PDFDocument& a, const PDFDocument& b) : da_(a), db_(b) {}

  bool same(const model::PDFObject& a, const model::PDFObject& b) {
    if (a.is_ref() && b.is_ref()) {
      // A pair already seen counts as equal, which ends cycles and stops shared objects from being
      // compared twice. compared_ counts only pairs met for the first time.
      if (!seen_.insert({a.as_ref().objid, b.as_ref().objid}).second) return true;
      ++compared_;
      return same(*da_.resolve_shared(a), *db_.resolve_shared(b));
    }
    // A reference on only one side reaches this point, so it differs from a direct object by kind.
    if (a.kind() != b.kind()) return false;
    if (const auto* x = a.if_array()) {
      const auto& y = b.as_array();
      if (x->size() != y.size()) return false;
      for (std::size_t i = 0; i < x->size(); ++i)
        if (!same((*x)[i], y[i])) return false;
      return true;
    }
    if (const auto* x = a.if_dict()) return same_dict(*x, b.as_dict(), false);
    if (const auto* x = a.if_stream()) {
      const auto& y = b.as_stream();
      // Both the dictionary and the decoded bytes must match, so two streams that are stored
      // differently can still be equal.
      return same_dict(x->attrs, y.attrs, true) && da_.decode_stream(*x) == db_.decode_stream(y);
    }
    return a == b;
  }

  std::size_t compared() const { return compared_; }

 private:
  // Keys are checked in both directions, so an extra key on either side fails. Only /Length is
  // ignored, and only for streams.
  bool same_dict(const model::Dict& x, const model::Dict& y, bool stream) {
    for (const auto& [k, v] : x) {
      if (stream && k == "Length") continue;
      auto it = y.find(k);
      if (it == y.end() || !same(v, it->second)) return false;
    }
    for (const auto& [k, v] : y)
      if (!(stream && k == "Length") && !x.contains(k)) return false;
    return true;
  }

  const PDFDocument& da_;
  const PDFDocument& db_;
  std::set<std::pair<std::uint32_t, std::uint32_t>> seen_;
  std::size_t compared_ = 0;
};

TEST(Corpus, EncryptedSamplesMatchTheirPlainTwin) {
  const fs::path dir = fs::path(VANTREL_CORPUS_DIR) / "pdfminer-samples" / "encryption";
  if (!fs::exists(dir / "base.pdf")) GTEST_SKIP() << test_corpus::absent(dir / "base.pdf");
  auto base = PDFDocument::new_from_mmap_with_cache(model::map_file((dir / "base.pdf").string()), "", 1024);
  const auto ids = base->get_objids();
  for (const auto& [file, password] : {std::pair{"rc4-40.pdf", "foo"}, std::pair{"rc4-128.pdf", "foo"},
                                       std::pair{"aes-128.pdf", "foo"}, std::pair{"aes-128-m.pdf", "foo"},
                                       std::pair{"aes-256.pdf", "foo"}, std::pair{"aes-256-m.pdf", "foo"}}) {
    SCOPED_TRACE(file);
    auto doc = PDFDocument::new_from_mmap_with_cache(model::map_file((dir / file).string()), password, 1024);
    ASSERT_NE(doc->security_handler(), nullptr);
    GraphCompare cmp(*base, *doc);
    // Both roots are passed as direct objects, so compared() does not count them.
    EXPECT_TRUE(cmp.same(model::PDFObject(base->catalog()), model::PDFObject(doc->catalog())));
    EXPECT_TRUE(cmp.same(model::PDFObject(base->info().at(0)), model::PDFObject(doc->info().at(0))));
    // Nearly every object is reachable from the catalog and the info.
    EXPECT_GE(cmp.compared() + 2, ids.size() - 2);
  }
}

TEST(Corpus, EncryptedSamplesOpenWithUserAndOwnerPasswords) {
  const fs::path root(VANTREL_CORPUS_DIR);
  if (!fs::exists(root)) GTEST_SKIP() << test_corpus::absent();
  const std::pair<const char*, const char*> cases[] = {
      {"pdfminer-samples/encryption/aes-256-r6.pdf", "usersecret"},
      {"pdfminer-samples/encryption/aes-256-r6.pdf", "ownersecret"},
      {"py-pdf-samples/005-libreoffice-writer-password/libreoffice-writer-password.pdf", "openpassword"},
      {"py-pdf-samples/005-libreoffice-writer-password/libreoffice-writer-password.pdf", "permissionpassword"},
  };
  for (const auto& [file, password] : cases) {
    SCOPED_TRACE(std::string(file) + " / " + password);
    // A missing file is skipped rather than failed, so only the samples that are present are
    // checked.
    if (!fs::exists(root / file)) continue;
    auto doc = PDFDocument::new_from_mmap_with_cache(model::map_file((root / file).string()), password, 0);
    ASSERT_NE(doc->security_handler(), nullptr);
    EXPECT_EQ(doc->catalog().at("Type").as_name(), "Catalog");
    // Page contents inflate to text-drawing operators, which only the right
    // key gives.
    auto pages = doc->resolve(doc->catalog().at("Pages"));
    auto page = doc->resolve(pages.as_dict().at("Kids").as_array().at(0));
    auto contents = doc->resolve(page.as_dict().at("Contents"));
    // /Contents may be one stream or an array, and only the first stream is checked.
    const auto& first = contents.is_array() ? doc->resolve(contents.as_array().at(0)) : contents;
    EXPECT_NE(doc->decode_stream(first.as_stream()).find("BT"), std::string::npos);
    // A wrong password must fail the opening itself, not a later read.
    EXPECT_THROW(PDFDocument::new_from_mmap_with_cache(model::map_file((root / file).string()), "nope", 0), PdfError);
  }
}

}  // namespace
}  // namespace vantrel::document
