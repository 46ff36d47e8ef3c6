// A resolver over objects held in a map, for tests of readings below the
// document: a number the map lacks does not resolve.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

#include "model/resolver.h"

namespace vantrel::test_refs {

class MapResolver final : public model::ValueResolver {
 public:
  MapResolver() = default;
  explicit MapResolver(std::map<std::uint32_t, model::PDFObject> objects) {
    for (auto& [n, o] : objects) objects_.emplace(n, std::make_shared<const model::PDFObject>(std::move(o)));
  }
  std::shared_ptr<const model::PDFObject> resolve_value(const model::PDFObjRef& ref) const override {
    ++calls;
    auto it = objects_.find(ref.objid);
    return it == objects_.end() ? nullptr : it->second;
  }
  mutable std::size_t calls = 0;

 private:
  std::map<std::uint32_t, std::shared_ptr<const model::PDFObject>> objects_;
};

inline model::PDFObject ref(std::uint32_t objid) { return model::PDFObject(model::PDFObjRef{objid, 0}); }

}  // namespace vantrel::test_refs
