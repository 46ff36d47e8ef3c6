/*
 * Runs AES-CBC through libcrypto's EVP interface with padding switched off, reusing one cipher
 * context per thread. The public functions check the IV, key and data lengths before run does the
 * work, feeding the data in int-sized pieces. unpad_aes strips block padding separately.
 * decrypt_with_iv combines these for data whose first 16 bytes are the IV.
 */
#include "document/security/aes.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

#include "error/error.h"
#include "utils/thread_scratch.h"

namespace vantrel::document::security::aes {
namespace {

// Fetched once each, never freed (detached threads may still decrypt).
const EVP_CIPHER* cipher(std::size_t key_len) {
  static const EVP_CIPHER* const aes128 = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
  static const EVP_CIPHER* const aes256 = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
  // Any length other than 16 selects AES-256; the public functions have already limited keys to 16
  // or 32 bytes.
  const EVP_CIPHER* c = key_len == 16 ? aes128 : aes256;
  if (c == nullptr) throw PdfError::encryption("libcrypto lacks AES-CBC");
  return c;
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};

struct Ctx {
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx{EVP_CIPHER_CTX_new()};
};

EVP_CIPHER_CTX* thread_ctx() {
  static utils::ThreadScratch<Ctx> scratch;
  Ctx& c = scratch.get();
  // Creates the context again if an earlier allocation failed, and throws bad_alloc when it still
  // cannot be made.
  if (!c.ctx) c.ctx.reset(EVP_CIPHER_CTX_new());
  if (!c.ctx) throw std::bad_alloc();
  return c.ctx.get();
}

void check_data(std::string_view data) {
  if (data.size() % 16 != 0) throw PdfError::invalid_argument("AES data must be a multiple of 16 bytes");
}

std::string run(bool encrypt, std::string_view key, std::string_view iv, std::string_view data) {
  std::string out(data.size(), '\0');
  // Empty data returns before any context or cipher is fetched.
  if (data.empty()) return out;
  EVP_CIPHER_CTX* ctx = thread_ctx();
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  // EVP_CipherInit_ex2 resets the reused thread context for this key, IV and direction. Padding is
  // off because the data are whole blocks and padding is removed by unpad_aes.
  bool ok = EVP_CipherInit_ex2(ctx, cipher(key.size()), k, v, encrypt ? 1 : 0, nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
  // EVP takes int lengths: feed very large data in pieces.
  std::size_t done = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  // Each 1 GiB piece fits in an int and is a multiple of 16, so CBC chaining carries across pieces
  // and each update must write exactly n bytes.
  constexpr std::size_t kChunk = std::size_t{1} << 30;
  while (ok && done < data.size()) {
    const std::size_t n = std::min(kChunk, data.size() - done);
    int written = 0;
    ok = EVP_CipherUpdate(ctx, o + done, &written, in + done, static_cast<int>(n)) == 1 &&
         static_cast<std::size_t>(written) == n;
    done += n;
  }
  int tail = 0;
  // With padding off and only whole blocks fed in, finalisation must write nothing, so a non-zero
  // tail counts as failure.
  if (ok) ok = EVP_CipherFinal_ex(ctx, o + done, &tail) == 1 && tail == 0;
  if (!ok) throw PdfError::encryption("AES-CBC failed");
  return out;
}

}  // namespace

std::string aes_cbc_decrypt(std::string_view key, std::string_view iv, std::string_view data) {
  if (iv.size() != 16) throw PdfError::invalid_argument("AES IV must be 16 bytes");
  if (key.size() != 16 && key.size() != 32) throw PdfError::invalid_argument("AES key must be 16 or 32 bytes");
  check_data(data);
  return run(false, key, iv, data);
}

std::string aes_cbc_encrypt(std::string_view key, std::string_view iv, std::string_view data) {
  if (key.size() != 16) throw PdfError::invalid_argument("AES-128 key must be 16 bytes");
  if (iv.size() != 16) throw PdfError::invalid_argument("AES IV must be 16 bytes");
  check_data(data);
  return run(true, key, iv, data);
}

std::string_view unpad_aes(std::string_view data) noexcept {
  if (data.empty()) return data;
  // For data ending 03 03 03, n is 3 and the last three bytes match, so three bytes are cut; a
  // last byte of 0 or 17 leaves the data unchanged.
  const std::size_t n = static_cast<unsigned char>(data.back());
  if (n < 1 || n > 16 || n > data.size()) return data;
  for (std::size_t k = data.size() - n; k < data.size(); ++k)
    if (static_cast<unsigned char>(data[k]) != n) return data;
  return data.substr(0, data.size() - n);
}

std::string decrypt_with_iv(std::string_view key, std::string_view data) {
  if (data.size() < 16) return std::string(data);
  const std::string_view iv = data.substr(0, 16);
  std::string_view body = data.substr(16);
  // A 16-byte IV followed by a 40-byte body keeps 32 bytes (two blocks) and drops the last 8.
  body = body.substr(0, body.size() - body.size() % 16);
  std::string out = aes_cbc_decrypt(key, iv, body);
  // The unpadded view is a prefix of out, so resizing out to its length removes the padding in
  // place.
  out.resize(unpad_aes(out).size());
  return out;
}

}  // namespace vantrel::document::security::aes
