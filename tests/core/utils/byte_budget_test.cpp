/*
 * Tests that a shared ByteBudget hands out ByteCharge objects only while the running total stays
 * within its limit. Each charge gives its bytes back exactly once, when it is destroyed or
 * overwritten. Charging from several threads at once never goes past the limit.
 */
#include "utils/byte_budget.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using vantrel::utils::ByteBudget;
using vantrel::utils::ByteCharge;

TEST(ByteBudget, ChargesFitUnderTheLimitAndComeBackWhenDropped) {
  auto budget = std::make_shared<ByteBudget>(100);
  std::optional<ByteCharge> a = ByteCharge::make(budget, 60);
  ASSERT_TRUE(a);
  struct Case {
    std::size_t bytes;
    bool fits;
  };
  // 40 left: what passes it is refused and charges nothing.
  for (const Case& c : {Case{41, false}, Case{std::numeric_limits<std::size_t>::max(), false}, Case{40, true}}) {
    SCOPED_TRACE(c.bytes);
    // The count is read again for each case, so a refused request can be checked to leave used()
    // exactly as it was; SIZE_MAX checks that the largest possible request is refused too.
    const std::size_t before = budget->used();
    std::optional<ByteCharge> b = ByteCharge::make(budget, c.bytes);
    EXPECT_EQ(b.has_value(), c.fits);
    EXPECT_EQ(budget->used(), c.fits ? before + c.bytes : before);
  }
  EXPECT_EQ(budget->used(), 60u);  // the last one went with its scope
  ByteCharge moved = std::move(*a);
  a.reset();
  EXPECT_EQ(budget->used(), 60u);  // a moved charge is given back once
  // Assigning an empty charge releases the 60 bytes the moved-to charge held, so nothing is left
  // in use.
  moved = ByteCharge();
  EXPECT_EQ(budget->used(), 0u);
  EXPECT_FALSE(ByteCharge::make(nullptr, 1));
}

TEST(ByteBudget, ThreadsNeverChargePastTheLimit) {
  auto budget = std::make_shared<ByteBudget>(1000);
  std::vector<std::thread> threads;
  std::vector<std::vector<ByteCharge>> kept(8);
  for (std::size_t t = 0; t < kept.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 1000; ++i)
        if (auto c = ByteCharge::make(budget, 7)) kept[t].push_back(std::move(*c));
    });
  }
  for (auto& t : threads) t.join();
  std::size_t charges = 0;
  for (const auto& k : kept) charges += k.size();
  // Each charge is 7 bytes under a 1000-byte limit, so exactly 142 (1000 / 7) can fit; 8000
  // attempts make sure the limit is reached.
  EXPECT_EQ(charges, 1000u / 7);
  EXPECT_EQ(budget->used(), charges * 7);
  kept.clear();
  EXPECT_EQ(budget->used(), 0u);
}

}  // namespace
