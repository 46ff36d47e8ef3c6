// Short builders for the objects a test writes out by hand: a name, and a
// dictionary from its entries in place.
#pragma once

#include <initializer_list>
#include <utility>

#include "model/objects.h"

namespace vantrel::test_objects {

inline model::PDFObject name(const char* n) { return model::PDFObject::name(n); }

inline model::Dict dict(std::initializer_list<std::pair<const char*, model::PDFObject>> items) {
  model::Dict d;
  for (const auto& [k, v] : items) d.emplace(k, v);
  return d;
}

}  // namespace vantrel::test_objects
