/*
 * Wraps a shared core PDFDocument for Python. A document is opened either from data, through
 * pdf_input_from_py and open_document, or from a path, through open_document_from_path. getobj
 * converts an object once and stores it in resolved_cache, so later calls return the same Python
 * object. The cache mutex is taken only around the lookup and the store, never during conversion,
 * and traverse and clear expose the cache to the garbage collector. The other accessors convert
 * document parts afresh on each call and put a prefix naming what was being fetched in front of
 * core errors.
 */
#include "binding/document/py_document.h"

#include <string>
#include <utility>
#include <vector>

#include "binding/convert/objects.h"
#include "binding/document/inputs.h"
#include "document/page.h"
#include "document/page_labels.h"
#include "document/page_tree.h"
#include "binding/document/py_page.h"
#include "binding/py/binding.h"

namespace vantrel::py {

// Visiting every cached object lets the collector find cycles that run from those objects back to
// this document.
int PyPDFDocument::traverse(visitproc visit_fn, void* arg) const {
  // The mutex is never held while Python code runs, so it is free here.
  std::lock_guard lock(cache_mutex);
  for (const auto& [objid, obj] : resolved_cache)
    if (int r = visit(obj, visit_fn, arg)) return r;
  return 0;
}

void PyPDFDocument::clear() {
  // An empty map is swapped in under the lock. A getobj call that runs while the old entries are
  // released therefore finds nothing and simply converts again.
  std::unordered_map<std::uint32_t, Ref, model::SeededIntHash> dropped;
  {
    std::lock_guard lock(cache_mutex);
    dropped.swap(resolved_cache);
  }
  // Bytes objects refer to nothing, so the decoded cache stays until the
  // document goes.
  // `dropped` ends here, outside the lock: dropping may run Python code.
}

namespace {

// Both PDFDocument_new and from_path ignore their type argument and build the object through make.
Ref wrap(std::shared_ptr<const document::PDFDocument> doc) { return make<PyPDFDocument>(std::move(doc)); }

Ref PDFDocument_new(PyTypeObject*, Args args) {
  // Only data is required; password defaults to an empty string and caching defaults to true.
  Bound a = args.bind("PDFDocument", {"data", "password", "caching"}, 1);
  std::string password = a.get<std::string>(1, "");
  bool caching = a.get<bool>(2, true);
  // A read-only contiguous buffer is shared without a copy, other bytes-like data is copied, and
  // anything else raises TypeError.
  PdfInput input = pdf_input_from_py(a.raw(0));
  return wrap(open_document(std::move(input), password, caching));
}

Ref from_path(PyTypeObject*, Args args) {
  Bound a = args.bind("from_path", {"path", "password", "caching"}, 1);
  std::string path = a.get<std::string>(0);
  std::string password = a.get<std::string>(1, "");
  bool caching = a.get<bool>(2, true);
  return wrap(open_document_from_path(path, password, caching));
}

// Converts a map's values one by one, each with a fresh visited set.
Ref dict_to_py(const model::Dict& dict, const document::PDFDocument& doc, bool resolve_refs, PyObject* py_doc) {
  Ref out = own(PyDict_New());
  for (const auto& [key, value] : dict) {
    Visited visited;
    Ref v = pdf_object_to_py_internal(value, doc, visited, true, resolve_refs, py_doc);
    Ref k = new_str(key);
    check(PyDict_SetItem(out.get(), k.get(), v.get()));
  }
  return out;
}

Ref getobj(PyObject* self_obj, Args args) {
  PyPDFDocument& self = native<PyPDFDocument>(self_obj);
  Bound a = args.bind("getobj", {"objid"}, 1);
  auto objid = a.get<std::uint32_t>(0);
  {
    // A hit returns the very object stored earlier, so a given objid keeps its identity across
    // calls.
    std::lock_guard lock(self.cache_mutex);
    auto it = self.resolved_cache.find(objid);
    if (it != self.resolved_cache.end()) return it->second;
  }
  // The lock is not held from here on: the conversion runs Python code
  // (pdfminer's classes), during which another thread may ask for objects.
  auto inner = self.inner;
  document::SharedObject obj =
      with_prefix("Failed to resolve object: ", [&] { return inner->getobj_shared(objid); });
  Visited visited;
  // resolve_refs is false here, so references inside the object stay references.
  Ref result = pdf_object_to_py_internal(*obj, *inner, visited, true, false, self_obj);
  Ref replaced;
  {
    std::lock_guard lock(self.cache_mutex);
    // Two threads may convert the same objid at once. The later store wins, so whoever received
    // the earlier result holds a different object from the one the cache now returns.
    Ref& slot = self.resolved_cache[objid];
    replaced = std::exchange(slot, result);
  }
  return result;  // `replaced` is dropped outside the lock
}

Ref info(PyObject* self_obj) {
  PyPDFDocument& self = native<PyPDFDocument>(self_obj);
  auto inner = self.inner;
  Ref out = own(PyList_New(0));
  // Info dictionaries are converted with resolve_refs true; trailers and the catalog pass false
  // and keep their references.
  for (const model::Dict& d : inner->info()) check(PyList_Append(out.get(), dict_to_py(d, *inner, true, self_obj).get()));
  return out;
}

Ref xrefs(PyObject* self_obj) {
  PyPDFDocument& self = native<PyPDFDocument>(self_obj);
  auto inner = self.inner;
  Ref out = own(PyList_New(0));
  // Each xref section yields one dict, its trailer, in the order xrefs() gives. xref_fallbacks
  // walks the same sequence, so its flags line up with these dicts.
  for (const document::XRef& x : inner->xrefs())
    check(PyList_Append(out.get(), dict_to_py(x.trailer, *inner, false, self_obj).get()));
  return out;
}

Ref catalog(PyObject* self_obj) {
  PyPDFDocument& self = native<PyPDFDocument>(self_obj);
  auto inner = self.inner;
  return dict_to_py(inner->catalog(), *inner, false, self_obj);
}

Ref xref_objids(PyPDFDocument& self) {
  Ref out = own(PyList_New(0));
  // Produces a list of lists, with one inner list of object numbers for each section that
  // get_xref_objids returns.
  for (const auto& section : self.inner->get_xref_objids()) {
    Ref ids = own(PyList_New(static_cast<Py_ssize_t>(section.size())));
    for (std::size_t i = 0; i < section.size(); ++i)
      PyList_SET_ITEM(ids.get(), static_cast<Py_ssize_t>(i), new_uint(section[i]).release());
    check(PyList_Append(out.get(), ids.get()));
  }
  return out;
}

Ref xref_fallbacks(PyPDFDocument& self) {
  Ref out = own(PyList_New(0));
  for (const document::XRef& x : self.inner->xrefs()) check(PyList_Append(out.get(), new_bool(x.is_fallback).get()));
  return out;
}

// For example, index 3 gives "Failed to get page 3: " in front of the core message.
std::string page_prefix(std::size_t index) { return "Failed to get page " + std::to_string(index) + ": "; }

Ref get_page(PyObject* self_obj, Args args) {
  PyPDFDocument& self = native<PyPDFDocument>(self_obj);
  Bound a = args.bind("get_page", {"index"}, 1);
  auto index = static_cast<std::size_t>(a.get<std::uint64_t>(0));
  auto inner = self.inner;
  document::SharedPage page = with_prefix(page_prefix(index), [&] { return inner->get_page_cached(index); });
  return PyPDFPage::from_core(std::move(page), inner, self_obj);
}

Ref get_pages(PyObject* self_obj) {
  PyPDFDocument& self = native<PyPDFDocument>(self_obj);
  auto inner = self.inner;
  std::vector<std::shared_ptr<const document::PDFPage>> pages;
  document::PageIterator walk = document::PDFPage::create_pages(*inner);
  for (;;) {
    // pages.size() is the index of the page being read, so an error on the fifth page is reported
    // as page 4.
    std::optional<document::PDFPage> page =
        with_prefix(page_prefix(pages.size()), [&] { return walk.next(); });
    if (!page) break;
    pages.push_back(std::make_shared<const document::PDFPage>(std::move(*page)));
  }
  // All core pages are built before any Python object is made, so an error partway through raises
  // without returning a partial list.
  Ref out = own(PyList_New(static_cast<Py_ssize_t>(pages.size())));
  for (std::size_t i = 0; i < pages.size(); ++i)
    PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i),
                    PyPDFPage::from_core(std::move(pages[i]), inner, self_obj).release());
  return out;
}

