/*
 * Tests FontEncodingCache, which turns a font's encoding (a name or a dictionary) into a shared
 * code-to-text map and stores it under a number. Once a number has a stored map, `get_or_build`
 * returns that map whatever encoding is passed. Encodings of other kinds give null and store
 * nothing. A final test has several threads fill the cache at once.
 */
#include "document/font_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "object_builders.h"

namespace vantrel::document {
namespace {

using model::Array;
using model::Dict;
using model::PDFObject;

using test_objects::name;

PDFObject enc_dict(std::initializer_list<std::pair<const char*, PDFObject>> items) {
  return PDFObject(test_objects::dict(items));
}

std::string at(const SharedEncodingMap& m, std::uint8_t code) {
  auto it = m->find(code);
  return it == m->end() ? "<none>" : it->second;
}

TEST(FontEncodingCache, SecondCallReturnsTheStoredMap) {
  FontEncodingCache cache;
  auto a = cache.get_or_build(7, name("WinAnsiEncoding"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(at(a, 128), "\xE2\x82\xAC");
  // the second call does not look at the encoding at all
  auto b = cache.get_or_build(7, name("MacRomanEncoding"));
  EXPECT_EQ(a, b);
  // An int alone yields null (see the test below), yet the stored map for key 7 still comes back.
  auto c = cache.get_or_build(7, PDFObject(3));
  EXPECT_EQ(a, c);
  EXPECT_EQ(cache.size(), 1u);
}

TEST(FontEncodingCache, BuildsFromNamesAndDictionaries) {
  struct Case {
    const char* what;
    PDFObject encoding;
    std::vector<std::pair<std::uint8_t, std::string>> want;
  };
  // In the last case the real 65.0 is skipped, so 66 sets the position and C lands there, while 65
  // keeps its base "A".
  const Case cases[] = {
      {"Differences over StandardEncoding", enc_dict({{"Differences", Array{65, name("B")}}}),
       {{65, "B"}, {39, "\xE2\x80\x99"}}},
      {"out-of-range code and unplaced name skipped",
       enc_dict({{"Differences", Array{300, name("A"), 65, name("B")}}}), {{65, "B"}, {66, "B"}}},
      {"Differences not an array", enc_dict({{"BaseEncoding", name("WinAnsiEncoding")}, {"Differences", 5}}),
       {{65, "A"}, {39, "'"}}},
      {"BaseEncoding not a name", enc_dict({{"BaseEncoding", PDFObject::string("WinAnsiEncoding")}}),
       {{39, "\xE2\x80\x99"}}},
      {"reals, strings and arrays in Differences skipped",
       enc_dict({{"Differences", Array{65.0, 66, PDFObject::string("x"), Array{}, name("C")}}}),
       {{65, "A"}, {66, "C"}}},
  };
  // Each case gets a fresh cache and its own key, so no map stored by an earlier case can answer.
  std::uint32_t id = 1;
  for (const auto& c : cases) {
    FontEncodingCache cache;
    auto m = cache.get_or_build(id++, c.encoding);
    ASSERT_NE(m, nullptr) << c.what;
    for (const auto& [code, text] : c.want) EXPECT_EQ(at(m, code), text) << c.what << " code " << int(code);
  }
}

TEST(FontEncodingCache, OtherKindsGiveNothingAndCacheNothing) {
  FontEncodingCache cache;
  for (const auto& bad : {PDFObject::string("WinAnsiEncoding"), PDFObject(12), PDFObject(Array{}),
                          PDFObject(model::PDFStream(Dict{}, model::Bytes())), PDFObject(model::PDFObjRef{1, 0})})
    EXPECT_EQ(cache.get_or_build(4, bad), nullptr);
  EXPECT_EQ(cache.size(), 0u);
  auto m = cache.get_or_build(4, name("WinAnsiEncoding"));
  ASSERT_NE(m, nullptr);
  // The bad encoding that gave null above now returns the map stored for key 4.
  EXPECT_EQ(cache.get_or_build(4, PDFObject(12)), m);
}

TEST(FontEncodingCache, ConcurrentCallersGetEqualMaps) {
  FontEncodingCache cache;
  const PDFObject enc = enc_dict({{"Differences", Array{65, name("Z")}}});
  std::vector<SharedEncodingMap> got(8);
  std::vector<std::thread> ts;
  for (int i = 0; i < 8; ++i)
    ts.emplace_back([&, i] {
      for (std::uint32_t id = 0; id < 200; ++id) {
        auto m = cache.get_or_build(id, enc);
        if (id == 199) got[i] = m;
      }
    });
  for (auto& t : ts) t.join();
  // 200 entries after eight threads each asked for keys 0 to 199: every key is stored once.
  EXPECT_EQ(cache.size(), 200u);
  for (const auto& m : got) {
    ASSERT_NE(m, nullptr);
    // Maps are compared by contents, not by pointer.
    EXPECT_EQ(*m, *got[0]);
    EXPECT_EQ(at(m, 65), "Z");
  }
}

}  // namespace
}  // namespace vantrel::document
