// Test builds only: a private module attribute that analyses the pages of
// PDF bytes and returns them as LTPage objects, so that the layout classes
// can be tested before and apart from the extraction functions. Not listed
// in __all__, absent from released builds.
#include "binding/testing/module_hooks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/high_level.h"
#include "api/options.h"
#include "api/worker_pool.h"
#include "binding/layout/to_python.h"
#include "binding/params/py_laparams.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

Ref layout_pages_for_tests(PyObject*, Args args) {
  Bound a = args.bind("_layout_pages_for_tests", {"data", "laparams"}, 1);
  std::string data = a.convert(0, [](PyObject* o) {
    char* p = nullptr;
    Py_ssize_t n = 0;
    check(PyBytes_AsStringAndSize(o, &p, &n));
    return std::string(p, static_cast<std::size_t>(n));
  });
  api::ExtractOptions options;
  if (a.has(1)) options.laparams = checked_laparams(a.convert(1, laparams_argument));
  std::vector<layout::LTPage> pages = without_gil([&] {
    std::vector<layout::LTPage> out;
    api::PageStream stream = api::high_level::extract_pages_stream(std::string_view(data), options);
    while (auto r = stream.next()) {
      if (auto* err = std::get_if<PdfError>(&*r)) throw *err;
      out.push_back(std::move(std::get<layout::LTPage>(*r)));
    }
    return out;
  });
  Ref list = own(PyList_New(0));
  for (layout::LTPage& p : pages) check(PyList_Append(list.get(), ltpage_to_py(std::move(p)).get()));
  return list;
}

// Lets `allowed` more threads of the core start and makes the later ones
// fail as they do when memory runs out; None lifts the limit.
Ref thread_starts_for_tests(PyObject*, Args args) {
  Bound a = args.bind("_thread_starts_for_tests", {"allowed"}, 1);
  api::set_thread_starts_for_tests(a.get<std::optional<std::uint64_t>>(0));
  return none();
}

// How the core's thread-storage claims went so far, as a dict of counts:
// "had" (the block was there), "made" (the claim made it), "first_use"
// (left to the C library).
Ref thread_storage_claims_for_tests(PyObject*) {
  const api::ThreadStorageClaims c = api::thread_storage_claims_for_tests();
  Ref d = own(PyDict_New());
  check(PyDict_SetItemString(d.get(), "had", new_uint(c.had).get()));
  check(PyDict_SetItemString(d.get(), "made", new_uint(c.made).get()));
  check(PyDict_SetItemString(d.get(), "first_use", new_uint(c.first_use).get()));
  return d;
}

// Makes the core's pools start `count` workers whatever the CPUs; None:
// as many as the CPUs the process may use.
Ref thread_count_for_tests(PyObject*, Args args) {
  Bound a = args.bind("_thread_count_for_tests", {"count"}, 1);
  api::set_thread_count_for_tests(a.get<std::optional<std::uint64_t>>(0));
  return none();
}

// Makes the core's thread-storage claims read `version` as the C library's
// release; None: the real one.
Ref thread_storage_libc_version_for_tests(PyObject*, Args args) {
  Bound a = args.bind("_thread_storage_libc_version_for_tests", {"version"}, 1);
  // The claims read it for as long as it is set: kept here, never freed.
  static std::string version;
  PyObject* v = a.raw(0);
  if (v == Py_None) {
    api::set_thread_storage_libc_version_for_tests(nullptr);
    return none();
  }
  const char* text = PyUnicode_AsUTF8(v);
  if (text == nullptr) throw_error();
  api::set_thread_storage_libc_version_for_tests(nullptr);
  version = text;
  api::set_thread_storage_libc_version_for_tests(version.c_str());
  return none();
}

PyMethodDef g_def = method<layout_pages_for_tests>("_layout_pages_for_tests",
                                                    "_layout_pages_for_tests(data, laparams=None)\n--\n\n");
PyMethodDef g_threads_def = method<thread_starts_for_tests>("_thread_starts_for_tests",
                                                            "_thread_starts_for_tests(allowed)\n--\n\n");
PyMethodDef g_count_def = method<thread_count_for_tests>("_thread_count_for_tests",
                                                         "_thread_count_for_tests(count)\n--\n\n");
PyMethodDef g_claims_def = method<thread_storage_claims_for_tests>("_thread_storage_claims_for_tests",
                                                                   "_thread_storage_claims_for_tests()\n--\n\n");
PyMethodDef g_version_def = method<thread_storage_libc_version_for_tests>(
    "_thread_storage_libc_version_for_tests", "_thread_storage_libc_version_for_tests(version)\n--\n\n");

}  // namespace

void add_layout_test_hook(PyObject* m) {
  Ref fn = own(PyCFunction_NewEx(&g_def, m, nullptr));
  check(PyObject_SetAttrString(m, "_layout_pages_for_tests", fn.get()));
  Ref threads = own(PyCFunction_NewEx(&g_threads_def, m, nullptr));
  check(PyObject_SetAttrString(m, "_thread_starts_for_tests", threads.get()));
  Ref count = own(PyCFunction_NewEx(&g_count_def, m, nullptr));
  check(PyObject_SetAttrString(m, "_thread_count_for_tests", count.get()));
  Ref claims = own(PyCFunction_NewEx(&g_claims_def, m, nullptr));
  check(PyObject_SetAttrString(m, "_thread_storage_claims_for_tests", claims.get()));
  Ref version = own(PyCFunction_NewEx(&g_version_def, m, nullptr));
  check(PyObject_SetAttrString(m, "_thread_storage_libc_version_for_tests", version.get()));
}

}  // namespace vantrel::py
