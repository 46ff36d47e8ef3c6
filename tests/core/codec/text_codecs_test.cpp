#include <string>

#include <gtest/gtest.h>

#include "codec/ascii85.h"
#include "codec/runlength.h"
#include "test_util.h"

namespace vantrel::codec {
namespace {

using ascii85::ascii85decode;
using ascii85::asciihexdecode;
using runlength::rldecode;

TEST(Ascii85, MatchesPythonOracle) {
  for (const char* name : {"a85_adobe", "a85_noisy"}) {
    const std::string in = read_fixture(std::string(name) + ".in");
    const std::string want = read_fixture(std::string(name) + ".out");
    ASSERT_FALSE(in.empty()) << name;
    EXPECT_EQ(ascii85decode(in), want) << name;
  }
}

TEST(Ascii85, Rules) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", ""},
      {"<~", ""},
      {"87cURD]i,\"Ebo80", "Hello World!"},         // no "~": decoded to the end
      {"<~87cURD]i,\"Ebo80~>", "Hello World!"},
      {"87cUR~D]i,\"Ebo80", "Hell"},                 // any "~" ends the data
      {"z", std::string(4, '\0')},
      {"!!!!!", std::string(4, '\0')},
      {"!!z!!!", std::string(8, '\0')},              // "z" inside a group counts as five "!"
      {"s8W-!", bytes_of({0xff, 0xff, 0xff, 0xff})}, // 2^32 - 1
      {"s8W-\"", bytes_of({0, 0, 0, 0})},            // 2^32 wraps
      {"uuuuu", bytes_of({0x08, 0x78, 0x0e, 0xc4})}, // 85^5 - 1 modulo 2^32
      {"8 7\ncU\rRD", "Hell"},                       // white space inside groups
      {"87cURD]i,\"Ebo8", "Hello World"},            // final group of 4: 3 bytes
      {"87cUR!", "Hell"},                            // single leftover character: nothing
      {"87cUR{vwxy\x80\xff", "Hell"},                // bytes outside the alphabet dropped
  };
  for (const auto& c : cases) EXPECT_EQ(ascii85decode(c.in), c.want) << c.in;
}

TEST(AsciiHex, MatchesPythonOracle) {
  EXPECT_EQ(asciihexdecode(read_fixture("hex_mixed.in")), read_fixture("hex_mixed.out"));
}

TEST(AsciiHex, Rules) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", ""},
      {"61 62 6>", "ab`"},
      {"4x1", "A"},
      {"41>42", "A"},
      {"414", "A@"},  // no ">": to the end, the lone digit padded
      // The fast path carrying a held nibble across 16 digits, then a marker.
      {"4 142434445464748494a4b4c>ff", "ABCDEFGHIJKL"},
      {"0123456789abcdefABCDEF0123456789", bytes_of({0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                                                     0xab, 0xcd, 0xef, 0x01, 0x23, 0x45, 0x67, 0x89})},
  };
  for (const auto& c : cases) EXPECT_EQ(asciihexdecode(c.in), c.want) << c.in;
}

TEST(RunLength, Rules) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"", ""},
      {bytes_of({2, 'a', 'b', 'c'}), "abc"},
      {bytes_of({254, 'x'}), "xxx"},
      {bytes_of({129, 'x'}), std::string(128, 'x')},
      {bytes_of({0, 'a', 128, 0, 'b'}), "a"},  // 128 ends the data
      {bytes_of({254}), ""},                   // a repeat without its byte
      // A literal promising 6 bytes where 3 follow: only the length byte is
      // passed over, and 0 and 255 are read as length bytes.
      {bytes_of({5, 0, 'q', 255, 'r'}), "qrr"},
  };
  for (const auto& c : cases) EXPECT_EQ(rldecode(c.in), c.want);
}

TEST(DecoderCaps, OutputNeverPassesTheCap) {
  // A run bomb: 2 input bytes per 128 output bytes.
  std::string bomb;
  for (int i = 0; i < 10000; ++i) bomb += bytes_of({129, 'x'});
  EXPECT_EQ(rldecode(bomb, 1000), std::string(1000, 'x'));
  EXPECT_EQ(rldecode(bytes_of({3, 'a', 'b', 'c', 'd'}), 2), "ab");
  EXPECT_EQ(ascii85decode(std::string(1000, 'z'), 10), std::string(10, '\0'));
  EXPECT_EQ(ascii85decode("87cURD]i,\"Ebo8", 6), "Hello ");
  EXPECT_EQ(asciihexdecode("41424344454647484950515253545556", 3), "ABC");
  EXPECT_EQ(asciihexdecode("414", 1), "A");
  EXPECT_EQ(rldecode(bomb, 0), "");
}

}  // namespace
}  // namespace vantrel::codec
