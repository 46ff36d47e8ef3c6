// The bounding-box interface of everything kept in a Plane and of every
// layout item: x0, y0, x1, y1 in PDF user space (y grows upwards).
#pragma once

#include <array>
#include <concepts>

namespace vantrel::utils {

template <class T>
concept HasBBox = requires(const T& t) {
  { t.x0() } -> std::convertible_to<double>;
  { t.y0() } -> std::convertible_to<double>;
  { t.x1() } -> std::convertible_to<double>;
  { t.y1() } -> std::convertible_to<double>;
};

template <HasBBox T>
std::array<double, 4> bbox(const T& t) {
  return {static_cast<double>(t.x0()), static_cast<double>(t.y0()), static_cast<double>(t.x1()),
          static_cast<double>(t.y1())};
}
template <HasBBox T>
double width(const T& t) {
  return static_cast<double>(t.x1()) - static_cast<double>(t.x0());
}
template <HasBBox T>
double height(const T& t) {
  return static_cast<double>(t.y1()) - static_cast<double>(t.y0());
}

}  // namespace vantrel::utils
