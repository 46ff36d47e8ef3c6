/*
 * Computes MD5 and SHA-2 digests through libcrypto's EVP interface. fetch supplies the cached
 * algorithm object and thread_ctx a reusable per-thread context. hash feeds each part in order and
 * writes the result. size gives the output length that the string form of hash allocates.
 */
#include "document/security/digest.h"

#include <openssl/evp.h>

#include <memory>

#include "error/error.h"
#include "utils/thread_scratch.h"

namespace vantrel::document::security::digest {
namespace {

const char* algorithm_name(Algorithm a) noexcept {
  switch (a) {
    case Algorithm::MD5: return "MD5";
    case Algorithm::SHA256: return "SHA2-256";
    case Algorithm::SHA384: return "SHA2-384";
    case Algorithm::SHA512: return "SHA2-512";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

const EVP_MD* fetch(Algorithm a) {
  // Fetched once each, never freed (detached threads may still hash).
  static const EVP_MD* const mds[4] = {
      EVP_MD_fetch(nullptr, "MD5", nullptr), EVP_MD_fetch(nullptr, "SHA2-256", nullptr),
      EVP_MD_fetch(nullptr, "SHA2-384", nullptr), EVP_MD_fetch(nullptr, "SHA2-512", nullptr)};
  // The array lists the algorithms in enumerator order (MD5, SHA256, SHA384, SHA512), so the enum
  // value serves as the index.
  const EVP_MD* md = mds[static_cast<int>(a)];
  if (md == nullptr) throw PdfError::encryption(std::string("libcrypto lacks ") + algorithm_name(a));
  return md;
}

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};

// One context per thread, reused: the per-object keys hash a few bytes per
// call and an allocation would cost more than the digest.
struct Ctx {
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx{EVP_MD_CTX_new()};
};

EVP_MD_CTX* thread_ctx() {
  static utils::ThreadScratch<Ctx> scratch;
  Ctx& c = scratch.get();
  if (!c.ctx) c.ctx.reset(EVP_MD_CTX_new());
  if (!c.ctx) throw std::bad_alloc();
  return c.ctx.get();
}

}  // namespace

std::size_t size(Algorithm a) noexcept {
  switch (a) {
    case Algorithm::MD5: return 16;
    case Algorithm::SHA256: return 32;
    case Algorithm::SHA384: return 48;
    case Algorithm::SHA512: return 64;
  }
  return 0;
}

void hash(Algorithm a, std::span<const std::string_view> parts, std::uint8_t* out) {
  const EVP_MD* md = fetch(a);
  EVP_MD_CTX* ctx = thread_ctx();
  // EVP_DigestInit_ex2 resets the reused context, so no state from this thread's previous digest
  // carries over.
  bool ok = EVP_DigestInit_ex2(ctx, md, nullptr) == 1;
  for (std::string_view p : parts) {
    if (!ok) break;
    // Empty parts add nothing to the digest and are skipped. After the first failure the remaining
    // parts are skipped and a single error is thrown.
    if (!p.empty()) ok = EVP_DigestUpdate(ctx, p.data(), p.size()) == 1;
  }
  unsigned int n = 0;
  if (ok) ok = EVP_DigestFinal_ex(ctx, out, &n) == 1;
  if (!ok) throw PdfError::encryption(std::string(algorithm_name(a)) + " digest failed");
}

std::string hash(Algorithm a, std::span<const std::string_view> parts) {
  // The buffer is sized by size(a), so EVP_DigestFinal_ex fills it exactly.
  std::string out(size(a), '\0');
  hash(a, parts, reinterpret_cast<std::uint8_t*>(out.data()));
  return out;
}

}  // namespace vantrel::document::security::digest
