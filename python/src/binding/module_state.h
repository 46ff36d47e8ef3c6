// The Python objects the module keeps for the life of the process, in one
// record. The module serves one interpreter (module.cpp refuses any other)
// and is never unloaded; nothing here is ever released, since worker
// threads that outlive a call may still reach it.
//
//   check(PyDict_SetItem(dict, interned(Name::kX0), value));
//   PyObject* cls = imported(Import::kPSLiteral);
//
// Attribute, key and method names are interned once, when the module is
// initialised, and read without a check afterwards. Objects of other
// modules are imported on first use, so that `import _vantrel` does not
// import asyncio or pdfminer. The interning tables of PSLiteral and
// PSKeyword grow with the names met (convert/names.cpp keeps their rules).
// Kept elsewhere on purpose: each binding type's class object, beside the
// type (py/classes.h), and the internal-fault class of the binding layer
// (py/errors.cpp), which the test-hook module shares.
#pragma once

#include <cstddef>

#include "binding/py/capi.h"

namespace vantrel::py {

#define VANTREL_INTERNED_NAMES(X)                                                                     \
  /* keys of the layout items' dictionaries */                                                        \
  X(kX0, "x0") X(kY0, "y0") X(kX1, "x1") X(kY1, "y1") X(kWidth, "width") X(kHeight, "height")          \
  X(kBbox, "bbox") X(kAdv, "adv") X(kSize, "size") X(kFontname, "fontname") X(kMatrix, "matrix")       \
  X(kUpright, "upright") X(kMcid, "mcid") X(kTag, "tag") X(kText, "text")                              \
  X(kNonStrokingColor, "non_stroking_color") X(kStrokingColor, "stroking_color")                       \
  X(kLinewidth, "linewidth") X(kStroke, "stroke") X(kFill, "fill") X(kEvenodd, "evenodd") X(kPts, "pts") \
  X(kName, "name") X(kSrcsize, "srcsize") X(kImagemask, "imagemask") X(kBits, "bits")                  \
  X(kColorspace, "colorspace")                                                                        \
  /* the converters' output file */                                                                   \
  X(kWrite, "write") X(kFlush, "flush")                                                               \
  /* asyncio loops and futures */                                                                     \
  X(kCreateFuture, "create_future") X(kSetResult, "set_result") X(kResult, "result") X(kDone, "done")  \
  X(kAddReader, "add_reader") X(kRemoveReader, "remove_reader")                                       \
  X(kCallSoonThreadsafe, "call_soon_threadsafe") X(kAsyncioFutureBlocking, "_asyncio_future_blocking")

#define VANTREL_IMPORTS(X)                                                    \
  X(kAbcSequence, "collections.abc", "Sequence")                              \
  X(kGetRunningLoop, "asyncio", "get_running_loop")                           \
  X(kSimpleNamespace, "types", "SimpleNamespace")                             \
  X(kPSLiteral, "pdfminer.psparser", "PSLiteral")                             \
  X(kPDFObjRef, "pdfminer.pdftypes", "PDFObjRef")                             \
  X(kPSEOF, "pdfminer.psexceptions", "PSEOF")                                 \
  X(kPSSyntaxError, "pdfminer.psexceptions", "PSSyntaxError")

enum class Name : unsigned {
#define VANTREL_X(id, text) id,
  VANTREL_INTERNED_NAMES(VANTREL_X)
#undef VANTREL_X
  kCount
};

enum class Import : unsigned {
#define VANTREL_X(id, module, attr) id,
  VANTREL_IMPORTS(VANTREL_X)
#undef VANTREL_X
  kCount
};

struct InternTable;  // convert/names.cpp

struct ModuleState {
  PyObject* module = nullptr;  // the module itself, once made
  PyObject* names[static_cast<std::size_t>(Name::kCount)] = {};
  PyObject* imports[static_cast<std::size_t>(Import::kCount)] = {};
  InternTable* keywords = nullptr;  // PSKeyword by name bytes
  InternTable* literals = nullptr;  // PSLiteral by name bytes
};

// The one record (never destroyed).
ModuleState& module_state() noexcept;

// Interns the names; called once by the module initialiser. Throws Error.
void init_module_state();

// An interned name (borrowed).
inline PyObject* interned(Name n) noexcept { return module_state().names[static_cast<std::size_t>(n)]; }

// The imported object (borrowed); raises when the import fails, and tries
// again next time.
PyObject* imported(Import which);

}  // namespace vantrel::py
