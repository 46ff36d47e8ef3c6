// Dictionary errors, crypt filters, key lengths and damaged data, mostly on
// fixture dictionaries with one entry changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/security/arcfour.h"
#include "document/security/create_security_handler.h"
#include "document/security/standard_handler.h"
#include "document/security/standard_handler_v5.h"
#include "error/error.h"
#include "error/input_limits.h"
#include "fixture_reader.h"
#include "handler_util.h"
#include "test_util.h"

using namespace vantrel;
using namespace vantrel::document::security;
using model::Dict;
using model::PDFObject;
using testutil::error_of;
using testutil::content_of;
using testutil::hex;

namespace {

// Plain text of the fixtures' content stream; decrypting the raw bytes from content_of must
// reproduce it exactly.
const std::string kContent = "BT /F1 12 Tf 72 720 Td (Hello vantrel) Tj ET\n";

// A null cfm gives a filter dictionary with no /CFM entry at all.
Dict filter(const char* cfm) {
  Dict f;
  if (cfm) f["CFM"] = PDFObject::name(cfm);
  return f;
}

const Dict kNoAttrs;
// Stream attributes without /Type /Metadata, so the metadata exemption cannot apply to these
// calls.
const Dict kStreamAttrs{{"Length", PDFObject(1)}};

}  // namespace

// Each dictionary goes to create_security_handler with password "pw" and no /ID. A missing or real
// /V is reported as V=0. A real /R is a type error, and a missing /R has its own message. Pairs
// that pass selection fail later, on their first absent or malformed entry. That error shows which
// handler took them, e.g. "Missing O" for the RC4 one.
TEST(HandlerSelection, ErrorsAndUnsupportedPairs) {
  const std::string wrong = "encryption error: Incorrect password";
  struct Case {
    Dict encrypt;
    std::string error;
  };
  const std::vector<Case> cases = {
      {Dict{{"V", PDFObject(2)}, {"R", PDFObject(4)}}, "encryption error: Unsupported encryption: V=2, R=4"},
      {Dict{{"V", PDFObject(3)}, {"R", PDFObject(3)}}, "encryption error: Unsupported encryption: V=3, R=3"},
      {Dict{{"R", PDFObject(2)}}, "encryption error: Unsupported encryption: V=0, R=2"},
      {Dict{{"R", PDFObject(4)}}, "encryption error: Unsupported encryption: V=0, R=4"},
      {Dict{{"V", PDFObject(4.0)}, {"R", PDFObject(4)}}, "encryption error: Unsupported encryption: V=0, R=4"},
      {Dict{{"V", PDFObject(1)}, {"R", PDFObject(4)}}, "encryption error: Unsupported encryption: V=1, R=4"},
      // Either RC4 version with either revision reaches the RC4 handler.
      {Dict{{"V", PDFObject(1)}, {"R", PDFObject(3)}}, "encryption error: Missing O in /Encrypt"},
      {Dict{{"V", PDFObject(2)}, {"R", PDFObject(2)}}, "encryption error: Missing O in /Encrypt"},
      {Dict{{"V", PDFObject(4)}, {"R", PDFObject(5)}}, "encryption error: Unsupported encryption: V=4, R=5"},
      {Dict{{"V", PDFObject(3)}}, "encryption error: Missing R in /Encrypt"},
      {Dict{{"V", PDFObject(4)}, {"R", PDFObject(4.0)}}, "type error: expected int, got real"},
      {Dict{{"V", PDFObject(2)}, {"R", PDFObject(3)}, {"U", PDFObject::string("")}, {"P", PDFObject(0)}},
       "encryption error: Missing O in /Encrypt"},
      {Dict{{"V", PDFObject(2)}, {"R", PDFObject(3)}, {"O", PDFObject(model::PDFObjRef{3, 0})}},
       "type error: expected string, got ref"},
      {Dict{{"V", PDFObject(5)}, {"R", PDFObject(6)}, {"O", PDFObject::string(std::string(40, 'o'))},
            {"U", PDFObject::string(std::string(48, 'u'))}, {"OE", PDFObject::string(std::string(32, 'e'))},
            {"UE", PDFObject::string(std::string(32, 'e'))}},
       "encryption error: O value too short: 40 bytes, expected 48"},
      {Dict{{"V", PDFObject(5)}, {"R", PDFObject(5)}, {"O", PDFObject::string(std::string(48, 'o'))},
            {"U", PDFObject::string(std::string(48, 'u'))}, {"OE", PDFObject::string(std::string(32, 'e'))},
            {"UE", PDFObject::string(std::string(31, 'e'))}},
       "encryption error: UE value too short: 31 bytes, expected 32"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.encrypt, {}, "pw"), c.error);
  // An empty dictionary means no encryption: the factory returns null instead of throwing.
  EXPECT_EQ(create_security_handler(Dict{}, {}, "anything"), nullptr);
}

