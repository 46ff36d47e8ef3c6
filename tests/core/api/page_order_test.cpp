// Which pages the pipelines take, and the thread count.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/options.h"
#include "api/page_order.h"
#include "api/thread_quota.h"
#include "api_test_util.h"

namespace vantrel::api {
namespace {

// Builds options with only the page selection and the page cap set; the rows below with a cap of 0
// select every page, so 0 means no cap.
ExtractOptions opts(std::optional<std::vector<std::uint64_t>> numbers, std::uint64_t maxpages = 0) {
  ExtractOptions o;
  o.page_numbers = std::move(numbers);
  o.maxpages = maxpages;
  return o;
}

TEST(PageOrder, SelectionRules) {
  struct Case {
    std::uint32_t pages;
    std::optional<std::vector<std::uint64_t>> numbers;
    std::uint64_t maxpages;
    std::vector<std::size_t> want;
  };
  // Explicit numbers are sorted, repeats are dropped, and indexes past the page count are dropped,
  // so {2, 0, 2, 99} on 3 pages gives {0, 2}, and UINT64_MAX is dropped like 99; the cap then
  // keeps only the first indexes of that sorted list.
  const std::vector<Case> cases = {
      {3, std::vector<std::uint64_t>{2, 0, 2, 99}, 0, {0, 2}},  // order and repeats ignored
      {5, std::vector<std::uint64_t>{}, 0, {}},                 // empty list: no page
      {5, std::nullopt, 0, {0, 1, 2, 3, 4}},
      {10, std::vector<std::uint64_t>{5, 1}, 1, {1}},           // the smaller index wins
      {4, std::nullopt, 9, {0, 1, 2, 3}},                       // maxpages past the count
      {4, std::nullopt, 2, {0, 1}},
      {0, std::nullopt, 0, {}},
      {3, std::vector<std::uint64_t>{UINT64_MAX, 1}, 0, {1}},
  };
  for (const Case& c : cases) {
    // Each case opens a fresh synthetic document with c.pages pages, so no page cache carries over
    // between cases.
    auto doc = test::open(document::pages_test::many_pages_pdf(c.pages));
    EXPECT_EQ(build_page_order(*doc, opts(c.numbers, c.maxpages)), c.want) << c.pages << " pages";
  }
}

// Keeps only the positions, in the order the walk yields them.
std::vector<std::size_t> walk_positions(const document::PDFDocument& doc, const ExtractOptions& o) {
  std::vector<std::size_t> out;
  for (auto& [pos, page] : select_pages_by_walk(doc, o)) out.push_back(pos);
  return out;
}

TEST(PageTreeWalk, ErrorsCountOnlyAtSelectedPositions) {
  // Position 3 cannot be read.
  auto doc = test::open(test::text_pages_pdf(6, {3}));
  EXPECT_EQ(walk_positions(*doc, opts(std::vector<std::uint64_t>{0})), std::vector<std::size_t>{0});
  EXPECT_EQ(walk_positions(*doc, opts(std::nullopt, 2)), (std::vector<std::size_t>{0, 1}));
  // A cap of 3 stops the walk before the unreadable position, so no error is raised.
  EXPECT_EQ(walk_positions(*doc, opts(std::nullopt, 3)), (std::vector<std::size_t>{0, 1, 2}));
  // The positions come back ascending; the unreadable position 3 is skipped and 77 is dropped.
  EXPECT_EQ(walk_positions(*doc, opts(std::vector<std::uint64_t>{5, 4, 0, 77})), (std::vector<std::size_t>{0, 4, 5}));
  EXPECT_EQ(walk_positions(*doc, opts(std::vector<std::uint64_t>{})), std::vector<std::size_t>{});
  // Every option here reaches position 3, whether all pages, an explicit 3, or a cap of 4, and
  // each must raise the injected fault.
  for (const auto& o : {opts(std::nullopt), opts(std::vector<std::uint64_t>{4, 3}), opts(std::nullopt, 4)}) {
    try {
      walk_positions(*doc, o);
      ADD_FAILURE() << "no error";
    } catch (const PdfError& e) {
      EXPECT_EQ(e.display(), "PDF syntax error: test fault");
    }
  }
}

TEST(ThreadCount, AtLeastOneAndWithinTheAffinity) {
  const std::size_t n = default_thread_count();
  EXPECT_GE(n, 1u);
  // hardware_concurrency can return 0, hence the floor of 1.
  EXPECT_LE(n, std::max(1u, std::thread::hardware_concurrency()));
}

#ifdef VANTREL_TEST_HOOKS
TEST(ThreadCount, ATestCanSetItWhateverTheCpus) {
  const std::size_t cpus = default_thread_count();
  set_thread_count_for_tests(8);
  EXPECT_EQ(default_thread_count(), 8u);
  // An override of 0 is raised to the floor of 1.
  set_thread_count_for_tests(0);
  EXPECT_EQ(default_thread_count(), 1u);
  // Clearing the override brings back the value computed from the CPUs.
  set_thread_count_for_tests(std::nullopt);
  EXPECT_EQ(default_thread_count(), cpus);
}
#endif

TEST(ThreadCount, CgroupQuotaFiles) {
  // A v2 cpu.max holds "quota period" with quota divided by period and rounded up: 150000/100000
  // is 1.5 and gives 2, and 1000/100000 gives 1, while "max" or unparsable text means no limit.
  EXPECT_EQ(quota::cgroup_v2_cpus("max 100000\n"), std::nullopt);
  EXPECT_EQ(quota::cgroup_v2_cpus("200000 100000\n"), 2u);
  EXPECT_EQ(quota::cgroup_v2_cpus("150000 100000"), 2u);  // rounded up
  EXPECT_EQ(quota::cgroup_v2_cpus("1000 100000"), 1u);
  EXPECT_EQ(quota::cgroup_v2_cpus("garbage"), std::nullopt);
  // For v1, a quota of -1 or a period of 0 means no limit.
  EXPECT_EQ(quota::cgroup_v1_cpus("-1\n", "100000\n"), std::nullopt);
  EXPECT_EQ(quota::cgroup_v1_cpus("400000\n", "100000\n"), 4u);
  EXPECT_EQ(quota::cgroup_v1_cpus("400000\n", "0\n"), std::nullopt);

  namespace fs = std::filesystem;
  // The directory name uses the process id so parallel runs do not share it; it is removed first
  // in case an earlier run left it behind.
  const fs::path root = fs::temp_directory_path() / ("vantrel_cgroup_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "a" / "b");
  fs::create_directories(root / "cpu,cpuacct" / "job");
  auto put = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
  put(root / "cpu.max", "max 100000\n");
  put(root / "a" / "cpu.max", "300000 100000\n");
  put(root / "a" / "b" / "cpu.max", "max 100000\n");
  // v2: the parent's quota holds for the child.
  EXPECT_EQ(quota::cgroup_cpu_limit("0::/a/b\n", root.string()), 3u);
  EXPECT_EQ(quota::cgroup_cpu_limit("0::/\n", root.string()), std::nullopt);
  // v1 with the cpu controller mounted together with cpuacct.
  put(root / "cpu,cpuacct" / "job" / "cpu.cfs_quota_us", "250000\n");
  put(root / "cpu,cpuacct" / "job" / "cpu.cfs_period_us", "100000\n");
  // The memory line is skipped and the cpu,cpuacct line is used: 250000/100000 = 2.5, which rounds
  // up to 3.
  EXPECT_EQ(quota::cgroup_cpu_limit("4:memory:/x\n3:cpu,cpuacct:/job\n", root.string()), 3u);
  // cpuacct without cpu names no cpu controller, so there is no limit.
  EXPECT_EQ(quota::cgroup_cpu_limit("3:cpuacct:/job\n", root.string()), std::nullopt);
  fs::remove_all(root);
}

TEST(Options, DefaultsAndCacheCapacity) {
  const ExtractOptions o;
  EXPECT_EQ(o.password, "");
  EXPECT_FALSE(o.page_numbers);
  EXPECT_EQ(o.maxpages, 0u);
  EXPECT_TRUE(o.caching);
  EXPECT_FALSE(o.laparams);
  const layout::LAParams p = laparams_or_default(std::nullopt);
  EXPECT_EQ(p.line_overlap, 0.5);
  EXPECT_EQ(p.char_margin, 2.0);
  EXPECT_EQ(p.line_margin, 0.5);
  EXPECT_EQ(p.word_margin, 0.1);
  EXPECT_EQ(p.boxes_flow, 0.5);
  EXPECT_FALSE(p.detect_vertical);
  EXPECT_FALSE(p.all_texts);
  // With caching on, the cache holds 1024 entries; with caching off it holds none.
  EXPECT_EQ(cache_capacity(true), 1024u);
  EXPECT_EQ(cache_capacity(false), 0u);
}

}  // namespace
}  // namespace vantrel::api
