/*
 * Checks the keyword table. Each named id must round-trip between id and spelling, and lookup must
 * be exact and case-sensitive. The numeric ids must keep their fixed order, and an unknown word
 * must keep its bytes for comparison and display.
 */
#include "parser/keyword.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

using namespace vantrel::parser;

TEST(Keyword, EveryNamedWordRoundTrips) {
  std::set<std::string_view> spellings;
  // The set only reaches 160 entries if no two ids share a spelling and all 160 are visited.
  for (unsigned i = 0; i < Keyword::kNamedCount; ++i) {
    auto id = static_cast<Keyword::Id>(i);
    Keyword k(id);
    std::string_view w = k.as_bytes();
    EXPECT_TRUE(spellings.insert(w).second) << w;
    EXPECT_GE(w.size(), 1u);
    // The longest spelling is "begincodespacerange", at 19 bytes.
    EXPECT_LE(w.size(), 19u);
    EXPECT_EQ(Keyword::from_bytes(w), k) << w;
    // One byte more or less never matches the same keyword.
    EXPECT_NE(Keyword::lookup(std::string(w) + "x"), id) << w;
    // For a one-byte word the cut leaves the empty string, which lookup maps to Unknown.
    EXPECT_NE(Keyword::lookup(w.substr(0, w.size() - 1)), id) << w;
  }
  EXPECT_EQ(spellings.size(), 160u);
}

TEST(Keyword, LookupCases) {
  struct Case {
    std::string word;
    Keyword::Id id;
  };
  // Lookup matches bytes exactly: a change of case, a trailing space, an embedded NUL or a high
  // byte each gives Unknown.
  const Case cases[] = {
      {"Tj", Keyword::Tj},
      {"TJ", Keyword::TJ},
      {"tj", Keyword::Unknown},
      {"true", Keyword::True},
      {"null", Keyword::Null},
      {"", Keyword::Unknown},
      {"BT ", Keyword::Unknown},
      {"begincodespacerange", Keyword::BeginCodeSpaceRange},
      {"begincodespacerangex", Keyword::Unknown},
      {"FontDirectory", Keyword::FontDirectory},
      {"\"", Keyword::DoubleQuote},
      {"'", Keyword::Quote},
      {"b*", Keyword::BbStar},
      {"B*", Keyword::BStar},
      {"W", Keyword::WClip},
      {"w", Keyword::Ww},
      {"string", Keyword::PsString},
      {std::string("d\0", 2), Keyword::Unknown},
      {"\xe9", Keyword::Unknown},
  };
  for (auto& c : cases) EXPECT_EQ(Keyword::lookup(c.word), c.id) << c.word;
}

TEST(Keyword, IndicesFollowTheDeclaredOrder) {
  // The content interpreter dispatches on these indices.
  EXPECT_EQ(Keyword::ArrayStart, 0);
  // Pinning the first and last id of each run catches any insertion or reordering that would shift
  // the indices the interpreter dispatches on.
  EXPECT_EQ(Keyword::StartXref, 16);
  EXPECT_EQ(Keyword::Q, 17);
  EXPECT_EQ(Keyword::EX, 89);
  EXPECT_EQ(Keyword::BeginCMap, 90);
  EXPECT_EQ(Keyword::EndNotDefRange, 106);
  EXPECT_EQ(Keyword::Begin, 107);
  EXPECT_EQ(Keyword::SetGlobal, 159);
  EXPECT_EQ(Keyword::Unknown, 160);
}

TEST(Keyword, BytesEqualityAndDisplay) {
  Keyword foo = Keyword::from_bytes("Foo");
  EXPECT_TRUE(foo.is_unknown());
  EXPECT_EQ(foo.as_bytes(), "Foo");
  // An unknown word displays as the decimal values of its bytes: "Foo" is 70, 111, 111.
  EXPECT_EQ(foo.display_name(), "Unknown([70, 111, 111])");
  EXPECT_EQ(Keyword::from_bytes("").display_name(), "Unknown([])");
  // Bytes display as unsigned values, so 0xff shows as 255.
  EXPECT_EQ(Keyword::from_bytes("\xff").display_name(), "Unknown([255])");
  EXPECT_EQ(Keyword(Keyword::FStar).as_bytes(), "f*");
  EXPECT_EQ(Keyword(Keyword::EndObj).display_name(), "EndObj");
  EXPECT_EQ(Keyword(Keyword::Qq).display_name(), "Qq");

  Keyword copy = foo;
  EXPECT_EQ(copy, foo);
  EXPECT_NE(foo, Keyword::from_bytes("Bar"));
  EXPECT_NE(Keyword(Keyword::Tj), Keyword(Keyword::TJ));
  // Compared with the bare Unknown id, any unknown word matches; two unknown keywords compare by
  // their bytes, so Foo differs from Bar.
  EXPECT_TRUE(foo == Keyword::Unknown);
}
