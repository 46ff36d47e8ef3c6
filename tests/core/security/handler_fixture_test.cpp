// Passwords and decryption against files that another PDF writer encrypted.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "document/security/create_security_handler.h"
#include "document/security/standard_handler.h"
#include "document/security/standard_handler_v5.h"
#include "error/error.h"
#include "fixture_reader.h"
#include "handler_util.h"
#include "test_util.h"

using namespace vantrel;
using namespace vantrel::document::security;
using model::PDFObject;
using testutil::file_key;

namespace {

const std::string kContent = "BT /F1 12 Tf 72 720 Td (Hello vantrel) Tj ET\n";
const std::string kMetadata = "<x:xmpmeta xmlns:x='adobe:ns:meta/'>vantrel metadata</x:xmpmeta>\n";
const std::string kTitle = "Secret title";

bool is_content(const PDFObject& o) {
  return o.is_stream() && o.as_stream().attrs.size() == 1;
}
bool is_metadata(const PDFObject& o) {
  return o.is_stream() && o.as_stream().attrs.count("Type") == 1;
}
bool has_title(const PDFObject& o) { return o.is_dict() && o.as_dict().count("Title") == 1; }

// Decrypts the three known texts of a fixture and checks them.
void expect_known_texts(const fixture::Fixture& fx, const PDFSecurityHandler& h, bool metadata_in_clear) {
  const std::uint32_t title = fx.find(has_title);
  const std::uint32_t content = fx.find(is_content);
  const std::uint32_t meta = fx.find(is_metadata);
  ASSERT_TRUE(title && content && meta);
  EXPECT_EQ(h.decrypt_string(title, 0, fx.objects.at(title).as_dict().at("Title").as_string()), kTitle);
  const auto& cs = fx.objects.at(content).as_stream();
  EXPECT_EQ(h.decrypt_stream(content, 0, cs.get_rawdata(), cs.attrs), kContent);
  const auto& ms = fx.objects.at(meta).as_stream();
  if (metadata_in_clear) {
    EXPECT_EQ(ms.get_rawdata(), kMetadata);
  }
  EXPECT_EQ(h.decrypt_stream(meta, 0, ms.get_rawdata(), ms.attrs), kMetadata);
}

std::string error_of(const fixture::Fixture& fx, std::string_view password) {
  return testutil::error_of(fx.encrypt, fx.ids, password);
}

struct Case {
  const char* file;
  std::string user;
  std::string owner;
  bool metadata_in_clear;
  std::string wrong;  // a password neither check accepts
};

const std::string k200(200, 'p');

const std::vector<Case> kCases = {
    {"r2_rc4_40.pdf", "user", "owner", false, ""},
    {"r3_rc4_128.pdf", "user", "owner", false, "users"},
    {"r4_rc4_128.pdf", "user", "owner", false, "Owner"},
    {"r4_aes_128.pdf", "user", "owner", false, "x"},
    {"r4_aes_128_clear_metadata.pdf", "user", "owner", true, ""},
    {"r5_aes_256.pdf", "user", "owner", false, ""},
    {"r6_aes_256.pdf", "user", "owner", false, "USER"},
    {"r6_aes_256_empty_user.pdf", "", "owner", false, "user"},
    {"r6_aes_256_user_IX.pdf", "IX", "owner", false, "ix"},
    // SASLprep refuses U+0007, so the raw bytes are hashed.
    {"r6_aes_256_user_bell.pdf", "a\ab", "owner", false, "ab"},
    // Only the first 127 bytes count: 200 bytes open a file made with 127.
    {"r6_aes_256_user_127.pdf", k200, "owner", false, k200.substr(0, 126)},
    // Stored in PDFDocEncoding, given as UTF-8 text; the euro sign is 0xA0
    // there, where Latin-1 has U+00A4.
    {"r2_rc4_40_user_hotel.pdf", "h\xC3\xB4tel", "\xC3\xA2ge", false, "hotel"},
    {"r3_rc4_128_user_hotel.pdf", "h\xC3\xB4tel", "\xC3\xA2ge", false, "h\xC3\xB6tel"},
    {"r4_aes_128_user_hotel.pdf", "h\xC3\xB4tel", "\xE2\x82\xACuro", false, "\xC2\xA4uro"},
    // A 40-bit key under revision 3, and revision 2 under /V 2.
    {"v1_r3_rc4_40.pdf", "user", "owner", false, "owner "},
    {"v2_r2_rc4_40.pdf", "user", "owner", false, ""},
    // /O and /U zero-padded to 127 bytes: the owner hashes take 48 of /U.
    {"r6_aes_256_padded_entries.pdf", "user", "owner", false, "Owner"},
    // ... and owner hashes once taken over all of a padded /U still open.
    {"r6_aes_256_owner_over_long_u.pdf", "user", "owner", false, ""},
};

}  // namespace

