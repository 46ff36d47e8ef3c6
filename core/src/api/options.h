// What every whole-document extraction takes: the options record, the
// layout parameters put in place of absent ones, the object-cache size a
// document opened from bytes gets, and the thread count of the page pools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layout/params.h"

namespace vantrel::api {

struct ExtractOptions {
  // Used whenever an entry point opens a document from bytes.
  std::string password;
  // 0-based page indices; absent means every page. Order and repetitions
  // have no effect: pages always come in ascending index.
  std::optional<std::vector<std::uint64_t>> page_numbers;
  // Most pages to process; 0 means no limit.
  std::uint64_t maxpages = 0;
  // Font ids of the resource managers are remembered; documents opened
  // from bytes get an object cache.
  bool caching = true;
  std::optional<layout::LAParams> laparams;
};

// `laparams`, or the record's defaults when absent.
layout::LAParams laparams_or_default(const std::optional<layout::LAParams>& laparams) noexcept;

// Objects a document opened from bytes caches: 1024, or 0 without caching.
std::size_t cache_capacity(bool caching) noexcept;

// The processors this process may run on: its CPU affinity, further held to
// the CPU quota of its control group (cgroup v2 cpu.max or v1 CFS quota,
// rounded up); at least 1.
std::size_t default_thread_count() noexcept;

#ifdef VANTREL_TEST_HOOKS
// Makes default_thread_count return `count` (at least 1) whatever the CPUs
// (nothing: the CPUs again, the default). Tests use it to run the pools
// with several workers on a machine that has one CPU, and with one on any.
void set_thread_count_for_tests(std::optional<std::size_t> count) noexcept;
#endif

}  // namespace vantrel::api
