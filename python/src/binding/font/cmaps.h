// The code-to-CID maps (CMap, IdentityCMap, IdentityCMapByte) and the
// CID-to-text map (UnicodeMap) as Python classes. Python cannot add codes:
// filled maps come from CMapDB and from PDFCIDFont.cmap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "font/cmap.h"
#include "font/unicode_map.h"
#include "binding/py/classes.h"
#include "binding/py/ref.h"

namespace vantrel::py {

struct PyCMap {
  font::CMap inner;
  // Built on the first read of `attrs` / `code2cid`, then handed out again,
  // so that what a caller changes in them stays.
  Ref attrs_cache;
  Ref code2cid_cache;

  explicit PyCMap(font::CMap m) : inner(std::move(m)) {}
  static Ref from_core(font::CMap m);

  int traverse(visitproc visit_fn, void* arg) const;
  void clear();
  static ClassSpec class_spec();
};

struct PyIdentityCMap {
  font::IdentityCMap inner;
  static ClassSpec class_spec();
};

struct PyIdentityCMapByte {
  font::IdentityCMapByte inner;
  static ClassSpec class_spec();
};

struct PyUnicodeMap {
  font::UnicodeMap inner;
  // The entries put into `inner` when it was loaded from a file, for the
  // `cid2unichr` dict.
  std::vector<std::pair<std::uint32_t, std::string>> cid2unichr_data;
  Ref cid2unichr_cache;

  static Ref from_parts(font::UnicodeMap map, std::vector<std::pair<std::uint32_t, std::string>> data);

  int traverse(visitproc visit_fn, void* arg) const;
  void clear();
  static ClassSpec class_spec();
};

// A copy of the bytes of a buffer of single unsigned bytes; TypeError
// "<label> expects a bytes-like object" otherwise.
std::string bytes_from_py(PyObject* data, std::string_view label);

// A new Python object copying a font's code-to-CID map.
Ref dyn_cmap_to_py(const font::DynCMap& cmap);

}  // namespace vantrel::py
