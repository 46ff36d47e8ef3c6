// The one time limit tests may assert: a deadline far beyond any machine's
// worst case that only catches a hang or a runaway blow-up. No verdict may
// rest on how fast work goes; measure work by counts where the code keeps
// them, and speed in the benchmarks.
#pragma once

#include <chrono>

namespace vantrel::testing {

inline constexpr std::chrono::seconds kHangDeadline{60};

// Runs `work`; true when it returned within kHangDeadline.
template <class Work>
bool ends_before_hang_deadline(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::steady_clock::now() - start < kHangDeadline;
}

}  // namespace vantrel::testing
