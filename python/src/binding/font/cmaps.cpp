/*
 * Exposes the core code-to-CID maps and the CID-to-text map as Python classes, each object holding
 * its core value in `inner`. Every decode copies the argument's bytes, runs the core decoder and
 * returns a tuple of CIDs. The dict views (`attrs`, `code2cid`, `cid2unichr`) are built on first
 * read and kept in a cache slot, so later reads return that same dict; `traverse` and `clear` let
 * the garbage collector see and drop those slots. Filled maps reach Python through `from_core`,
 * `from_parts` and `dyn_cmap_to_py`, while the Python constructors give only default or identity
 * maps.
 */
#include "binding/font/cmaps.h"

#include <optional>
#include <variant>

#include "binding/document/inputs.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

// Hands out the dict built on the first call. Building runs Python code
// (allocation can start the garbage collector), so another call may have
// stored a dict meanwhile; the first one stored stays.
template <class Build>
Ref cached_dict(Ref& slot, Build&& build) {
  // A slot that already holds a dict is returned as is, and nothing is built.
  if (slot) return slot;
  // Building can run Python code that fills the slot, so the slot is checked again afterwards and
  // a dict stored meanwhile wins over this one.
  Ref built = build();
  if (!slot) slot = std::move(built);
  return slot;
}

// The tuple is sized up front and every slot filled; PyTuple_SET_ITEM takes over the reference,
// hence the release().
Ref cid_tuple(const std::vector<std::uint32_t>& cids) {
  Ref out = own(PyTuple_New(static_cast<Py_ssize_t>(cids.size())));
  for (std::size_t i = 0; i < cids.size(); ++i)
    PyTuple_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), new_uint(cids[i]).release());
  return out;
}

template <class Map>
Ref decode_with(const Map& map, PyObject* data, std::string_view label) {
  // Non-bytes-like input fails here with TypeError, before anything is decoded.
  std::string bytes = bytes_from_py(data, label);
  std::vector<std::uint32_t> cids;
  // drain appends every CID the decoder yields to `cids`, in input order.
  map.decode(bytes).drain(cids);
  return cid_tuple(cids);
}

Ref text_map_to_dict(const std::map<std::string, std::string, std::less<>>& attrs) {
  Ref out = own(PyDict_New());
  for (const auto& [k, v] : attrs) {
    Ref key = new_str(k), value = new_str(v);
    check(PyDict_SetItem(out.get(), key.get(), value.get()));
  }
  return out;
}

// Walks from the root through the code's bytes, making inner dicts as
// needed, and stores the CID under the last byte. A byte that already holds
// a CID where a dict is needed fails the cast.
void insert_code2cid(PyObject* root, std::string_view code, std::uint32_t cid) {
  // An empty code has no last byte to store under, so it leaves the dict unchanged.
  if (code.empty()) return;
  Ref node = Ref::borrow(root);
  // Every byte but the last selects or creates an inner dict; for code "\x81\x40" with CID 633 the
  // result is root[0x81][0x40] = 633.
  for (std::size_t i = 0; i + 1 < code.size(); ++i) {
    Ref key = new_int(static_cast<unsigned char>(code[i]));
    // This returns a borrowed reference, and null both for a missing key and for a failed lookup;
    // PyErr_Occurred below tells the two apart.
    PyObject* next = PyDict_GetItemWithError(node.get(), key.get());
    if (next) {
      if (!PyDict_Check(next)) raise_wrong_type("dict", next);
      node = Ref::borrow(next);
    } else {
      if (PyErr_Occurred()) throw_error();
      Ref inner = own(PyDict_New());
      // The outer dict keeps its own reference, so moving `inner` into `node` still leaves the new
      // dict alive for the next byte.
      check(PyDict_SetItem(node.get(), key.get(), inner.get()));
      node = std::move(inner);
    }
  }
  // SetItem overwrites, so a later mapping of the same code replaces an earlier one.
  Ref key = new_int(static_cast<unsigned char>(code.back()));
  Ref value = new_uint(cid);
  check(PyDict_SetItem(node.get(), key.get(), value.get()));
}

// Reads two bytes big-endian: "\x81\x40" gives 0x8140 = 33088. Callers pass strings of exactly two
// bytes.
std::uint32_t be16(std::string_view b) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[0])) << 8) | static_cast<unsigned char>(b[1]);
}

