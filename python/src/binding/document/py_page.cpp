/*
 * Wraps one core page as a Python PDFPage object. The constructor copies the page's id, boxes,
 * rotation and label into plain fields. The attrs, resources and annots properties are converted
 * from the core page only on first read, then cached in three LazySlot fields. The core page and
 * document are kept as shared pointers so those late conversions can still resolve objects.
 * traverse and clear expose the cached Python values and the owning Python document to the garbage
 * collector.
 */
#include "binding/document/py_page.h"

#include <utility>

#include "binding/convert/objects.h"
#include "binding/py/binding.h"
#include "utils/numeric.h"

namespace vantrel::py {

// Members are initialized in header declaration order, and the copied fields are declared before
// `core`. So every read of `page->...` happens before `page` is moved into `core`.
PyPDFPage::PyPDFPage(std::shared_ptr<const document::PDFPage> page, std::shared_ptr<const document::PDFDocument> d,
                     Ref python_doc)
    : pageid(page->pageid),
      mediabox(page->mediabox),
      cropbox(page->cropbox),
      bleedbox(page->bleedbox),
      trimbox(page->trimbox),
      artbox(page->artbox),
      rotate(page->rotate),
      label(page->label),
      core(std::move(page)),
      doc(std::move(d)),
      py_doc(std::move(python_doc)) {}

Ref PyPDFPage::from_core(std::shared_ptr<const document::PDFPage> page,
                         std::shared_ptr<const document::PDFDocument> doc, PyObject* py_doc) {
  // The caller's `py_doc` pointer is wrapped with Ref::borrow and kept in the `py_doc` field.
  // traverse and clear visit and drop it alongside the cached slots.
  return make<PyPDFPage>(std::move(page), std::move(doc), Ref::borrow(py_doc));
}

int PyPDFPage::traverse(visitproc visit_fn, void* arg) const {
  // Each slot is read under its own mutex. Visiting stops at the first nonzero visitor result, as
  // the GC protocol requires, and the Python document is visited last.
  for (const LazySlot* slot : {&annots_list, &attrs_dict, &resources_dict}) {
    std::lock_guard lock(slot->mutex);
    if (int r = visit(slot->value, visit_fn, arg)) return r;
  }
  return visit(py_doc, visit_fn, arg);
}

void PyPDFPage::clear() {
  // Values are moved out under each slot's lock and released only when `dropped` is destroyed at
  // return. Any Python code a destructor runs therefore runs with no slot mutex held. The four
  // entries are the three slots plus py_doc.
  Ref dropped[4];
  int i = 0;
  for (LazySlot* slot : {&annots_list, &attrs_dict, &resources_dict}) {
    std::lock_guard lock(slot->mutex);
    dropped[i++] = std::exchange(slot->value, Ref());
  }
  dropped[3] = std::exchange(py_doc, Ref());
  // `dropped` goes out of scope here, after every lock is released.
}

namespace {

Ref box(const std::optional<document::Box>& b) {
  // An absent box gives None. A present one becomes a 4-tuple of floats, e.g. {0, 0, 612, 792} ->
  // (0.0, 0.0, 612.0, 792.0).
  if (!b) return none();
  return own(Py_BuildValue("(dddd)", (*b)[0], (*b)[1], (*b)[2], (*b)[3]));
}

Ref get_pageid(PyPDFPage& self) { return new_uint(self.pageid); }
Ref get_mediabox(PyPDFPage& self) { return box(self.mediabox); }
Ref get_cropbox(PyPDFPage& self) { return box(self.cropbox); }
Ref get_bleedbox(PyPDFPage& self) { return box(self.bleedbox); }
Ref get_trimbox(PyPDFPage& self) { return box(self.trimbox); }
Ref get_artbox(PyPDFPage& self) { return box(self.artbox); }
Ref get_rotate(PyPDFPage& self) { return new_int(self.rotate); }
Ref get_label(PyPDFPage& self) { return self.label ? new_str(*self.label) : none(); }

// The slot's value, or `build()` stored in it. A failed build gives
// `fallback()` and stores nothing, so the next access tries again. When two
// threads build at once, the first store wins and both return it.
template <class Build, class Fallback>
Ref ensure(LazySlot& slot, Build&& build, Fallback&& fallback) {
  {
    std::lock_guard lock(slot.mutex);
    if (slot.value) return slot.value;
  }
  // The lock is not held while building, because build runs Python conversion code that may
  // reenter this page from the same or another thread.
  Ref built;
  try {
    built = build();
  } catch (const Error&) {
    PyErr_Clear();
    return fallback();
  }
  std::lock_guard lock(slot.mutex);
  // If another thread stored a value first, this thread's `built` is discarded when it goes out of
  // scope.
  if (!slot.value) slot.value = built;
  return slot.value;
}

Ref convert_map(const model::Dict& map, const PyPDFPage& self, bool resolve_refs) {
  Ref out = own(PyDict_New());
  for (const auto& [key, value] : map) {
    // Each top-level value gets a fresh Visited set, so cycle tracking does not carry over between
    // entries. A failing PyDict_SetItem raises through check.
    Visited visited;
    Ref v = pdf_object_to_py_internal(value, *self.doc, visited, false, resolve_refs, self.py_doc.get());
    Ref k = new_str(key);
    check(PyDict_SetItem(out.get(), k.get(), v.get()));
  }
  return out;
}

Ref empty_dict() { return own(PyDict_New()); }
Ref empty_list() { return own(PyList_New(0)); }

Ref get_attrs(PyPDFPage& self) {
  // Attributes are converted with references resolved. Resources use resolve_refs false, so
  // indirect entries stay as references.
  return ensure(self.attrs_dict, [&] { return convert_map(self.core->attrs, self, true); }, empty_dict);
}

Ref get_resources(PyPDFPage& self) {
  return ensure(self.resources_dict, [&] { return convert_map(self.core->resources, self, false); }, empty_dict);
}

Ref get_annots(PyPDFPage& self) {
  return ensure(
      self.annots_list,
      [&] {
        Ref out = empty_list();
        // A page without an annotations entry yields an empty list, which is cached like any other
        // result.
        if (!self.core->annots) return out;
        model::PDFObject entry = *self.core->annots;
        // An indirect annotations entry is followed once. If getobj throws, the entry stays a
        // reference, the array test below fails, and the cached list is empty.
        if (const model::PDFObjRef* ref = entry.if_ref()) {
          try {
            entry = self.doc->getobj(ref->objid);
          } catch (const PdfError&) {
            // go on with the reference, which is not an array
          }
        }
        if (const model::Array* items = entry.if_array()) {
          for (const model::PDFObject& item : *items) {
            Visited visited;
            Ref v = pdf_object_to_py(item, *self.doc, visited);
            // Items that convert to None are left out of the list, so its length can be smaller
            // than the array's.
            if (v.get() != Py_None) check(PyList_Append(out.get(), v.get()));
          }
        }
        return out;
      },
      empty_list);
}

// Gives "PDFPage(pageid=<id>, mediabox=Some((<x0>, <y0>, <x1>, <y1>)), rotate=<deg>)". Each number
// is formatted by format_shortest_debug, and the form is "mediabox=None" when there is no media
// box.
Ref repr(PyPDFPage& self) {
  std::string box = "None";
  if (self.mediabox) {
    const auto& b = *self.mediabox;
    box = "Some((";
    for (std::size_t i = 0; i < b.size(); ++i) {
      if (i != 0) box += ", ";
      box += utils::format_shortest_debug(b[i]);
    }
    box += "))";
  }
  return new_str("PDFPage(pageid=" + std::to_string(self.pageid) + ", mediabox=" + box +
                 ", rotate=" + std::to_string(self.rotate) + ")");
}

}  // namespace

ClassSpec PyPDFPage::class_spec() {
  static PyGetSetDef getset[] = {
      property<get_pageid>("pageid", "Page object ID"),
      property<get_mediabox>("mediabox", "Media box (physical page size) as (x0, y0, x1, y1)"),
      property<get_cropbox>("cropbox", "Crop box (if different from mediabox)"),
      property<get_bleedbox>("bleedbox", "Bleed box (printing bleed area)"),
      property<get_trimbox>("trimbox", "Trim box (finished page size)"),
      property<get_artbox>("artbox", "Art box (meaningful content area)"),
      property<get_rotate>("rotate", "Page rotation in degrees"),
      property<get_label>("label", "Page label (logical page number)"),
      property<get_attrs>("attrs", "Get page attributes dict (resolved)"),
      property<get_annots>("annots", "Get page annotations as list of dicts"),
      property<get_resources>("resources", "Get page resources dict (resolved)"),
      {}};
  static PyType_Slot slots[] = {{Py_tp_repr, unary_slot<repr>()}, {0, nullptr}};
  return {.name = "_vantrel.PDFPage",
          .doc = "PDF Page - represents a single page in a PDF document.",
          .getset = getset,
          .slots = slots};
}

}  // namespace vantrel::py