// Any /Filter name other than Standard is refused, whatever /V and /R hold. /SubFilter is quoted
// only when it is a name. A /Filter that is not a name is ignored, and selection continues as
// usual.
TEST(HandlerSelection, AnotherSecurityHandlerIsRefusedByName) {
  const std::string only = ": only the standard password handler is supported";
  struct Case {
    Dict encrypt;
    std::string error;
  };
  const std::vector<Case> cases = {
      // Public-key security: its /R is no revision of the standard handler.
      {Dict{{"Filter", PDFObject::name("Adobe.PubSec")}, {"SubFilter", PDFObject::name("adbe.pkcs7.s5")},
            {"V", PDFObject(4)}, {"R", PDFObject(131105)}},
       "encryption error: Unsupported security handler /Adobe.PubSec (/SubFilter /adbe.pkcs7.s5)" + only},
      // Refused before the standard handler's entries are looked for.
      {Dict{{"Filter", PDFObject::name("Adobe.PubSec")}},
       "encryption error: Unsupported security handler /Adobe.PubSec" + only},
      {Dict{{"Filter", PDFObject::name("Adobe.PubSec")}, {"SubFilter", PDFObject::string("s5")}, {"V", PDFObject(2)},
            {"R", PDFObject(3)}},
       "encryption error: Unsupported security handler /Adobe.PubSec" + only},
      // Names are quoted as a file writes them, and cut.
      {Dict{{"Filter", PDFObject::name("\xFF#a b\n")}},
       "encryption error: Unsupported security handler /#FF#23a#20b#0A" + only},
      {Dict{{"Filter", PDFObject::name(std::string(200, 'x'))}},
       "encryption error: Unsupported security handler /" + std::string(limits::kMaxQuotedNameBytes, 'x') + "..." +
           only},
      // The standard handler, or a /Filter that is no name, reads as before.
      {Dict{{"Filter", PDFObject::name("Standard")}, {"V", PDFObject(3)}, {"R", PDFObject(3)}},
       "encryption error: Unsupported encryption: V=3, R=3"},
      {Dict{{"Filter", PDFObject::string("Adobe.PubSec")}, {"V", PDFObject(3)}, {"R", PDFObject(3)}},
       "encryption error: Unsupported encryption: V=3, R=3"},
      {Dict{{"Filter", PDFObject::name("Standard")}, {"V", PDFObject(2)}, {"R", PDFObject(3)}},
       "encryption error: Missing O in /Encrypt"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.encrypt, {}, "pw"), c.error);
}

TEST(HandlerSelection, OversizedPasswordEntriesAreRefused) {
  // Under revision 6 /U would enter every round of the iterated hash.
  struct Case {
    const char* file;
    const char* key;
  };
  // Appending 4097 bytes puts any entry over the 4096-byte limit. The message reports the new
  // total, e.g. a 48-byte /U becomes 4145. The cases span revisions 3, 4 and 6.
  for (const Case& c : {Case{"r6_aes_256.pdf", "U"}, Case{"r6_aes_256.pdf", "O"}, Case{"r3_rc4_128.pdf", "U"},
                        Case{"r4_aes_128.pdf", "O"}}) {
    fixture::Fixture fx = fixture::load(c.file);
    fx.encrypt[c.key] = PDFObject::string(fx.encrypt.at(c.key).as_string() + std::string(4097, 'x'));
    const std::size_t n = fx.encrypt.at(c.key).as_string().size();
    EXPECT_EQ(error_of(fx.encrypt, fx.ids, "user"), "encryption error: " + std::string(c.key) + " value too long: " +
                                                        std::to_string(n) + " bytes, at most 4096")
        << c.file;
  }
}

