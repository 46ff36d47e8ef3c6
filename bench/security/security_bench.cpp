// Throughput of the ciphers behind the security handler against libcrypto
// called directly, the per-object key cost, and the revision 6 password check.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <string>

#include "document/security/aes.h"
#include "document/security/arcfour.h"
#include "document/security/create_security_handler.h"
#include "document/security/standard_handler.h"
#include "document/security/standard_handler_v5.h"

using namespace vantrel;
using namespace vantrel::document::security;

namespace {

// Turns each pair of hex digits into one byte; OR-ing with 0x20 folds upper-case letters to lower
// case, so both cases decode. The loop stops before a lone final digit, which is dropped.
std::string unhex(std::string_view h) {
  std::string out;
  auto v = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(v(h[i]) * 16 + v(h[i + 1]));
  return out;
}

// Byte i is (i * 131 + 7) truncated to a char, e.g. i = 1 gives 138. Because 131 is odd, the first
// 256 bytes are all distinct and the pattern then repeats every 256.
std::string payload(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + 7);
  return s;
}

// 16 bytes, one AES block, shared as the IV by both AES decrypt benchmarks.
const std::string kIv(16, '\x42');

void Rc4Ours(benchmark::State& st) {
  const std::string data = payload(static_cast<std::size_t>(st.range(0)));
  // Constructs the cipher from the 16-character key on every iteration, so key setup is timed
  // along with the pass over the data; Rc4Libcrypto likewise re-initialises its context per
  // iteration.
  for (auto _ : st) benchmark::DoNotOptimize(Arcfour("0123456789abcdef").process(data));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * st.range(0));
}
BENCHMARK(Rc4Ours)->Arg(64)->Arg(64 << 10)->Arg(1 << 20);

void Rc4Libcrypto(benchmark::State& st) {
  // RC4 lives in the legacy provider of libcrypto 3.
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  // In OpenSSL 3, loading any provider explicitly stops the default one from loading implicitly,
  // so it is loaded here as well. All three statics are set up once per process, and any failure
  // skips the benchmark.
  static OSSL_PROVIDER* deflt = OSSL_PROVIDER_load(nullptr, "default");
  static EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
  if (!legacy || !deflt || !rc4) {
    st.SkipWithError("libcrypto RC4 unavailable");
    return;
  }
  const std::string data = payload(static_cast<std::size_t>(st.range(0)));
  std::string out(data.size(), '\0');
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  for (auto _ : st) {
    int n = 0;
    // A stream cipher takes no IV; enc = 1 is used, which for RC4 is the same transformation as
    // decryption.
    EVP_CipherInit_ex2(ctx, rc4, reinterpret_cast<const unsigned char*>("0123456789abcdef"), nullptr, 1, nullptr);
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * st.range(0));
}
BENCHMARK(Rc4Libcrypto)->Arg(64)->Arg(64 << 10)->Arg(1 << 20);

// range(0): data size; range(1): key size (16 or 32).
void AesCbcDecryptOurs(benchmark::State& st) {
  const std::string data = payload(static_cast<std::size_t>(st.range(0)));
  const std::string key(static_cast<std::size_t>(st.range(1)), 'k');
  for (auto _ : st) benchmark::DoNotOptimize(aes::aes_cbc_decrypt(key, kIv, data));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * st.range(0));
}
BENCHMARK(AesCbcDecryptOurs)->ArgsProduct({{64, 64 << 10, 1 << 20}, {16, 32}});

void AesCbcDecryptLibcrypto(benchmark::State& st) {
  const std::string data = payload(static_cast<std::size_t>(st.range(0)));
  const std::string key(static_cast<std::size_t>(st.range(1)), 'k');
  // A 16-byte key selects AES-128 and any other size AES-256, matching the two key sizes in the
  // argument product.
  EVP_CIPHER* c = EVP_CIPHER_fetch(nullptr, key.size() == 16 ? "AES-128-CBC" : "AES-256-CBC", nullptr);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  std::string out(data.size(), '\0');
  for (auto _ : st) {
    int n = 0;
    EVP_CipherInit_ex2(ctx, c, reinterpret_cast<const unsigned char*>(key.data()),
                       reinterpret_cast<const unsigned char*>(kIv.data()), 0, nullptr);
    // Padding is off because payload bytes carry no pad and every data size here is a multiple of
    // 16. The final call therefore neither strips nor checks a pad.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_CipherUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    EVP_CipherFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n, &n);
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(c);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * st.range(0));
}
BENCHMARK(AesCbcDecryptLibcrypto)->ArgsProduct({{64, 64 << 10, 1 << 20}, {16, 32}});

void ObjectKey(benchmark::State& st) {
  const std::string file_key(16, 'f');
  const bool aes = st.range(0) != 0;
  std::uint32_t objid = 1;
  // objid grows each iteration, so no two calls share an object number; generation is 0, and
  // range(0) chooses the AES variant.
  for (auto _ : st) benchmark::DoNotOptimize(object_key(file_key, objid++, 0, aes));
}
BENCHMARK(ObjectKey)->Arg(0)->Arg(1);

