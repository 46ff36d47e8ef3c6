// Which bytes of a password the MD5 handlers try, how they hash an owner key
// shorter than 16 bytes, and documents whose strings and streams are all in
// the clear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/security/arcfour.h"
#include "document/security/create_security_handler.h"
#include "document/security/digest.h"
#include "document/security/standard_handler.h"
#include "document/security/standard_handler_v5.h"
#include "error/error.h"
#include "fixture_reader.h"
#include "handler_util.h"

using namespace vantrel;
using namespace vantrel::document::security;
using model::Dict;
using model::PDFObject;
using testutil::error_of;
using testutil::file_key;

namespace {

const std::vector<model::Bytes> kIds{"docid"};
const Dict kStreamAttrs{{"Length", PDFObject(1)}};

std::string md5(std::string_view data) { return digest::hash(digest::Algorithm::MD5, {&data, 1}); }

std::string padded(std::string_view pw) {
  return std::string(pw.substr(0, 32)) +
         std::string(reinterpret_cast<const char*>(PASSWORD_PADDING), 32 - std::min<std::size_t>(pw.size(), 32));
}

// /O of revision 3 for an owner and a user password, with the owner key's 50
// rounds hashing `round_len` bytes of each digest.
std::string owner_entry(std::string_view owner, std::string_view user, std::size_t key_len, std::size_t round_len) {
  std::string h = md5(padded(owner));
  for (int i = 0; i < 50; ++i) h = md5(h.substr(0, round_len));
  const std::string key = h.substr(0, key_len);
  std::string x = Arcfour(key).process(padded(user));
  for (int i = 1; i <= 19; ++i) {
    std::string k = key;
    for (char& c : k) c = static_cast<char>(static_cast<unsigned char>(c) ^ i);
    x = Arcfour(k).process(x);
  }
  return x;
}

// A revision 3 RC4 dictionary whose user password is the bytes `user`.
Dict rc4_dict(std::int64_t v, std::int64_t length, std::string_view user, const std::string& o) {
  StandardKeyParams k{3, static_cast<std::size_t>(v == 1 ? 5 : length / 8), o, "", 0xFFFFFFFC, kIds[0], false};
  const std::string u = compute_u_value(k, compute_encryption_key(k, user)) + std::string(16, '\0');
  return Dict{{"V", PDFObject(v)},           {"R", PDFObject(3)},           {"Length", PDFObject(length)},
              {"O", PDFObject::string(o)}, {"U", PDFObject::string(u)}, {"P", PDFObject(-4)}};
}

}  // namespace

TEST(HandlerPasswords, Utf8BytesFirstThenPdfDocEncoding) {
  const std::string text = "h\xC3\xB4tel";  // as callers give it
  const std::string doc = "h\xF4tel";       // its PDFDocEncoding bytes
  const std::string o(32, 'O');
  StandardKeyParams k{3, 16, o, "", 0xFFFFFFFC, kIds[0], false};
  // A writer that stored the UTF-8 bytes, and one that stored PDFDocEncoding:
  // the same text opens both, each with the key of the bytes stored.
  for (const std::string& stored : {text, doc}) {
    SCOPED_TRACE(stored == text ? "UTF-8 stored" : "PDFDocEncoding stored");
    const Dict d = rc4_dict(2, 128, stored, o);
    for (const std::string& given : {text, stored}) {
      auto h = create_security_handler(d, kIds, given);
      ASSERT_TRUE(h);
      EXPECT_EQ(file_key(*h), compute_encryption_key(k, stored));
    }
  }
  // No second try for text without PDFDocEncoding bytes, nor for near misses.
  const Dict d = rc4_dict(2, 128, doc, o);
  for (const std::string& wrong : std::vector<std::string>{"hotel", "h\xC3\xB4te", text + "\xE6\x97\xA5", text + "\xFF"})
    EXPECT_EQ(error_of(d, kIds, wrong), "encryption error: Incorrect password") << wrong;
}