// Resolving a /CF entry: /CFM AESV2 gives AESV2, and a filter with no /CFM gives Identity. The
// name Identity needs no entry at all. e.text() is compared without the category prefix that
// what() adds.
TEST(HandlerV4, CryptFilterResolution) {
  const Dict cf{{"StdCF", PDFObject(filter("AESV2"))}, {"Bare", PDFObject(filter(nullptr))},
                {"Foo", PDFObject(filter("FOO"))}, {"NotDict", PDFObject(3)}};
  EXPECT_EQ(resolve_crypt_method(cf, "StdCF"), CryptMethod::AESV2);
  EXPECT_EQ(resolve_crypt_method(cf, "Bare"), CryptMethod::Identity);
  EXPECT_EQ(resolve_crypt_method(Dict{}, "Identity"), CryptMethod::Identity);
  for (auto [name, msg] : {std::pair{"Missing", "Crypt filter 'Missing' not found in CF"},
                           std::pair{"NotDict", "Crypt filter 'NotDict' not found in CF"},
                           std::pair{"Foo", "Unknown crypt filter method: FOO"}}) {
    try {
      resolve_crypt_method(cf, name);
      ADD_FAILURE() << name;
    } catch (const PdfError& e) {
      EXPECT_EQ(e.text(), msg);
    }
  }
  // Through the constructor: the string filter is resolved first; /CF that
  // is not a dictionary holds no filters.
  fixture::Fixture fx = fixture::load("r4_aes_128.pdf");
  fx.encrypt["StrF"] = PDFObject::name("Gone");
  fx.encrypt["StmF"] = PDFObject::name("Gone2");
  // Both filter names are unresolvable, and the error names Gone.
  EXPECT_EQ(error_of(fx.encrypt, fx.ids, "user"), "encryption error: Crypt filter 'Gone' not found in CF");
  fx = fixture::load("r4_aes_128.pdf");
  // An array /CF leaves the fixture's StdCF filter unresolvable.
  fx.encrypt["CF"] = PDFObject(model::Array{});
  EXPECT_EQ(error_of(fx.encrypt, fx.ids, "user"), "encryption error: Crypt filter 'StdCF' not found in CF");
}

// Only /StrF changes to Identity, and /StmF keeps the fixture's AES filter. The same ciphertext
// therefore comes back unchanged as a string but decrypts as a stream.
TEST(HandlerV4, StringAndStreamMethodsApart) {
  fixture::Fixture fx = fixture::load("r4_aes_128.pdf");
  auto [num, raw] = content_of(fx);
  fx.encrypt["StrF"] = PDFObject::name("Identity");
  auto h = create_security_handler(fx.encrypt, fx.ids, "user");
  EXPECT_EQ(h->decrypt_string(num, 0, raw), raw);
  EXPECT_EQ(h->decrypt_stream(num, 0, raw, kStreamAttrs), kContent);
  // Damaged AES data: a trailing partial block is dropped, never an abort.
  EXPECT_EQ(h->decrypt_stream(num, 0, raw + "12345", kStreamAttrs), kContent);
  // Fewer than 16 bytes cannot hold the AES initialisation vector, so the data comes back as
  // stored.
  EXPECT_EQ(h->decrypt_stream(num, 0, raw.substr(0, 10), kStreamAttrs), raw.substr(0, 10));
  // Exactly 16 bytes is a vector with no ciphertext after it, giving an empty result.
  EXPECT_EQ(h->decrypt_stream(num, 0, raw.substr(0, 16), kStreamAttrs), "");
  // 48 bytes are a vector and two blocks, so at most 32 bytes of plaintext.
  EXPECT_LE(h->decrypt_stream(num, 0, raw.substr(0, 48), kStreamAttrs).size(), 32u);

  // A filter without /CFM, or with AESV3, leaves streams alone under V4.
  for (const char* cfm : {static_cast<const char*>(nullptr), "AESV3"}) {
    fixture::Fixture f2 = fixture::load("r4_aes_128.pdf");
    f2.encrypt["CF"] = PDFObject(Dict{{"StdCF", PDFObject(filter(cfm))}});
    auto h2 = create_security_handler(f2.encrypt, f2.ids, "user");
    EXPECT_EQ(h2->decrypt_stream(num, 0, raw, kStreamAttrs), raw);
  }
}

