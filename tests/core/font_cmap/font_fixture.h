// Reads a font program from tests/fixtures/fonts/.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vantrel::font::test {

// Opens the file under VANTREL_SOURCE_DIR in binary mode. A missing file fails the test but still
// returns an empty string, so the caller keeps running.
inline std::string read_font_fixture(const std::string& name) {
  std::ifstream f(std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/fonts/" + name, std::ios::binary);
  EXPECT_TRUE(f.good()) << name;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace vantrel::font::test
