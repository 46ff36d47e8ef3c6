// The encrypted samples of the shared corpus, made by other PDF writers:
// the documented passwords open them, their compressed streams decrypt to
// zlib data and their plain content streams to text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/security/create_security_handler.h"
#include "document/security/digest.h"
#include "error/error.h"
#include "corpus_files.h"
#include "fixture_reader.h"
#include "handler_util.h"
#include "test_util.h"

using namespace vantrel;
using namespace vantrel::document::security;
using model::PDFObject;

namespace {

bool looks_like_zlib(std::string_view d) {
  if (d.size() < 2) return false;
  const auto b0 = static_cast<unsigned char>(d[0]), b1 = static_cast<unsigned char>(d[1]);
  return (b0 & 0x0F) == 8 && (b0 * 256 + b1) % 31 == 0;
}

bool looks_like_text(std::string_view d) {
  for (unsigned char c : d)
    if (c > 126 || (c < 32 && c != '\n' && c != '\r' && c != '\t')) return false;
  return !d.empty();
}

const std::string* name_of(const model::Dict& d, const char* key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : it->second.if_name();
}

// How a decrypted stream can be recognised: 'z' Flate, 't' plain content,
// 0 not checked (other filters, cross-reference streams, images).
char expected_shape(const PDFObject& o) {
  if (!o.is_stream()) return 0;
  const model::Dict& a = o.as_stream().attrs;
  const std::string* type = name_of(a, "Type");
  if (type && *type == "XRef") return 0;
  if (a.count("Subtype")) return 0;
  const std::string* filter = name_of(a, "Filter");
  if (filter) return *filter == "FlateDecode" ? 'z' : 0;
  return a.count("Filter") ? 0 : 't';
}

struct Sample {
  const char* path;
  const char* user;
  const char* owner;  // null when not documented
  const char* key_sha256;  // the first 8 bytes of the file key's SHA-256
};

std::string fingerprint(std::string_view key) {
  using namespace vantrel::document::security;
  return testutil::hex(digest::hash(digest::Algorithm::SHA256, {&key, 1}).substr(0, 8));
}

}  // namespace

TEST(HandlerCorpus, SamplesOpenAndDecrypt) {
  const std::string corpus = VANTREL_CORPUS_DIR;
  if (!std::filesystem::exists(corpus)) GTEST_SKIP() << vantrel::test_corpus::absent(corpus);
  const std::vector<Sample> samples = {
      {"pdfminer-samples/encryption/rc4-40.pdf", "foo", "foo", "a42d0a746d4e917a"},
      {"pdfminer-samples/encryption/rc4-128.pdf", "foo", "foo", "8a1dd26854cd2db3"},
      {"pdfminer-samples/encryption/aes-128.pdf", "foo", "foo", "8a1dd26854cd2db3"},
      {"pdfminer-samples/encryption/aes-128-m.pdf", "foo", "foo", "f8980fb4deab439f"},
      {"pdfminer-samples/encryption/aes-256.pdf", "foo", "foo", "37ea1747788adbe4"},
      {"pdfminer-samples/encryption/aes-256-m.pdf", "foo", "foo", "ad099474545e4533"},
      {"pdfminer-samples/encryption/aes-256-r6.pdf", "usersecret", "ownersecret", "eb2177d82a183886"},
      // No /ID, an empty user password; its owner password is not documented.
      {"pdfminer-samples/encryption/encrypted_doc_no_id.pdf", "", nullptr, "3f294f85b3599ddc"},
      {"py-pdf-samples/005-libreoffice-writer-password/libreoffice-writer-password.pdf", "openpassword",
       "permissionpassword", "8a9fc8408247af19"},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.path);
    const fixture::Fixture fx = fixture::load_path(corpus + "/" + s.path);
    for (const char* pw : {s.user, s.owner}) {
      if (pw == nullptr) continue;
      std::unique_ptr<PDFSecurityHandler> h;
      ASSERT_NO_THROW(h = create_security_handler(fx.encrypt, fx.ids, pw)) << pw;
      ASSERT_TRUE(h);
      // The keys these passwords have always given.
      EXPECT_EQ(fingerprint(testutil::file_key(*h)), s.key_sha256) << pw;
      int checked = 0;
      for (const auto& [num, obj] : fx.objects) {
        const char shape = expected_shape(obj);
        if (shape == 0 || num == fx.encrypt_objid) continue;
        const auto& st = obj.as_stream();
        const std::string plain = h->decrypt_stream(num, 0, st.get_rawdata(), st.attrs);
        EXPECT_TRUE(shape == 'z' ? looks_like_zlib(plain) : looks_like_text(plain)) << "object " << num;
        ++checked;
      }
      EXPECT_GT(checked, 0);
    }
    if (s.owner == nullptr) continue;
    try {
      create_security_handler(fx.encrypt, fx.ids, "wrong password");
      ADD_FAILURE() << "wrong password accepted";
    } catch (const PdfError& e) {
      EXPECT_STREQ(e.what(), "encryption error: Incorrect password");
    }
  }
}