TEST(HandlerFixtures, UserAndOwnerPasswordsDecryptKnownTexts) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const fixture::Fixture fx = fixture::load(c.file);
    std::unique_ptr<PDFSecurityHandler> by_user, by_owner;
    ASSERT_NO_THROW(by_user = create_security_handler(fx.encrypt, fx.ids, c.user));
    ASSERT_NO_THROW(by_owner = create_security_handler(fx.encrypt, fx.ids, c.owner));
    ASSERT_TRUE(by_user && by_owner);
    expect_known_texts(fx, *by_user, c.metadata_in_clear);
    expect_known_texts(fx, *by_owner, c.metadata_in_clear);
    EXPECT_EQ(file_key(*by_user), file_key(*by_owner));
    EXPECT_FALSE(file_key(*by_user).empty());
    EXPECT_EQ(error_of(fx, c.wrong), "encryption error: Incorrect password");
  }
}

TEST(HandlerFixtures, FileKeysMatchIndependentDerivation) {
  // Computed from the fixtures' dictionaries with Python's hashlib.
  struct Key {
    const char* file;
    const char* key_hex;
  };
  for (const Key& k : {Key{"r2_rc4_40.pdf", "ee4fd3a223"}, Key{"r3_rc4_128.pdf", "55831911f0f2b9a08ac3cbcc766166db"},
                       Key{"r4_aes_128.pdf", "55831911f0f2b9a08ac3cbcc766166db"}}) {
    const fixture::Fixture fx = fixture::load(k.file);
    EXPECT_EQ(testutil::hex(file_key(*create_security_handler(fx.encrypt, fx.ids, "user"))), k.key_hex) << k.file;
  }
}

TEST(HandlerFixtures, Revision6PreparesPasswordsRevision5DoesNot) {
  const std::string roman_nine = "\xE2\x85\xA8";  // U+2168, NFKC gives "IX"
  EXPECT_TRUE(create_security_handler(fixture::load("r6_aes_256_user_IX.pdf").encrypt, {}, roman_nine));
  EXPECT_EQ(error_of(fixture::load("r5_aes_256_user_IX.pdf"), roman_nine), "encryption error: Incorrect password");
  EXPECT_TRUE(create_security_handler(fixture::load("r5_aes_256_user_IX.pdf").encrypt, {}, "IX"));
}

TEST(HandlerFixtures, DocumentIdEntersOnlyTheMd5Keys) {
  // Without /ID the revision 2-4 keys change; revision 5-6 ignore it.
  for (const char* f : {"r2_rc4_40.pdf", "r3_rc4_128.pdf", "r4_aes_128.pdf"}) {
    fixture::Fixture fx = fixture::load(f);
    fx.ids.clear();
    EXPECT_EQ(error_of(fx, "user"), "encryption error: Incorrect password") << f;
  }
  const fixture::Fixture fx = fixture::load("r6_aes_256.pdf");
  EXPECT_TRUE(create_security_handler(fx.encrypt, {}, "user"));
}

TEST(HandlerFixtures, ConcurrentDecryptAgrees) {
  // One handler, several threads: each call keeps its own cipher state.
  for (const char* f : {"r3_rc4_128.pdf", "r4_aes_128.pdf", "r6_aes_256.pdf"}) {
    const fixture::Fixture fx = fixture::load(f);
    const auto h = create_security_handler(fx.encrypt, fx.ids, "user");
    const std::uint32_t content = fx.find(is_content);
    const auto& cs = fx.objects.at(content).as_stream();
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < 300; ++i)
          if (h->decrypt_stream(content, 0, cs.get_rawdata(), cs.attrs) != kContent) ++wrong[t];
      });
    for (auto& th : threads) th.join();
    for (int w : wrong) EXPECT_EQ(w, 0) << f;
  }
}