// /EncryptMetadata false exempts only streams whose /Type is the name Metadata. The exemption
// never applies to strings. It has no effect when the flag is unset or under the V2 RC4 handler.
TEST(HandlerV4, MetadataExemptionOnlyWhenAsked) {
  const Dict meta{{"Type", PDFObject::name("Metadata")}};
  const Dict meta_as_string{{"Type", PDFObject::string("Metadata")}};
  const std::string data(40, 'm');
  fixture::Fixture clear = fixture::load("r4_aes_128_clear_metadata.pdf");
  auto h = create_security_handler(clear.encrypt, clear.ids, "user");
  EXPECT_EQ(h->decrypt_stream(9, 0, data, meta), data);
  EXPECT_NE(h->decrypt_stream(9, 0, data, meta_as_string), data);
  EXPECT_NE(h->decrypt_string(9, 0, data), data);
  fixture::Fixture enc = fixture::load("r4_aes_128.pdf");
  EXPECT_NE(create_security_handler(enc.encrypt, enc.ids, "user")->decrypt_stream(9, 0, data, meta), data);
  fixture::Fixture rc4 = fixture::load("r3_rc4_128.pdf");
  rc4.encrypt["EncryptMetadata"] = PDFObject(false);  // ignored under V2
  EXPECT_NE(create_security_handler(rc4.encrypt, rc4.ids, "user")->decrypt_stream(9, 0, data, meta), data);

  // The marker enters the file key.
  StandardKeyParams k{4, 16, "o", "u", 0xFFFFFFFC, "id", false};
  const std::string with = compute_encryption_key(k, "pw");
  k.add_metadata_marker = true;
  // Only add_metadata_marker differs between the two calls, so the differing keys show that it
  // enters the key derivation.
  EXPECT_NE(compute_encryption_key(k, "pw"), with);
}

// make computes a /U that is valid for "pw" with a key of key_len bytes. The handler accepts the
// password only if /V and /Length make it derive a key of that same length. The dynamic_cast then
// confirms that the RC4 handler was chosen.
TEST(HandlerV2, KeyLengthsFromLength) {
  // Builds a /V v, /R r dictionary for user password "pw" at a given /Length.
  auto make = [](std::optional<std::int64_t> length, std::size_t key_len, std::int64_t v = 2, std::int64_t r = 3) {
    StandardKeyParams k{r, key_len, "", "", 0xFFFFFFFC, "docid", false};
    const std::string o(32, 'O');
    k.o = o;
    std::string u = compute_u_value(k, compute_encryption_key(k, "pw"));
    // For revision 3, the computed value is padded with zeros to 32 bytes.
    if (r == 3) u += std::string(16, '\0');
    Dict d{{"V", PDFObject(v)}, {"R", PDFObject(r)}, {"O", PDFObject::string(o)}, {"U", PDFObject::string(u)},
           {"P", PDFObject(-4)}};
    if (length) d["Length"] = PDFObject(*length);
    return d;
  };
  const std::vector<model::Bytes> ids{"docid"};
  struct Case {
    std::optional<std::int64_t> length;
    std::size_t key_len;
    std::int64_t v = 2;
    std::int64_t r = 3;
  };
  // /V 1 is 40 bits whatever /Length says; /V 2 takes /Length under either
  // revision (qpdf and mutool read revision 2 with /Length 128 so).
  for (const Case& c : {Case{std::nullopt, 5}, Case{44, 5}, Case{128, 16}, Case{256, 16}, Case{8, 1},
                        Case{std::nullopt, 5, 1, 3}, Case{128, 5, 1, 3}, Case{128, 5, 1, 2},
                        Case{std::nullopt, 5, 2, 2}, Case{128, 16, 2, 2}}) {
    SCOPED_TRACE(testing::Message() << "V " << c.v << " R " << c.r << " Length " << c.length.value_or(-1));
    auto h = create_security_handler(make(c.length, c.key_len, c.v, c.r), ids, "pw");
    auto* v2 = dynamic_cast<const PDFStandardSecurityHandlerV2*>(h.get());
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(v2->file_key().size(), c.key_len);
  }
  // A 5-byte file key gives a 10-byte object key, i.e. its length plus 5. The table below shows
  // the result capped at 16 bytes.
  EXPECT_EQ(object_key(std::string(5, 'k'), 7, 0, false).size(), 10u);
  // The U value of a key longer than any file key still takes all its bytes.
  const StandardKeyParams r3{3, 16, "o", "u", 0, "id", false};
  // This key differs from 40 'k's only in its last byte, so the two U values differ only if every
  // byte is used.
  const std::string long_key = std::string(39, 'k') + 'x';
  EXPECT_NE(compute_u_value(r3, long_key), compute_u_value(r3, std::string(40, 'k')));
  // A /Length leaving no key byte authenticates nothing (and reads nothing
  // out of bounds).
  for (std::int64_t len : {0, 7, -8, -1000}) {
    Dict d = make(len, 5);
    EXPECT_EQ(error_of(d, ids, "pw"), "encryption error: Incorrect password") << len;
  }
}

