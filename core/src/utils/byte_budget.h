// Bytes that holders charge while they keep something and give back when
// they drop it, never more than a limit in all: what bounds memory that
// many readings of one document keep, however they are shared. Held by
// shared pointer, so that a charge outliving its document still has a
// budget to give back to.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

namespace vantrel::utils {

class ByteBudget {
 public:
  explicit ByteBudget(std::size_t limit) noexcept : limit_(limit) {}

  // Charges `bytes` when they fit under the limit; false, charging nothing,
  // otherwise.
  bool try_charge(std::size_t bytes) noexcept {
    std::size_t used = used_.load(std::memory_order_relaxed);
    do {
      if (bytes > limit_ - used) return false;
    } while (!used_.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    return true;
  }
  void refund(std::size_t bytes) noexcept { used_.fetch_sub(bytes, std::memory_order_relaxed); }
  std::size_t used() const noexcept { return used_.load(std::memory_order_relaxed); }
  std::size_t limit() const noexcept { return limit_; }

 private:
  const std::size_t limit_;
  std::atomic<std::size_t> used_{0};
};

// A charge given back when it is destroyed.
class ByteCharge {
 public:
  ByteCharge() = default;
  // Charges `bytes` to `budget`; nothing when they do not fit.
  static std::optional<ByteCharge> make(std::shared_ptr<ByteBudget> budget, std::size_t bytes) noexcept {
    if (!budget || !budget->try_charge(bytes)) return std::nullopt;
    ByteCharge c;
    c.budget_ = std::move(budget);
    c.bytes_ = bytes;
    return c;
  }
  ByteCharge(ByteCharge&& o) noexcept : budget_(std::move(o.budget_)), bytes_(std::exchange(o.bytes_, 0)) {}
  ByteCharge& operator=(ByteCharge&& o) noexcept {
    if (this != &o) {
      release();
      budget_ = std::move(o.budget_);
      bytes_ = std::exchange(o.bytes_, 0);
    }
    return *this;
  }
  ByteCharge(const ByteCharge&) = delete;
  ByteCharge& operator=(const ByteCharge&) = delete;
  ~ByteCharge() { release(); }

 private:
  void release() noexcept {
    if (budget_) budget_->refund(bytes_);
    budget_.reset();
    bytes_ = 0;
  }
  std::shared_ptr<ByteBudget> budget_;
  std::size_t bytes_ = 0;
};

}  // namespace vantrel::utils
