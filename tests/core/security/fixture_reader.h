// Just enough PDF reading for the encryption fixtures and the encrypted
// corpus samples: the trailer's (or cross-reference stream's) /Encrypt
// dictionary and /ID strings, and the objects stored outside object streams
// under generation 0.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "model/objects.h"

namespace fixture {

struct Fixture {
  vantrel::model::Dict encrypt;
  std::vector<vantrel::model::Bytes> ids;
  std::map<std::uint32_t, vantrel::model::PDFObject> objects;  // by object number (generation 0)
  std::uint32_t encrypt_objid = 0;

  // The object number of the first object satisfying `pred`.
  template <class Pred>
  std::uint32_t find(Pred pred) const {
    for (const auto& [num, obj] : objects)
      if (pred(obj)) return num;
    return 0;
  }
};

std::string read_file(const std::string& path);
// Reads tests/fixtures/encryption/<name> (relative to the repo root).
Fixture load(const std::string& name);
Fixture load_path(const std::string& path);

}  // namespace fixture
