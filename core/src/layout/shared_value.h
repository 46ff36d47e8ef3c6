// An immutable value shared by reference count, one pointer wide.
//
// A page's characters repeat a handful of font names, colour-space names,
// tags and colours thousands of times; each character refers to one shared
// copy instead of owning its own heap string or vector. The value never
// changes once made, so sharing cannot be told from copying, and records
// that hold it still copy, compare and move between threads like values.
//
// SharedValue<T> reads like std::optional<T> (empty = absent); Shared<T>
// reads like a const T& (one holding no copy reads as T()).
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

namespace vantrel::layout {

template <class T>
class SharedValue {
 public:
  SharedValue() noexcept = default;
  SharedValue(std::nullopt_t) noexcept {}
  SharedValue(T value) : p_(new Node{std::move(value)}) {}
  SharedValue(const std::optional<T>& value) : p_(value ? new Node{*value} : nullptr) {}
  SharedValue(std::optional<T>&& value) : p_(value ? new Node{std::move(*value)} : nullptr) {}
  SharedValue(const SharedValue& o) noexcept : p_(o.p_) { retain(); }
  SharedValue(SharedValue&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  SharedValue& operator=(const SharedValue& o) noexcept {
    SharedValue(o).swap(*this);
    return *this;
  }
  SharedValue& operator=(SharedValue&& o) noexcept {
    SharedValue(std::move(o)).swap(*this);
    return *this;
  }
  ~SharedValue() { release(); }

  bool has_value() const noexcept { return p_ != nullptr; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  const T& operator*() const noexcept { return p_->value; }
  const T* operator->() const noexcept { return &p_->value; }
  const T& value() const {
    if (!p_) throw std::bad_optional_access();
    return p_->value;
  }
  std::optional<T> to_optional() const { return p_ ? std::optional<T>(p_->value) : std::nullopt; }
  void reset() noexcept { SharedValue().swap(*this); }
  void swap(SharedValue& o) noexcept { std::swap(p_, o.p_); }
  // True when both refer to the same shared copy (or both are empty).
  bool same_as(const SharedValue& o) const noexcept { return p_ == o.p_; }

  friend bool operator==(const SharedValue& a, const SharedValue& b) {
    if (a.p_ == b.p_) return true;
    if (!a.p_ || !b.p_) return false;
    return a.p_->value == b.p_->value;
  }
  friend bool operator==(const SharedValue& a, const std::optional<T>& b) {
    if (!a.p_ || !b) return !a.p_ && !b;
    return a.p_->value == *b;
  }
  // A value of T or anything T compares with (a string literal for a string).
  template <class U>
    requires(!std::is_same_v<U, SharedValue> && !std::is_same_v<U, std::optional<T>> &&
             !std::is_same_v<U, std::nullopt_t> && requires(const T& t, const U& u) { t == u; })
  friend bool operator==(const SharedValue& a, const U& b) {
    return a.p_ && a.p_->value == b;
  }
  friend bool operator==(const SharedValue& a, std::nullopt_t) noexcept { return !a.p_; }

 private:
  struct Node {
    explicit Node(T v) : value(std::move(v)) {}
    std::atomic<std::size_t> refs{1};
    const T value;
  };

  void retain() const noexcept {
    if (p_) p_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (p_ && p_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p_;
    p_ = nullptr;
  }

  Node* p_ = nullptr;
};

template <class T>
class Shared {
 public:
  // Stands for T() without holding a copy, so a record made empty and
  // filled afterwards allocates nothing for it.
  Shared() noexcept = default;
  Shared(T value) : v_(std::move(value)) {}
  // Shares `v`'s copy; an empty one stands for T().
  explicit Shared(SharedValue<T> v) noexcept : v_(std::move(v)) {}
  template <class U>
    requires std::is_constructible_v<T, U&&> && (!std::is_same_v<std::remove_cvref_t<U>, T>) &&
             (!std::is_same_v<std::remove_cvref_t<U>, Shared>)
  Shared(U&& value) : v_(T(std::forward<U>(value))) {}

  const T& get() const noexcept { return v_ ? *v_ : empty(); }
  const T& operator*() const noexcept { return get(); }
  operator const T&() const noexcept { return get(); }
  const T* operator->() const noexcept { return &get(); }
  bool same_as(const Shared& o) const noexcept { return v_.same_as(o.v_); }

  friend bool operator==(const Shared& a, const Shared& b) { return a.v_.same_as(b.v_) || a.get() == b.get(); }
  template <class U>
    requires(!std::is_same_v<U, Shared> && requires(const T& t, const U& u) { t == u; })
  friend bool operator==(const Shared& a, const U& b) {
    return a.get() == b;
  }

 private:
  static const T& empty() noexcept {
    static const T value{};
    return value;
  }

  SharedValue<T> v_;
};

}  // namespace vantrel::layout