// Explicit mappings go in first and ranges after, so a range covering an explicit code overwrites
// its CID.
Ref build_code2cid(const font::CMap& cmap) {
  Ref root = own(PyDict_New());
  for (const auto& [code, cid] : cmap.explicit_mappings()) insert_code2cid(root.get(), code, cid);
  for (const auto& [start, end, first] : cmap.range_entries()) {
    // One-byte range: start 0x20, end 0x22, first 1 gives 0x20→1, 0x21→2, 0x22→3; a start above
    // the end adds nothing.
    if (start.size() == 1 && end.size() == 1) {
      const std::uint32_t lo = static_cast<unsigned char>(start[0]), hi = static_cast<unsigned char>(end[0]);
      for (std::uint32_t c = lo; c <= hi; ++c)
        insert_code2cid(root.get(), std::string(1, static_cast<char>(c)), first + (c - lo));
    } else if (start.size() == 2 && end.size() == 2) {
      // Two-byte range over the 16-bit values: 0x8140..0x8142 with first 633 gives codes 81 40, 81
      // 41, 81 42 → 633, 634, 635. The counter is 32 bits wide, so an end of 0xFFFF still stops.
      const std::uint32_t lo = be16(start), hi = be16(end);
      std::string code(2, '\0');
      for (std::uint32_t c = lo; c <= hi; ++c) {
        code[0] = static_cast<char>(c >> 8);
        code[1] = static_cast<char>(c & 0xFF);
        // CIDs wrap at 2^32 as the decoder's do.
        insert_code2cid(root.get(), code, first + (c - lo));
      }
    } else {
      // Ranges of any other length, or with start and end of different lengths, add only the start
      // code with the first CID.
      insert_code2cid(root.get(), start, first);
    }
  }
  return root;
}

template <class Name>
Ref named_repr(const char* kind, const Name* name) {
  std::string text = "<";
  text += kind;
  text += ": ";
  text += name ? *name : std::string("?");
  text += ">";
  return new_str(text);
}

// ---- CMap ----

Ref CMap_new(PyTypeObject* type, Args args) {
  // Binding with no parameters rejects every argument, so a Python-made CMap always starts from
  // the default core map.
  args.bind("CMap", {}, 0);
  return make_as<PyCMap>(type, font::CMap());
}

Ref CMap_decode(PyCMap& self, Args args) {
  Bound a = args.bind("CMap.decode", {"data"}, 1);
  // raw(0) hands the object over unconverted so that bytes_from_py does the type check with this
  // method's label.
  return decode_with(self.inner, a.raw(0), "CMap.decode");
}

Ref CMap_attrs(PyCMap& self) {
  return cached_dict(self.attrs_cache, [&] { return text_map_to_dict(self.inner.attrs); });
}

Ref CMap_code2cid(PyCMap& self) {
  return cached_dict(self.code2cid_cache, [&] { return build_code2cid(self.inner); });
}

Ref CMap_repr(PyCMap& self) { return named_repr("CMap", self.inner.name()); }

// ---- IdentityCMap, IdentityCMapByte ----

Ref IdentityCMap_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("IdentityCMap", {"vertical"}, 0);
  // `vertical` defaults to false when it is not passed.
  return make_as<PyIdentityCMap>(type, PyIdentityCMap{font::IdentityCMap{a.get<bool>(0, false)}});
}

Ref IdentityCMap_decode(PyIdentityCMap& self, Args args) {
  Bound a = args.bind("IdentityCMap.decode", {"data"}, 1);
  return decode_with(self.inner, a.raw(0), "IdentityCMap.decode");
}

Ref IdentityCMapByte_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("IdentityCMapByte", {"vertical"}, 0);
  return make_as<PyIdentityCMapByte>(type, PyIdentityCMapByte{font::IdentityCMapByte{a.get<bool>(0, false)}});
}

Ref IdentityCMapByte_decode(PyIdentityCMapByte& self, Args args) {
  Bound a = args.bind("IdentityCMapByte.decode", {"data"}, 1);
  return decode_with(self.inner, a.raw(0), "IdentityCMapByte.decode");
}

// ---- UnicodeMap ----

Ref UnicodeMap_new(PyTypeObject* type, Args args) {
  args.bind("UnicodeMap", {}, 0);
  return make_as<PyUnicodeMap>(type, PyUnicodeMap{});
}

Ref UnicodeMap_get_unichr(PyUnicodeMap& self, Args args) {
  Bound a = args.bind("UnicodeMap.get_unichr", {"cid"}, 1);
  // A CID the map has no text for returns None.
  std::optional<std::string> text = self.inner.get_unichr(a.get<std::uint32_t>(0));
  return text ? new_str(*text) : none();
}

Ref UnicodeMap_cid2unichr(PyUnicodeMap& self) {
  // The dict is built from `cid2unichr_data`, not from `inner`, in the entries' order; a CID
  // listed twice keeps its later text. A map made by the Python constructor has no entries, so its
  // dict is empty.
  return cached_dict(self.cid2unichr_cache, [&] {
    Ref out = own(PyDict_New());
    for (const auto& [cid, text] : self.cid2unichr_data) {
      Ref key = new_uint(cid), value = new_str(text);
      check(PyDict_SetItem(out.get(), key.get(), value.get()));
    }
    return out;
  });
}

