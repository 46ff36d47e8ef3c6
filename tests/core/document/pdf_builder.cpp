/*
 * Holds the builder's out-of-line helpers: zlib compression for stream data, and reading a fixture
 * file's bytes whole.
 */
#include "pdf_builder.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vantrel::document::testing {

std::string zlib_compress(std::string_view data) {
  // compressBound is the largest output compress can produce, so the buffer never runs short.
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::string out(n, '\0');
  if (compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
               static_cast<uLong>(data.size())) != Z_OK)
    throw std::runtime_error("compress failed");
  // compress wrote the real compressed length back into n.
  out.resize(n);
  return out;
}

std::string read_fixture(std::string_view name) {
  const std::string path = std::string(VANTREL_SOURCE_DIR) + "/tests/fixtures/document/" + std::string(name);
  // Binary mode keeps line-end bytes exactly as stored.
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("missing fixture " + path);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace vantrel::document::testing
