/*
 * Wraps the core resource manager for Python. The constructor takes an optional caching flag that
 * defaults to true, the caching property reports it, and get_font returns a numeric font
 * identifier from the core manager. get_font's call into the shared inner manager happens under
 * ExclusiveUse on the object's BorrowFlag.
 */
#include "binding/document/resource_manager.h"

#include <optional>

#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

Ref ResourceManager_new(PyTypeObject* type, Args args) {
  Bound a = args.bind("PDFResourceManager", {"caching"}, 0);
  return make_as<PyPDFResourceManager>(type, a.get<bool>(0, true));
}

Ref caching(PyPDFResourceManager& self) { return new_bool(self.inner.caching_enabled()); }

// The font dictionary's objid attribute when it is a nonzero unsigned 64-bit int.
std::optional<std::uint64_t> objid_of(PyObject* font_dict) {
  // A missing attribute gives a null Ref. A value that is negative, not an int or zero falls
  // through to the cleared error and nullopt.
  Ref attr = Ref::steal(PyObject_GetAttrString(font_dict, "objid"));
  if (attr) {
    try {
      std::uint64_t v = From<std::uint64_t>::convert(attr.get());
      if (v != 0) return v;
    } catch (const Error&) {
    }
  }
  // Clears any AttributeError or conversion error left pending on every failure path.
  PyErr_Clear();
  return std::nullopt;
}

Ref get_font(PyPDFResourceManager& self, Args args) {
  Bound a = args.bind("get_font", {"objid", "spec"}, 2);
  auto objid = a.get<std::optional<std::uint64_t>>(0);
  // An objid of None or 0 falls back to the spec object's objid. For example, get_font(None, spec)
  // with spec.objid == 12 uses 12, and with no usable objid it passes nullopt.
  if (!objid || *objid == 0) objid = objid_of(a.raw(1));
  ExclusiveUse use(self.borrow);
  // The core call receives an empty spec.
  return new_uint(self.inner.get_font(objid, {}));
}

}  // namespace

ClassSpec PyPDFResourceManager::class_spec() {
  static PyMethodDef methods[] = {method<get_font>("get_font", "get_font($self, objid, spec)\n--\n\n"), {}};
  static PyGetSetDef getset[] = {property<caching>("caching"), {}};
  return {.name = "_vantrel.PDFResourceManager",
          .doc = "PDFResourceManager(caching=True)\n--\n\nPDF resource manager, kept for pdfminer compatibility: "
                 "hands out font identifiers.",
          .constructor = constructor<ResourceManager_new>,
          .methods = methods,
          .getset = getset};
}

}  // namespace vantrel::py