Ref page_count(PyPDFDocument& self) { return new_uint(self.inner->page_count()); }

Ref get_page_labels(PyPDFDocument& self) {
  auto inner = self.inner;
  // The labels are gathered inside with_prefix, so an error from any next() call gets the prefix,
  // not only one from get_page_labels.
  std::vector<std::string> labels = with_prefix("Failed to get page labels: ", [&] {
    std::vector<std::string> out;
    document::PageLabels it = inner->get_page_labels();
    while (std::optional<std::string> label = it.next()) out.push_back(std::move(*label));
    return out;
  });
  Ref out = own(PyList_New(static_cast<Py_ssize_t>(labels.size())));
  for (std::size_t i = 0; i < labels.size(); ++i)
    PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), new_str(labels[i]).release());
  return out;
}

Ref page_mediaboxes(PyPDFDocument& self) {
  auto inner = self.inner;
  auto boxes = with_prefix("Failed to get mediaboxes: ", [&] { return inner->page_mediaboxes(); });
  Ref out = own(PyList_New(static_cast<Py_ssize_t>(boxes.size())));
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const auto& b = boxes[i];
    // Each box is four numbers packed into a tuple of floats; for example, {0, 0, 612, 792}
    // becomes (0.0, 0.0, 612.0, 792.0).
    PyList_SET_ITEM(out.get(), static_cast<Py_ssize_t>(i), own(Py_BuildValue("(dddd)", b[0], b[1], b[2], b[3])).release());
  }
  return out;
}

}  // namespace