TEST(HandlerV2, UserEntryLengthsAndPasswordCut) {
  // Revision 2 compares all of /U; revisions 3 and 4 only its first 16 bytes.
  fixture::Fixture r2 = fixture::load("r2_rc4_40.pdf");
  // Extra bytes after a revision 2 /U stop it matching the computed value.
  r2.encrypt["U"] = PDFObject::string(r2.encrypt.at("U").as_string() + std::string(16, 'x'));
  EXPECT_EQ(error_of(r2.encrypt, r2.ids, "user"), "encryption error: Incorrect password");
  fixture::Fixture r3 = fixture::load("r3_rc4_128.pdf");
  std::string u = r3.encrypt.at("U").as_string();
  // Everything after the first 16 bytes is replaced, and the password still verifies.
  r3.encrypt["U"] = PDFObject::string(u.substr(0, 16) + std::string(32, 'x'));
  EXPECT_NO_THROW(create_security_handler(r3.encrypt, r3.ids, "user"));

  StandardKeyParams k{3, 16, "o", "u", 0, "id", false};
  // Passwords are cut to 32 bytes, so a longer one with the same first 32 bytes gives the same
  // key.
  EXPECT_EQ(compute_encryption_key(k, std::string(32, 'a') + "tail"), compute_encryption_key(k, std::string(32, 'a')));

  // Strings and streams decrypt alike under V2.
  auto h = create_security_handler(r3.encrypt, r3.ids, "user");
  // Under V2 a string and a stream of the same object decrypt to the same bytes.
  EXPECT_EQ(h->decrypt_string(4, 0, "abc"), h->decrypt_stream(4, 0, "abc", kStreamAttrs));
}

TEST(HandlerV2, PerObjectKeys) {
  // Computed with Python's hashlib from the file keys of the fixtures.
  const std::string k5 = testutil::unhex("ee4fd3a223");
  const std::string k16 = testutil::unhex("55831911f0f2b9a08ac3cbcc766166db");
  EXPECT_EQ(hex(object_key(k5, 6, 0, false)), "9302697b746a1aa83397");
  // The true variant gives a different key, and 16 bytes even from a 5-byte file key.
  EXPECT_EQ(hex(object_key(k5, 6, 0, true)), "626a4c6eed1ed101cf7d4f62b2a43a01");
  EXPECT_EQ(hex(object_key(k16, 6, 0, false)), "e56ebf563569f4700d80e761d109e726");
  EXPECT_EQ(hex(object_key(k16, 6, 0, true)), "32ddca0c9e898648f24b9de68f2f4922");
  EXPECT_EQ(hex(object_key(k16, 1, 0, false)), "62f267275f0ee9b73e54804ffa6a1cb2");
  // Only the low 3 bytes of the object number enter the key: 16777217 is 2^24 + 1, so it matches
  // object 1.
  EXPECT_EQ(object_key(k16, 16777217, 0, false), object_key(k16, 1, 0, false));
  // The generation number does enter the key.
  EXPECT_NE(object_key(k16, 1, 1, false), object_key(k16, 1, 0, false));
}