TEST(HandlerPasswords, ShortOwnerKeysHashedEitherWay) {
  // Under revision 3 a key shorter than 16 bytes comes from owner rounds
  // over 16 digest bytes in some writers and over the key's bytes in others.
  struct Case {
    std::int64_t v, length;
    std::size_t key_len, round_len;
  };
  for (const Case& c : {Case{1, 40, 5, 16}, Case{1, 40, 5, 5}, Case{2, 64, 8, 16}, Case{2, 64, 8, 8},
                        Case{2, 128, 16, 16}}) {
    SCOPED_TRACE(testing::Message() << "key " << c.key_len << " rounds over " << c.round_len);
    const Dict d = rc4_dict(c.v, c.length, "user", owner_entry("owner", "user", c.key_len, c.round_len));
    const auto by_user = create_security_handler(d, kIds, "user");
    const auto by_owner = create_security_handler(d, kIds, "owner");
    ASSERT_TRUE(by_user && by_owner);
    EXPECT_EQ(file_key(*by_user).size(), c.key_len);
    EXPECT_EQ(file_key(*by_owner), file_key(*by_user));
    EXPECT_EQ(error_of(d, kIds, "owner2"), "encryption error: Incorrect password");
  }
}

TEST(HandlerPasswords, NothingEncryptedOpensWithAnyPassword) {
  const std::string data = "stored in the clear, twenty-odd bytes";
  // Only embedded files are encrypted: any password opens, the right ones
  // with the key, the others with none.
  const fixture::Fixture eff = fixture::load("r4_identity_attachments_only.pdf");
  const auto by_user = create_security_handler(eff.encrypt, eff.ids, "user");
  ASSERT_TRUE(by_user);
  EXPECT_EQ(file_key(*by_user).size(), 16u);
  for (const auto& [pw, right] : {std::pair{"", false}, std::pair{"wrong", false}, std::pair{"user", true},
                                  std::pair{"owner", true}}) {
    SCOPED_TRACE(pw);
    const auto h = create_security_handler(eff.encrypt, eff.ids, pw);
    ASSERT_TRUE(h);
    EXPECT_EQ(file_key(*h), right ? file_key(*by_user) : "");
    EXPECT_EQ(h->decrypt_string(4, 0, data), data);
    EXPECT_EQ(h->decrypt_stream(4, 0, data, kStreamAttrs), data);
  }

  // The same rule by crypt method, under either handler with filters: both
  // Identity, or a filter whose /CFM is None, open; one encrypting filter
  // keeps the password check.
  struct Case {
    const char* file;
    const char* strf;
    const char* stmf;
    bool opens;
  };
  const Dict none_cf{{"StdCF", PDFObject(Dict{{"CFM", PDFObject::name("AESV2")}})},
                     {"Clear", PDFObject(Dict{{"CFM", PDFObject::name("None")}})}};
  for (const Case& c : {Case{"r4_aes_128.pdf", "Identity", "Identity", true}, Case{"r4_aes_128.pdf", "Clear", "Clear", true},
                        Case{"r4_aes_128.pdf", "Identity", "StdCF", false}, Case{"r4_aes_128.pdf", "StdCF", "Identity", false},
                        Case{"r6_aes_256.pdf", "Identity", "Identity", true},
                        Case{"r6_aes_256.pdf", "Identity", "StdCF", false}}) {
    SCOPED_TRACE(testing::Message() << c.file << " " << c.strf << " " << c.stmf);
    fixture::Fixture fx = fixture::load(c.file);
    if (std::string(c.file).starts_with("r4")) fx.encrypt["CF"] = PDFObject(none_cf);
    fx.encrypt["StrF"] = PDFObject::name(c.strf);
    fx.encrypt["StmF"] = PDFObject::name(c.stmf);
    EXPECT_EQ(error_of(fx.encrypt, fx.ids, "wrong"), c.opens ? "no error" : "encryption error: Incorrect password");
    // The right password keeps its key either way.
    EXPECT_FALSE(file_key(*create_security_handler(fx.encrypt, fx.ids, "user")).empty());
  }
}