// A whole decrypt call on a short string: per-object key plus cipher.
void DecryptShortString(benchmark::State& st) {
  // Revision 3, /Length 128, user password "pw".
  StandardKeyParams k{3, 16, "", "", 0xFFFFFFFC, "docid", false};
  // O is filler, but it must be stored in k before the key is computed, because the revision 3 key
  // derivation hashes O.
  const std::string o(32, 'O');
  k.o = o;
  // U is the computed 16 bytes padded with 16 zeros to 32 bytes; for revision 3 only the first 16
  // bytes are compared, so the handler accepts "pw" as the user password. P of -4 in the
  // dictionary equals 0xFFFFFFFC as a 32-bit value, matching k.
  const std::string u = compute_u_value(k, compute_encryption_key(k, "pw")) + std::string(16, '\0');
  const model::Dict d{{"V", model::PDFObject(2)},           {"R", model::PDFObject(3)},
                      {"Length", model::PDFObject(128)},    {"O", model::PDFObject::string(o)},
                      {"U", model::PDFObject::string(u)},   {"P", model::PDFObject(-4)}};
  // The first ID must equal the "docid" in k, since it enters the key derivation.
  const std::vector<model::Bytes> ids{"docid"};
  auto h = create_security_handler(d, ids, "pw");
  const std::string s = payload(32);
  std::uint32_t objid = 1;
  for (auto _ : st) benchmark::DoNotOptimize(h->decrypt_string(objid++, 0, s));
}
BENCHMARK(DecryptShortString);

// A whole decrypt call on a short stream under revision 4 and AES-128,
// where the stream's own filters decide the crypt filter: range(0) 0 = a
// stream under /FlateDecode (/StmF governs), 1 = one whose first filter is
// /Crypt naming /StdCF.
void DecryptShortStream(benchmark::State& st) {
  StandardKeyParams k{4, 16, "", "", 0xFFFFFFFC, "docid", false};
  const std::string o(32, 'O');
  k.o = o;
  const std::string u = compute_u_value(k, compute_encryption_key(k, "pw")) + std::string(16, '\0');
  using model::PDFObject;
  const model::Dict std_cf{{"CFM", PDFObject::name("AESV2")}};
  const model::Dict d{{"V", PDFObject(4)},
                      {"R", PDFObject(4)},
                      {"O", PDFObject::string(o)},
                      {"U", PDFObject::string(u)},
                      {"P", PDFObject(-4)},
                      {"CF", PDFObject(model::Dict{{"StdCF", PDFObject(std_cf)}})},
                      {"StmF", PDFObject::name("StdCF")},
                      {"StrF", PDFObject::name("StdCF")}};
  const std::vector<model::Bytes> ids{"docid"};
  auto h = create_security_handler(d, ids, "pw");
  // Both variants name StdCF, so both decrypt with the same AES-128 filter, and the difference
  // measured is how the crypt filter is resolved from the stream's attributes. Arg 1 overwrites
  // Filter with Crypt and adds DecodeParms naming the filter.
  model::Dict attrs{{"Length", PDFObject(64)}, {"Filter", PDFObject::name("FlateDecode")}};
  if (st.range(0) != 0) {
    attrs["Filter"] = PDFObject::name("Crypt");
    attrs["DecodeParms"] = PDFObject(model::Dict{{"Name", PDFObject::name("StdCF")}});
  }
  const std::string s = payload(64);
  std::uint32_t objid = 1;
  for (auto _ : st) benchmark::DoNotOptimize(h->decrypt_stream(objid++, 0, s, attrs));
}
BENCHMARK(DecryptShortStream)->Arg(0)->Arg(1);

// Revision 6 dictionary made by qpdf (user "user", owner "owner").
model::Dict r6_dict() {
  // Decodes the hex literals into byte strings: O and U are 48 bytes each, OE and UE 32 bytes
  // each.
  auto s = [](const char* h) { return model::PDFObject::string(unhex(h)); };
  return model::Dict{
      {"V", model::PDFObject(5)},
      {"R", model::PDFObject(6)},
      {"O", s("70b3812023d31ee3488f18eaf7f3d88e0939a3f4f611a9955917bf46f022c859"
              "3ba4e0d41fa50ec154d5005096d78d77")},
      {"U", s("c62e807135abe0d22a48cb7783cb7852fddda8b01694467660b94af3ea5dc2d1"
              "1718dfd9e93fc6622f8ba0d87a39d5d1")},
      {"OE", s("43fd20cf71fec557c280982340da3ebff5c7370fb8cfdde3d5cf4e05fd90fc71")},
      {"UE", s("77547c6483ac9e65568f14ad4da360cdd9c8795832c90f25ed2e594030af4d76")},
      {"P", model::PDFObject(-4)},
  };
}

// One iterated hash (the user validation hash).
void R6Hash(benchmark::State& st) {
  const std::string salt(8, 's');
  // Only the hash is timed, with a fixed 8-byte salt and no dictionary or handler.
  for (auto _ : st) benchmark::DoNotOptimize(PDFStandardSecurityHandlerV5::r6_password("user", salt, ""));
}
BENCHMARK(R6Hash)->Unit(benchmark::kMicrosecond);

// Whole password check: range(0) 1 = owner password (2 hashes), 0 = user (3).
void R6PasswordCheck(benchmark::State& st) {
  const model::Dict d = r6_dict();
  const char* pw = st.range(0) ? "owner" : "user";
  // No IDs are passed, since revision 6 checks do not use the file identifier; each iteration
  // builds a whole handler.
  for (auto _ : st) benchmark::DoNotOptimize(create_security_handler(d, {}, pw));
}
BENCHMARK(R6PasswordCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
