/*
 * Keeps the module's process-wide record of interned names and lazily imported objects. The text
 * and path tables are expanded from the same X-macro lists as the Name and Import enums, so entry
 * i of each table matches enum value i.
 */
#include "binding/module_state.h"

#include "binding/py/errors.h"
#include "binding/py/ref.h"

namespace vantrel::py {

namespace {

constexpr const char* kNameTexts[] = {
#define VANTREL_X(id, text) text,
    VANTREL_INTERNED_NAMES(VANTREL_X)
#undef VANTREL_X
};

struct ImportPath {
  const char* module;
  const char* attr;
};

constexpr ImportPath kImportPaths[] = {
#define VANTREL_X(id, module, attr) {module, attr},
    VANTREL_IMPORTS(VANTREL_X)
#undef VANTREL_X
};

}  // namespace

ModuleState& module_state() noexcept {
  // Allocated once and never deleted, so no destructor runs at exit while worker threads may still
  // read it.
  static ModuleState* state = new ModuleState;
  return *state;
}

void init_module_state() {
  ModuleState& s = module_state();
  for (std::size_t i = 0; i < std::size(kNameTexts); ++i) {
    // Filled slots are skipped, so a call after a partial failure interns only the rest.
    if (s.names[i]) continue;
    PyObject* name = PyUnicode_InternFromString(kNameTexts[i]);
    if (!name) throw_error();
    s.names[i] = name;
  }
}

PyObject* imported(Import which) {
  PyObject*& slot = module_state().imports[static_cast<std::size_t>(which)];
  // On a failed import or lookup the slot stays null, so the next call tries again.
  if (slot) return slot;
  const ImportPath& path = kImportPaths[static_cast<std::size_t>(which)];
  Ref module = own(PyImport_ImportModule(path.module));
  Ref object = own(PyObject_GetAttrString(module.get(), path.attr));
  // The import ran Python code; another thread may have filled the slot.
  if (!slot) slot = object.release();
  return slot;
}

}  // namespace vantrel::py
