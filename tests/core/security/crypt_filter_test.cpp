// A stream whose first filter is /Crypt: which crypt filter it names, and
// how each handler decrypts it under that filter instead of /StmF.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "document/security/arcfour.h"
#include "document/security/create_security_handler.h"
#include "document/security/crypt_method.h"
#include "document/security/standard_handler.h"
#include "error/error.h"
#include "fixture_reader.h"
#include "handler_util.h"
#include "map_resolver.h"

using namespace vantrel;
using namespace vantrel::document::security;
using model::Array;
using model::Dict;
using model::PDFObject;
using test_refs::MapResolver;
using test_refs::ref;
using testutil::content_of;

namespace {

// The plaintext of the fixtures' content stream, which a correct decryption returns.
const std::string kContent = "BT /F1 12 Tf 72 720 Td (Hello vantrel) Tj ET\n";

PDFObject name(const char* n) { return PDFObject::name(n); }

// A /DecodeParms dictionary holding only /Name.
Dict parms(PDFObject filter_name) { return Dict{{"Name", std::move(filter_name)}}; }

// Stream attributes whose only filter is /Crypt, naming filter_name in its parameters.
Dict crypt_named(const char* filter_name) {
  return Dict{{"Filter", name("Crypt")}, {"DecodeParms", PDFObject(parms(name(filter_name)))}};
}

// Returns the message of the error decrypt_stream throws, or "no error", so a case can compare
// text.
std::string error_of_stream(const PDFSecurityHandler& h, std::uint32_t num, const std::string& data,
                            const Dict& attrs) {
  try {
    h.decrypt_stream(num, 0, data, attrs);
  } catch (const PdfError& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

TEST(OwnCryptFilter, NamedByTheFirstFilterAndItsParameters) {
  // Object 7 is the name Crypt, 8 holds parameters whose /Name is a reference to 9, 9 is the name
  // Mine, and 10 is an array of parameters for a two-filter chain.
  const MapResolver objects({{7, name("Crypt")},
                             {8, PDFObject(parms(ref(9)))},
                             {9, name("Mine")},
                             {10, PDFObject(Array{PDFObject(parms(name("Mine"))), PDFObject()})}});
  struct Case {
    const char* what;
    Dict attrs;
    std::optional<std::string> want;
  };
  // The expected results give own_crypt_filter's rules. There is no result when the first filter
  // is not exactly /Crypt: another filter, another letter case, /Crypt in second place, or a
  // /Filter that does not resolve. The result is "Identity" when /Crypt has no usable /Name. An
  // array of /DecodeParms pairs with the filters by position, while a single dictionary serves the
  // whole chain.
  const Case cases[] = {
      {"no filter", Dict{}, std::nullopt},
      {"another filter", Dict{{"Filter", name("FlateDecode")}}, std::nullopt},
      {"/Crypt, no parameters", Dict{{"Filter", name("Crypt")}}, "Identity"},
      {"/Name /Identity", crypt_named("Identity"), "Identity"},
      {"/Name of /CF", crypt_named("StdCF"), "StdCF"},
      {"a /Name that is no name",
       Dict{{"Filter", name("Crypt")}, {"DecodeParms", PDFObject(parms(PDFObject::string("StdCF")))}}, "Identity"},
      {"parameters without /Name", Dict{{"Filter", name("Crypt")}, {"DecodeParms", PDFObject(Dict{})}}, "Identity"},
      {"a chain, parameters paired",
       Dict{{"Filter", PDFObject(Array{name("Crypt"), name("FlateDecode")})},
            {"DecodeParms", PDFObject(Array{PDFObject(parms(name("Mine"))), PDFObject()})}},
       "Mine"},
      {"a chain, one dictionary for all",
       Dict{{"Filter", PDFObject(Array{name("Crypt"), name("FlateDecode")})},
            {"DecodeParms", PDFObject(parms(name("Mine")))}},
       "Mine"},
      {"a chain, no parameters for the first",
       Dict{{"Filter", PDFObject(Array{name("Crypt"), name("FlateDecode")})},
            {"DecodeParms", PDFObject(Array{PDFObject(), PDFObject(parms(name("Mine")))})}},
       "Identity"},
      {"/Crypt not first", Dict{{"Filter", PDFObject(Array{name("FlateDecode"), name("Crypt")})}}, std::nullopt},
      {"another letter case", Dict{{"Filter", name("crypt")}}, std::nullopt},
      {"/Filter by reference", Dict{{"Filter", ref(7)}}, "Identity"},
      {"the first element by reference", Dict{{"Filter", PDFObject(Array{ref(7)})}}, "Identity"},
      {"parameters and /Name by reference", Dict{{"Filter", ref(7)}, {"DecodeParms", ref(8)}}, "Mine"},
      {"an array of parameters by reference",
       Dict{{"Filter", PDFObject(Array{name("Crypt"), name("FlateDecode")})}, {"DecodeParms", ref(10)}}, "Mine"},
      {"a /Filter that does not resolve", Dict{{"Filter", ref(99)}}, std::nullopt},
      {"parameters that do not resolve", Dict{{"Filter", name("Crypt")}, {"DecodeParms", ref(99)}}, "Identity"},
  };
  for (const Case& c : cases) EXPECT_EQ(own_crypt_filter(c.attrs, &objects), c.want) << c.what;
  // Without a resolver a reference reads as absent.
  EXPECT_EQ(own_crypt_filter(Dict{{"Filter", ref(7)}}, nullptr), std::nullopt);
}

TEST(OwnCryptFilter, GovernsTheStreamUnderEachHandler) {
  struct Case {
    const char* file;
    bool crypt_filters;  // revision 4 and later
  };
  // Three fixtures whose revision has crypt filters, and one revision 3 fixture that has none.
  for (const Case& c : {Case{"r4_aes_128.pdf", true}, Case{"r4_rc4_128.pdf", true}, Case{"r5_aes_256.pdf", true},
                        Case{"r3_rc4_128.pdf", false}}) {
    const fixture::Fixture fx = fixture::load(c.file);
    // content_of gives the content stream's object number and its encrypted bytes.
    const auto [num, raw] = content_of(fx);
    const auto h = create_security_handler(fx.encrypt, fx.ids, "user");
    // Stored under /StdCF, which /StmF names too.
    EXPECT_EQ(h->decrypt_stream(num, 0, raw, Dict{{"Length", PDFObject(1)}}), kContent) << c.file;
    EXPECT_EQ(h->decrypt_stream(num, 0, raw, crypt_named("StdCF")), kContent) << c.file;
    if (!c.crypt_filters) {
      // Revisions 2 and 3 have no crypt filters: /Crypt changes nothing.
      EXPECT_EQ(h->decrypt_stream(num, 0, raw, Dict{{"Filter", name("Crypt")}}), kContent) << c.file;
      EXPECT_EQ(h->decrypt_stream(num, 0, raw, crypt_named("Gone")), kContent) << c.file;
      continue;
    }
    // With crypt filters, a /Crypt that names no filter means Identity, so the stored bytes come
    // back as they are.
    EXPECT_EQ(h->decrypt_stream(num, 0, raw, Dict{{"Filter", name("Crypt")}}), raw) << c.file;
    EXPECT_EQ(h->decrypt_stream(num, 0, raw, crypt_named("Identity")), raw) << c.file;
    // A name missing from /CF is an error, not a fall-back to /StmF.
    EXPECT_EQ(error_of_stream(*h, num, raw, crypt_named("Gone")),
              "encryption error: Crypt filter 'Gone' not found in CF")
        << c.file;
    // Strings keep /StrF (/StdCF, the same method and key here).
    EXPECT_EQ(h->decrypt_string(num, 0, raw), kContent) << c.file;
  }
}

TEST(OwnCryptFilter, ANameOfCFOtherThanStmF) {
  // /StmF is AES-128; the stream names an RC4 filter of /CF.
  fixture::Fixture fx = fixture::load("r4_aes_128.pdf");
  // A copy of /CF gains Mine, using the V2 method, and Bad, using an unknown method, and then
  // replaces /CF in the encryption dictionary.
  Dict cf = fx.encrypt.at("CF").as_dict();
  cf["Mine"] = PDFObject(Dict{{"CFM", name("V2")}});
  cf["Bad"] = PDFObject(Dict{{"CFM", name("Nonsense")}});
  fx.encrypt["CF"] = PDFObject(cf);
  const auto h = create_security_handler(fx.encrypt, fx.ids, "user");
  const std::uint32_t num = 4;
  // Encrypts the content with RC4 under the per-object key for object 4, generation 0; the same
  // RC4 call decrypts.
  const std::string stored = Arcfour(object_key(testutil::file_key(*h), num, 0, false)).process(kContent);
  EXPECT_EQ(h->decrypt_stream(num, 0, stored, crypt_named("Mine")), kContent);
  // Without /Crypt, the AES filter named by /StmF is applied to RC4 bytes, and the content does
  // not come back.
  EXPECT_NE(h->decrypt_stream(num, 0, stored, Dict{}), kContent);
  // An unknown /CFM value is reported by its name.
  EXPECT_EQ(error_of_stream(*h, num, stored, crypt_named("Bad")),
            "encryption error: Unknown crypt filter method: Nonsense");
  // /EncryptMetadata false still leaves metadata streams alone.
  fixture::Fixture clear = fixture::load("r4_aes_128_clear_metadata.pdf");
  clear.encrypt["CF"] = PDFObject(cf);
  Dict meta = crypt_named("Mine");
  meta["Type"] = name("Metadata");
  // A metadata stream is returned as stored even though it names Mine, so being metadata takes
  // precedence over the /Crypt name.
  EXPECT_EQ(create_security_handler(clear.encrypt, clear.ids, "user")->decrypt_stream(num, 0, stored, meta), stored);
}

TEST(OwnCryptFilter, AFilterThatNeedsTheKeyAWrongPasswordDidNotGive) {
  // Strings and streams are in the clear by /StrF and /StmF, so any password
  // opens the document; a stream that names the AES filter cannot be read.
  const fixture::Fixture fx = fixture::load("r4_identity_attachments_only.pdf");
  // Creating the handler with a wrong password does not fail, because nothing read through /StrF
  // or /StmF needs the key.
  const auto wrong = create_security_handler(fx.encrypt, fx.ids, "wrong");
  // The wrong password only surfaces when a stream asks for the keyed filter.
  EXPECT_EQ(error_of_stream(*wrong, 11, std::string(32, 'x'), crypt_named("StdCF")),
            "encryption error: Incorrect password");
  // An Identity stream needs no key, so even the wrong password reads it as it is.
  EXPECT_EQ(wrong->decrypt_stream(11, 0, "plain", Dict{{"Filter", name("Crypt")}}), "plain");
  const auto right = create_security_handler(fx.encrypt, fx.ids, "user");
  // With the right password the same stream decrypts without an error; its output is not checked.
  EXPECT_EQ(error_of_stream(*right, 11, std::string(32, 'x'), crypt_named("StdCF")), "no error");
}
