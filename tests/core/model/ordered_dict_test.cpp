// The object model's dictionary: the file's key order, lookups across the
// size at which it starts indexing, erasure and order-blind equality.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/objects.h"

namespace vantrel::model {
namespace {

std::vector<std::string> keys_of(const Dict& d) {
  std::vector<std::string> out;
  for (const auto& [k, v] : d) out.push_back(k);
  return out;
}

TEST(OrderedDict, KeepsInsertionOrderAndFindsEveryKeyAtEverySize) {
  for (int n : {0, 1, 15, 16, 17, 40, 1000}) {
    SCOPED_TRACE(n);
    Dict d;
    std::vector<std::string> order;
    for (int i = 0; i < n; ++i) {
      std::string k = "K" + std::to_string((i * 7919) % 100003);
      order.push_back(k);
      EXPECT_TRUE(d.try_emplace(k, i).second);
    }
    EXPECT_EQ(keys_of(d), order);
    for (int i = 0; i < n; ++i) {
      auto it = d.find(order[i]);
      ASSERT_NE(it, d.end());
      EXPECT_EQ(it->second.as_int(), i);
    }
    EXPECT_FALSE(d.contains("absent"));
    EXPECT_FALSE(d.contains(""));
    // A repeated key keeps its place; try_emplace keeps the value, insert_or_assign replaces it.
    if (n > 0) {
      EXPECT_FALSE(d.try_emplace(order[0], -1).second);
      EXPECT_EQ(d.find(order[0])->second.as_int(), 0);
      EXPECT_FALSE(d.insert_or_assign(order[0], PDFObject(-1)).second);
      EXPECT_EQ(d.find(order[0])->second.as_int(), -1);
      EXPECT_EQ(keys_of(d), order);
    }
    // Erasing keeps the others in order and findable.
    for (int i = n - 1; i >= 0; i -= 3) {
      EXPECT_EQ(d.erase(order[i]), 1u);
      order.erase(order.begin() + i);
    }
    EXPECT_EQ(keys_of(d), order);
    for (const std::string& k : order) EXPECT_TRUE(d.contains(k)) << k;
    // Copies find as the original does.
    Dict copy = d;
    for (const std::string& k : order) EXPECT_TRUE(copy.contains(k)) << k;
  }
}

TEST(OrderedDict, EqualityIgnoresOrderAndEmptyKeysWork) {
  Dict a{{"A", PDFObject(1)}, {"B", PDFObject(2)}};
  Dict b{{"B", PDFObject(2)}, {"A", PDFObject(1)}};
  EXPECT_EQ(a, b);
  EXPECT_EQ(PDFObject(a), PDFObject(b));
  b["A"] = PDFObject(3);
  EXPECT_NE(a, b);
  Dict e;
  e[""] = PDFObject(true);
  EXPECT_TRUE(e.contains(""));
  EXPECT_EQ(keys_of(e), std::vector<std::string>{""});
}

}  // namespace
}  // namespace vantrel::model
