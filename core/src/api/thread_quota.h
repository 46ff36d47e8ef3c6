// The CPU quota of the process's control groups, for default_thread_count;
// split out so the parsing can be tested on made-up files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::api::quota {

// The contents of a cgroup v2 cpu.max file ("max 100000" or "<quota>
// <period>") as whole CPUs, rounded up; nothing for no limit or bad text.
std::optional<std::size_t> cgroup_v2_cpus(std::string_view cpu_max);
// cgroup v1 cpu.cfs_quota_us and cpu.cfs_period_us (quota -1: no limit).
std::optional<std::size_t> cgroup_v1_cpus(std::string_view quota_us, std::string_view period_us);
// The smallest limit of the groups listed in /proc/self/cgroup text, read
// below `fs_root` (normally /sys/fs/cgroup), each group and its parents.
std::optional<std::size_t> cgroup_cpu_limit(std::string_view proc_self_cgroup, const std::string& fs_root);

}  // namespace vantrel::api::quota
