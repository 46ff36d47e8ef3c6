// Helpers shared by the codec tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The path is relative to VANTREL_SOURCE_DIR, so it does not depend on the working directory. A
// missing file gives an empty string.
inline std::string read_fixture(const std::string& rel) {
  std::ifstream f(std::string(VANTREL_SOURCE_DIR) + "/tests/core/codec/fixtures/" + rel, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Each int is cut to a char, so values are meant to be 0 to 255.
inline std::string bytes_of(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}
