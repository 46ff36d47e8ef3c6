/*
 * Chooses the default number of page threads and gives the defaults for layout parameters and
 * object cache size. default_thread_count counts the CPUs in the affinity mask, falling back to
 * hardware_concurrency, then caps that with the smallest CPU quota found for the process's control
 * groups. cgroup_cpu_limit reads each line of /proc/self/cgroup and walks each group's path up to
 * the mount root. It reads cpu.max for v2 groups and the CFS quota and period files for v1 ones.
 * Each quota/period pair becomes a CPU count rounded up, and the smallest count wins.
 */
#include "api/options.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <fstream>
#include <string_view>
#include <thread>

#include "api/thread_quota.h"

namespace vantrel::api {

layout::LAParams laparams_or_default(const std::optional<layout::LAParams>& laparams) noexcept {
  return laparams ? *laparams : layout::LAParams{};
}

// The cache holds 1024 objects when caching is on and 0 when off.
std::size_t cache_capacity(bool caching) noexcept { return caching ? 1024 : 0; }

namespace quota {

namespace {

// Trailing newlines and spaces and leading spaces are trimmed, and from_chars must then consume
// everything left. "max", "12x" and an empty string all give nullopt.
std::optional<std::int64_t> parse_int(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<std::size_t> cpus_of(std::int64_t quota, std::int64_t period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  // Rounded up: a quota of 1.5 CPUs keeps two threads busy part-time.
  const std::int64_t n = quota / period + (quota % period != 0 ? 1 : 0);
  return static_cast<std::size_t>(std::max<std::int64_t>(n, 1));
}

std::optional<std::string> read_small_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  // At most 4096 bytes are read, and gcount trims the buffer to what arrived.
  std::string out(4096, '\0');
  in.read(out.data(), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<std::size_t>(in.gcount()));
  return out;
}

// The smallest limit found at `dir` and each parent below `root`, and at
// `root` itself, through `read_limit`.
template <class ReadLimit>
std::optional<std::size_t> smallest_up_the_tree(const std::string& root, std::string dir, ReadLimit read_limit) {
  std::optional<std::size_t> best;
  auto take = [&](std::optional<std::size_t> v) {
    if (v && (!best || *v < *best)) best = v;
  };
  // A control-group namespace shows "/" although the files at the mount
  // point are already this group's: the root is always read too.
  for (int guard = 0; guard < 64; ++guard) {
    take(read_limit(root + dir));
    if (dir.empty() || dir == "/") break;
    const std::size_t slash = dir.rfind('/');
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
  }
  take(read_limit(root));
  return best;
}

}  // namespace

std::optional<std::size_t> cgroup_v2_cpus(std::string_view cpu_max) {
  // "max 100000" (no limit) or "<quota> <period>".
  const std::size_t sp = cpu_max.find(' ');
  if (sp == std::string_view::npos) return std::nullopt;
  const auto quota = parse_int(cpu_max.substr(0, sp));
  const auto period = parse_int(cpu_max.substr(sp + 1));
  if (!quota || !period) return std::nullopt;
  return cpus_of(*quota, *period);
}

std::optional<std::size_t> cgroup_v1_cpus(std::string_view quota_us, std::string_view period_us) {
  const auto quota = parse_int(quota_us);
  const auto period = parse_int(period_us);
  if (!quota || !period) return std::nullopt;
  return cpus_of(*quota, *period);
}

std::optional<std::size_t> cgroup_cpu_limit(std::string_view proc_self_cgroup, const std::string& fs_root) {
  std::optional<std::size_t> best;
  auto take = [&](std::optional<std::size_t> v) {
    if (v && (!best || *v < *best)) best = v;
  };
  std::size_t start = 0;
  while (start < proc_self_cgroup.size()) {
    std::size_t end = proc_self_cgroup.find('\n', start);
    if (end == std::string_view::npos) end = proc_self_cgroup.size();
    const std::string_view line = proc_self_cgroup.substr(start, end - start);
    start = end + 1;
    // "<id>:<controllers>:<path>"
    const std::size_t c1 = line.find(':');
    // A line lacking either colon is skipped.
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
    if (c2 == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(c1 + 1, c2 - c1 - 1);
    const std::string path(line.substr(c2 + 1));
    // Empty controllers mark the v2 unified line, as in "0::/path".
    if (controllers.empty()) {
      take(smallest_up_the_tree(fs_root, path, [](const std::string& dir) -> std::optional<std::size_t> {
        auto text = read_small_file(dir + "/cpu.max");
        return text ? cgroup_v2_cpus(*text) : std::nullopt;
      }));
      continue;
    }
    bool has_cpu = false;
    // The loop runs with p up to size so the last comma-separated name is checked. Only an exact
    // "cpu" counts; "cpuacct" alone does not.
    for (std::size_t p = 0; p <= controllers.size();) {
      std::size_t q = controllers.find(',', p);
      if (q == std::string_view::npos) q = controllers.size();
      if (controllers.substr(p, q - p) == "cpu") has_cpu = true;
      p = q + 1;
    }
    if (!has_cpu) continue;
    // v1 hierarchies may be mounted under any of these names. A mount that is absent simply yields
    // no limit.
    for (const char* mount : {"/cpu", "/cpu,cpuacct", "/cpuacct,cpu"}) {
      take(smallest_up_the_tree(fs_root + mount, path, [](const std::string& dir) -> std::optional<std::size_t> {
        auto q = read_small_file(dir + "/cpu.cfs_quota_us");
        auto p = read_small_file(dir + "/cpu.cfs_period_us");
        return q && p ? cgroup_v1_cpus(*q, *p) : std::nullopt;
      }));
    }
  }
  return best;
}

}  // namespace quota

#ifdef VANTREL_TEST_HOOKS
namespace {
// The count a test asked for; 0: none, the CPUs decide.
std::atomic<std::size_t> g_thread_count_for_tests{0};
}  // namespace

void set_thread_count_for_tests(std::optional<std::size_t> count) noexcept {
  // A request of 0 is stored as 1, because 0 in the atomic means no test override.
  g_thread_count_for_tests.store(count ? std::max<std::size_t>(*count, 1) : 0, std::memory_order_relaxed);
}
#endif

std::size_t default_thread_count() noexcept {
#ifdef VANTREL_TEST_HOOKS
  if (const std::size_t n = g_thread_count_for_tests.load(std::memory_order_relaxed)) return n;
#endif
  // File reading and string building can throw, and this function is noexcept, so any exception
  // gives 1.
  try {
    std::size_t n = 0;
    cpu_set_t set;
    CPU_ZERO(&set);
    // sched_getaffinity counts the CPUs this process may run on. If the call fails, n stays 0 and
    // hardware_concurrency is tried, which may also report 0.
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<std::size_t>(CPU_COUNT(&set));
    if (n == 0) n = std::thread::hardware_concurrency();
    if (auto text = quota::read_small_file("/proc/self/cgroup")) {
      // When no CPU count was found, the quota alone decides. Otherwise the smaller of the two is
      // used.
      if (auto limit = quota::cgroup_cpu_limit(*text, "/sys/fs/cgroup")) n = n == 0 ? *limit : std::min(n, *limit);
    }
    // The result is never below 1.
    return std::max<std::size_t>(n, 1);
  } catch (...) {
    return 1;
  }
}

}  // namespace vantrel::api