ClassSpec PyPDFDocument::class_spec() {
  // from_path is registered with METH_CLASS, so it is called on the class, as in
  // PDFDocument.from_path(path).
  static PyMethodDef methods[] = {
      method<from_path>("from_path",
                        "from_path($cls, path, password='', caching=True)\n--\n\n"
                        "Create a new PDFDocument from a file path using memory-mapped I/O.\n"
                        "\n"
                        "Args:\n"
                        "    path: Path to PDF file\n"
                        "    password: Optional password for encrypted PDFs (default: empty)\n"
                        "\n"
                        "Returns:\n"
                        "    PDFDocument instance\n"
                        "\n"
                        "Raises:\n"
                        "    ValueError: If the PDF cannot be parsed",
                        METH_CLASS),
      method<getobj>("getobj", "getobj($self, objid)\n--\n\nResolve an indirect object by ID."),
      method<get_page>("get_page", "get_page($self, index)\n--\n\nGet a single page by index."),
      method<get_pages>("get_pages",
                        "get_pages($self)\n--\n\n"
                        "Get an iterator over pages in the document.\n"
                        "\n"
                        "Returns:\n"
                        "    List of PDFPage objects"),
      method<page_count>("page_count", "page_count($self)\n--\n\nGet the total number of pages in the document."),
      method<get_page_labels>("get_page_labels",
                              "get_page_labels($self)\n--\n\nGet page labels for the document (as a list)."),
      method<page_mediaboxes>("page_mediaboxes",
                              "page_mediaboxes($self)\n--\n\nGet mediaboxes for all pages in the document."),
      {}};
  // These are getters with no cache, so every access to info, xrefs or catalog converts again and
  // returns a new object, unlike getobj.
  static PyGetSetDef getset[] = {
      property<info>("info",
                     "Get document info dictionaries.\n"
                     "\n"
                     "Returns:\n"
                     "    List of dictionaries containing document metadata (Producer, Creator, etc.)"),
      property<xrefs>("xrefs", "Get xref trailers as raw PDF objects (references preserved)."),
      property<xref_objids>("xref_objids", "Get object IDs for each xref table."),
      property<xref_fallbacks>("xref_fallbacks", "Get fallback flags for each xref table."),
      property<catalog>("catalog", "Get document catalog dictionary."),
      {}};
  return {.name = "_vantrel.PDFDocument",
          .doc = "PDFDocument(data, password='', caching=True)\n--\n\n"
                 "PDF Document - main entry point for PDF parsing.\n"
                 "\n"
                 "Creates a document from PDF bytes and provides access to pages.",
          .constructor = constructor<PDFDocument_new>,
          .methods = methods,
          .getset = getset};
}

}  // namespace vantrel::py
