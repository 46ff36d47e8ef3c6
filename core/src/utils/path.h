// Value types of painted paths shared by the arena records and the layout
// items: the path as painted (one entry per operator with its points) and
// the dash pattern.
#pragma once

#include <utility>
#include <vector>

#include "utils/matrix.h"

namespace vantrel::utils {

// An operator character ('m', 'l', 'c', 'v', 'y', 'h') and its points.
using PathOp = std::pair<char, std::vector<Point>>;
using OriginalPath = std::vector<PathOp>;
// Dash array and phase.
using DashingStyle = std::pair<std::vector<double>, double>;

}  // namespace vantrel::utils