// Under V5 one file key serves every object. Damaged AES data behaves as under V4. No /ID is
// passed, so the key comes from the password and /U, /O, /UE and /OE alone.
TEST(HandlerV5, CryptFiltersAndDamagedData) {
  fixture::Fixture fx = fixture::load("r6_aes_256.pdf");
  auto [num, raw] = content_of(fx);
  fx.encrypt["StrF"] = PDFObject::name("Identity");
  auto h = create_security_handler(fx.encrypt, {}, "user");
  EXPECT_EQ(h->decrypt_string(num, 0, raw), raw);
  EXPECT_EQ(h->decrypt_stream(num, 0, raw, kStreamAttrs), kContent);
  EXPECT_EQ(h->decrypt_stream(num + 100, 7, raw, kStreamAttrs), kContent);  // no per-object keys
  EXPECT_EQ(h->decrypt_stream(num, 0, raw + "1234567", kStreamAttrs), kContent);
  EXPECT_EQ(h->decrypt_stream(num, 0, raw.substr(0, 15), kStreamAttrs), raw.substr(0, 15));
  EXPECT_EQ(h->decrypt_stream(num, 0, raw.substr(0, 16), kStreamAttrs), "");
  // Under V5, neither AESV2 nor the RC4 method V2 transforms the stream; it comes back as stored.
  for (const char* cfm : {"AESV2", "V2"}) {
    fixture::Fixture f2 = fixture::load("r6_aes_256.pdf");
    f2.encrypt["CF"] = PDFObject(Dict{{"StdCF", PDFObject(filter(cfm))}});
    EXPECT_EQ(create_security_handler(f2.encrypt, {}, "user")->decrypt_stream(num, 0, raw, kStreamAttrs), raw) << cfm;
  }
}

TEST(HandlerV5, OddlySizedEntries) {
  const fixture::Fixture base = fixture::load("r6_aes_256.pdf");
  auto [num, raw] = content_of(base);
  // /OE and /UE longer than 32 bytes, whole blocks or not: the key is their
  // first 32 bytes decrypted.
  for (std::size_t extra : {1u, 16u, 17u}) {
    // Each round starts from an unmodified copy of the fixture.
    fixture::Fixture fx = base;
    for (const char* key : {"OE", "UE"})
      fx.encrypt[key] = PDFObject::string(fx.encrypt.at(key).as_string() + std::string(extra, 'z'));
    for (const char* pw : {"user", "owner"}) {
      auto h = create_security_handler(fx.encrypt, {}, pw);
      EXPECT_EQ(h->decrypt_stream(num, 0, raw, kStreamAttrs), kContent) << extra << pw;
    }
  }
  // /U longer than 48 bytes, whatever follows them: the owner hashes take
  // its first 48, so both passwords still give the key.
  for (char fill : {'\0', 'u'}) {
    fixture::Fixture fx = base;
    fx.encrypt["U"] = PDFObject::string(fx.encrypt.at("U").as_string() + std::string(79, fill));
    for (const char* pw : {"user", "owner"}) {
      auto h = create_security_handler(fx.encrypt, {}, pw);
      EXPECT_EQ(h->decrypt_stream(num, 0, raw, kStreamAttrs), kContent) << pw;
    }
    // A truncated owner password is still refused with the lengthened /U.
    EXPECT_EQ(error_of(fx.encrypt, {}, "owne"), "encryption error: Incorrect password");
  }
}

// Under revision 6, SASLprep drops the soft hyphen U+00AD, while revision 5 keeps the bytes.
// Either way the result is cut to 127 bytes.
TEST(HandlerV5, PasswordPreparation) {
  using H = PDFStandardSecurityHandlerV5;
  EXPECT_EQ(H::normalize_password(6, "I\xC2\xADX"), "IX");
  EXPECT_EQ(H::normalize_password(5, "I\xC2\xADX"), "I\xC2\xADX");
  EXPECT_EQ(H::normalize_password(6, "a\x07"), "a\x07");  // refused by SASLprep: raw bytes
  // 200 bytes are cut to 127.
  EXPECT_EQ(H::normalize_password(6, std::string(200, 'p')), std::string(127, 'p'));
  // The cut may split a character.
  std::string long_utf8;
  for (int i = 0; i < 64; ++i) long_utf8 += "\xC3\xA9";
  // 64 two-byte characters make 128 bytes, so the cut at 127 splits the last one.
  EXPECT_EQ(H::normalize_password(5, long_utf8).size(), 127u);
}