Ref UnicodeMap_repr(PyUnicodeMap& self) {
  // The name shown is the "CMapName" attribute, or "?" when the map has none.
  auto it = self.inner.attrs.find("CMapName");
  return named_repr("UnicodeMap", it == self.inner.attrs.end() ? nullptr : &it->second);
}

}  // namespace

std::string bytes_from_py(PyObject* data, std::string_view label) {
  std::optional<std::string> bytes = copy_byte_buffer(data);
  if (!bytes) raise(PyExc_TypeError, std::string(label) + " expects a bytes-like object");
  return std::move(*bytes);
}

// Each call makes a new object. Predefined and shared-code-range maps become plain CMap copies, so
// Python sees them as the CMap class; IdentityCMap keeps its own class, and every other
// alternative is wrapped as IdentityCMapByte.
Ref dyn_cmap_to_py(const font::DynCMap& cmap) {
  return std::visit(
      [](const auto& m) -> Ref {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, font::CMap>) {
          return PyCMap::from_core(m);
        } else if constexpr (std::is_same_v<M, font::PredefinedCMap>) {
          return PyCMap::from_core(*m.map);
        } else if constexpr (std::is_same_v<M, font::SharedCodeRangeCMap>) {
          return PyCMap::from_core(m.map->to_cmap());
        } else if constexpr (std::is_same_v<M, font::IdentityCMap>) {
          return make<PyIdentityCMap>(PyIdentityCMap{m});
        } else {
          return make<PyIdentityCMapByte>(PyIdentityCMapByte{m});
        }
      },
      cmap.value);
}

Ref PyCMap::from_core(font::CMap m) { return make<PyCMap>(std::move(m)); }

// Visits both cache slots and stops at the first nonzero result, as the collector's protocol
// requires.
int PyCMap::traverse(visitproc visit_fn, void* arg) const {
  if (int rc = visit(attrs_cache, visit_fn, arg)) return rc;
  return visit(code2cid_cache, visit_fn, arg);
}

// Dropping the cached dicts breaks reference cycles through them; the next read of a property
// builds a fresh dict.
void PyCMap::clear() {
  attrs_cache.reset();
  code2cid_cache.reset();
}

ClassSpec PyCMap::class_spec() {
  static PyMethodDef methods[] = {method<CMap_decode>("decode", "decode($self, data)\n--\n\n"), {}};
  static PyGetSetDef getset[] = {property<CMap_attrs>("attrs"), property<CMap_code2cid>("code2cid"), {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<CMap_repr>()}, {0, nullptr}};
  return {.name = "_vantrel.CMap",
          .doc = "CMap()\n--\n\n",
          .constructor = constructor<CMap_new>,
          .methods = methods,
          .getset = getset,
          .slots = slots};
}

ClassSpec PyIdentityCMap::class_spec() {
  static PyMethodDef methods[] = {method<IdentityCMap_decode>("decode", "decode($self, data)\n--\n\n"), {}};
  return {.name = "_vantrel.IdentityCMap",
          .doc = "IdentityCMap(vertical=False)\n--\n\n",
          .constructor = constructor<IdentityCMap_new>,
          .methods = methods};
}

ClassSpec PyIdentityCMapByte::class_spec() {
  static PyMethodDef methods[] = {method<IdentityCMapByte_decode>("decode", "decode($self, data)\n--\n\n"), {}};
  return {.name = "_vantrel.IdentityCMapByte",
          .doc = "IdentityCMapByte(vertical=False)\n--\n\n",
          .constructor = constructor<IdentityCMapByte_new>,
          .methods = methods};
}

// The cache starts empty; `cid2unichr` fills it from `data` on first read.
Ref PyUnicodeMap::from_parts(font::UnicodeMap map, std::vector<std::pair<std::uint32_t, std::string>> data) {
  return make<PyUnicodeMap>(PyUnicodeMap{std::move(map), std::move(data), Ref()});
}

int PyUnicodeMap::traverse(visitproc visit_fn, void* arg) const { return visit(cid2unichr_cache, visit_fn, arg); }

void PyUnicodeMap::clear() { cid2unichr_cache.reset(); }

ClassSpec PyUnicodeMap::class_spec() {
  static PyMethodDef methods[] = {method<UnicodeMap_get_unichr>("get_unichr", "get_unichr($self, cid)\n--\n\n"),
                                  {}};
  static PyGetSetDef getset[] = {property<UnicodeMap_cid2unichr>("cid2unichr"), {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<UnicodeMap_repr>()}, {0, nullptr}};
  return {.name = "_vantrel.UnicodeMap",
          .doc = "UnicodeMap()\n--\n\n",
          .constructor = constructor<UnicodeMap_new>,
          .methods = methods,
          .getset = getset,
          .slots = slots};
}

}  // namespace vantrel::py
