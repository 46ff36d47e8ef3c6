/*
 * Checks the RC4, AES-CBC and digest primitives against known-answer vectors and checks the exact
 * text of each error they raise. An Arcfour object carries its keystream position from one process
 * call to the next, so the tests build a fresh object for every encryption and for every round
 * trip. The AES cases fix the order in which preconditions are checked, and they show that plain
 * CBC decryption keeps padding while unpad_aes and decrypt_with_iv remove it. Digests take their
 * input as several string pieces and hash the pieces joined together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/security/aes.h"
#include "document/security/arcfour.h"
#include "document/security/digest.h"
#include "error/error.h"
#include "test_util.h"

using namespace vantrel;
using namespace vantrel::document::security;
using testutil::hex;
using testutil::unhex;

TEST(Arcfour, KnownAnswers) {
  struct Case {
    std::string key, plain, cipher_hex;
  };
  const std::vector<Case> cases = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
      // RFC 6229, 40-bit key 0102030405: keystream bytes 0..15.
      {unhex("0102030405"), std::string(16, '\0'), "b2396305f03dc027ccc3524a0a1118a8"},
  };
  for (const auto& c : cases) {
    // Each line builds a new Arcfour so both calls start at keystream byte 0; RC4 is its own
    // inverse, so processing the cipher bytes gives the plain text back.
    EXPECT_EQ(hex(Arcfour(c.key).process(c.plain)), c.cipher_hex) << c.key;
    EXPECT_EQ(Arcfour(c.key).process(unhex(c.cipher_hex)), c.plain) << "round trip " << c.key;
  }
}

// Pieces of 5, 0 and 4 bytes through one object must match a single call, so the state moves on by
// the bytes processed and an empty view leaves it unchanged.
TEST(Arcfour, StateCarriesAcrossCalls) {
  const std::string data = "ninebytes";
  Arcfour split("k3y");
  std::string pieces = split.process(data.substr(0, 5));
  pieces += split.process(std::string_view());
  pieces += split.process(data.substr(5));
  EXPECT_EQ(pieces, Arcfour("k3y").process(data));
}

TEST(Arcfour, KeyLengthLimits) {
  EXPECT_NO_THROW(Arcfour(std::string(256, 'k')));
  EXPECT_NO_THROW(Arcfour(std::string(1, 'k')));
  // Lengths 0 and 257 fall just outside the accepted 1 to 256; ADD_FAILURE is reached only if the
  // constructor did not throw.
  for (std::size_t n : {std::size_t{0}, std::size_t{257}}) {
    try {
      Arcfour a(std::string(n, 'k'));
      ADD_FAILURE() << n;
    } catch (const PdfError& e) {
      EXPECT_EQ(e.text(), "RC4 key must be 1-256 bytes");
    }
  }
}

// NIST SP 800-38A, F.2.1 (CBC-AES128) and F.2.5/F.2.6 (CBC-AES256).
const std::string kIv = unhex("000102030405060708090a0b0c0d0e0f");
const std::string kPlain = unhex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");

TEST(Aes, Aes128KnownAnswer) {
  const std::string key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string cipher = unhex("7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2");
  EXPECT_EQ(aes::aes_cbc_encrypt(key, kIv, kPlain), cipher);
  EXPECT_EQ(aes::aes_cbc_decrypt(key, kIv, cipher), kPlain);
  EXPECT_EQ(aes::aes_cbc_decrypt(key, kIv, ""), "");
}

TEST(Aes, Aes256KnownAnswerKeepsPadding) {
  const std::string key = unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  const std::string cipher = unhex("f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
  EXPECT_EQ(aes::aes_cbc_decrypt(key, kIv, cipher), kPlain);
}

// Each case breaks several preconditions at once, so the message shows which check runs first:
// decryption checks IV, then key, then data; encryption rejects a 32-byte key before it looks at
// the IV.
TEST(Aes, PreconditionsInOrder) {
  const std::string k16(16, 'k'), k32(32, 'k'), k24(24, 'k'), iv(16, 'i'), d16(16, 'd');
  struct Case {
    bool encrypt;
    std::string key, iv, data, message;
  };
  const std::vector<Case> cases = {
      {false, k24, "short", "odd", "AES IV must be 16 bytes"},
      {false, k24, iv, "odd", "AES key must be 16 or 32 bytes"},
      {false, k32, iv, "odd", "AES data must be a multiple of 16 bytes"},
      {true, k32, "short", "odd", "AES-128 key must be 16 bytes"},
      {true, k16, "short", "odd", "AES IV must be 16 bytes"},
      {true, k16, iv, "odd", "AES data must be a multiple of 16 bytes"},
  };
  for (const auto& c : cases) {
    try {
      c.encrypt ? aes::aes_cbc_encrypt(c.key, c.iv, c.data) : aes::aes_cbc_decrypt(c.key, c.iv, c.data);
      ADD_FAILURE() << c.message;
    } catch (const PdfError& e) {
      EXPECT_EQ(e.text(), c.message);
    }
  }
  // Decryption does not unpad: 16 bytes of input give 16 bytes back.
  EXPECT_EQ(aes::aes_cbc_decrypt(k32, iv, d16).size(), 16u);
}

// A final byte n in 1 to 16 is stripped only when the last n bytes all equal n and n is no more
// than the length. Otherwise the input comes back whole, so "abc\x03\x03\x02" keeps 6 bytes
// because its second-to-last byte is 3, not 2.
TEST(Aes, Unpad) {
  struct Case {
    std::string in;
    std::size_t out_len;
  };
  // 32 bytes ending in four 0x04 bytes, which unpad to 28.
  std::string full(32, 'x');
  full.replace(28, 4, std::string(4, '\x04'));
  const std::vector<Case> cases = {
      {full, 28},
      {"abc\x03\x03\x02", 6},          // mismatch inside the padding
      {std::string("abc\0", 4), 4},    // 0 is never padding
      {"abc\x11", 4},                  // 17 is never padding
      {"\x05\x05\x05", 3},             // longer than the data
      {"", 0},
      {std::string(16, '\x10'), 0},    // one whole padding block
      {"ab\x01", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(aes::unpad_aes(c.in).size(), c.out_len) << hex(c.in);
}

TEST(Aes, DecryptWithIvPrefix) {
  const std::string key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
  std::string padded = "fifteen bytes!!";
  padded += '\x01';
  // The stored layout is a 16-byte IV followed by the ciphertext; 15 text bytes plus one 0x01 pad
  // byte fill exactly one block.
  const std::string stored = kIv + aes::aes_cbc_encrypt(key, kIv, padded);
  EXPECT_EQ(aes::decrypt_with_iv(key, stored), "fifteen bytes!!");
  // A damaged file's trailing partial block is dropped, whole blocks decrypt.
  EXPECT_EQ(aes::decrypt_with_iv(key, stored + "junk"), "fifteen bytes!!");
  // 20 bytes hold the IV and a 4-byte partial block; the partial block is dropped, so nothing is
  // decrypted.
  EXPECT_EQ(aes::decrypt_with_iv(key, stored.substr(0, 20)), "");
  EXPECT_EQ(aes::decrypt_with_iv(key, kIv), "");
  // Input shorter than an IV comes back as given.
  EXPECT_EQ(aes::decrypt_with_iv(key, "ten bytes!"), "ten bytes!");
}

TEST(Digest, KnownAnswers) {
  using digest::Algorithm;
  struct Case {
    Algorithm a;
    std::string in, out_hex;
  };
  const std::vector<Case> cases = {
      {Algorithm::MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {Algorithm::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {Algorithm::SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {Algorithm::SHA384, "abc",
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
      {Algorithm::SHA512, "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
       "454d4423643ce80e2a9ac94fa54ca49f"},
  };
  for (const auto& c : cases) {
    // Split input: the digest covers the concatenation of the parts.
    const std::string_view in = c.in;
    // Cutting after the first byte gives two parts; empty input gives two empty parts.
    const std::size_t cut = in.empty() ? 0 : 1;
    const std::string_view parts[] = {in.substr(0, cut), in.substr(cut)};
    EXPECT_EQ(hex(digest::hash(c.a, parts)), c.out_hex);
  }
}
