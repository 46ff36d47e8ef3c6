// Reads one code of an encoding map, so a test can tell a missing code
// apart from one mapped to an empty name.
#pragma once

#include <optional>
#include <string>

#include "font/encoding_db.h"

namespace vantrel::font::test {

inline std::optional<std::string> at(const EncodingMap& m, int code) {
  auto it = m.find(static_cast<std::uint8_t>(code));
  if (it == m.end()) return std::nullopt;
  return it->second;
}

}  // namespace vantrel::font::test
