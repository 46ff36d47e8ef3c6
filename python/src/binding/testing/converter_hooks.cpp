// Test builds only: the core converters run on LTPage objects with an
// in-memory writer that keeps every write apart, as the oracle of the
// converter classes (same bytes, same number of writes), and a page object
// without its core page, for the rebuild of pages from their items. Set on
// the module outside __all__; absent from released builds.
#include "binding/testing/module_hooks.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/hocr_converter.h"
#include "converter/html_converter.h"
#include "converter/text_converter.h"
#include "converter/xml_converter.h"
#include "binding/layout/from_python.h"
#include "binding/layout/to_python.h"
#include "binding/py/binding.h"

namespace vantrel::py {

namespace {

class RecordingWriter final : public interp::ByteWriter {
 public:
  explicit RecordingWriter(std::vector<std::string>* out) : out_(out) {}
  bool write_all(std::string_view bytes) override {
    if (!bytes.empty()) out_->emplace_back(bytes);
    return true;
  }
  bool flush() override { return true; }

 private:
  std::vector<std::string>* out_;
};

// The kept core pages as they are (no copy), rebuilt ones for the others.
std::vector<std::shared_ptr<const layout::LTPage>> pages_of(PyObject* list) {
  std::vector<std::shared_ptr<const layout::LTPage>> pages;
  Ref seq = own(PySequence_Fast(list, "pages must be a sequence"));
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq.get()); ++i) {
    PyLTPage* p = ltpage_of(PySequence_Fast_GET_ITEM(seq.get(), i));
    if (!p) raise(PyExc_TypeError, "pages must hold LTPage objects");
    pages.push_back(p->core ? p->core : std::make_shared<const layout::LTPage>(py_ltpage_to_core(*p)));
  }
  return pages;
}

// Every page, then the closing part.
template <class Conv>
void render(Conv& conv, const std::vector<std::shared_ptr<const layout::LTPage>>& pages) {
  for (const auto& p : pages) conv.receive_layout(*p);
  conv.close();
}

// _core_convert_for_tests(kind, pages, showpageno=False, stripcontrol=False,
//   scale=1.0, fontscale=1.0, layoutmode="normal", debug=0) -> list of bytes:
// construction, every page, then close, as the Python classes do it.
Ref core_convert_for_tests(PyObject*, Args args) {
  Bound a = args.bind("_core_convert_for_tests",
                      {"kind", "pages", "showpageno", "stripcontrol", "scale", "fontscale", "layoutmode", "debug"},
                      2);
  std::string kind = a.get<std::string>(0);
  std::vector<std::shared_ptr<const layout::LTPage>> pages = pages_of(a.raw(1));
  std::vector<std::string> chunks;
  auto writer = [&] { return std::make_unique<RecordingWriter>(&chunks); };
  if (kind == "text") {
    converter::TextConverter c(writer(), "utf-8", 1, std::nullopt, a.get<bool>(2, false));
    render(c, pages);
  } else if (kind == "xml") {
    converter::XMLConverter c(writer(), "utf-8", 1, std::nullopt, a.get<bool>(3, false));
    render(c, pages);
  } else if (kind == "hocr") {
    converter::HOCRConverter c(writer(), "utf-8", 1, std::nullopt, a.get<bool>(3, false));
    render(c, pages);
  } else if (kind == "html") {
    auto debug = a.get<std::int32_t>(7, 0);
    double scale = a.get<double>(4, 1.0);
    double fontscale = a.get<double>(5, 1.0);
    converter::HTMLConverter c(writer(), "utf-8", 1, std::nullopt);
    c.set_scale(scale);
    c.set_fontscale(fontscale);
    c.set_layoutmode(a.get<std::string>(6, "normal"));
    c.set_showpageno(a.get<bool>(2, true));
    if (debug > 0) {
      c.set_rect_colors(converter::HTMLConverter::debug_rect_colors());
      c.set_text_colors(converter::HTMLConverter::debug_text_colors());
    }
    render(c, pages);
  } else {
    raise(PyExc_ValueError, "unknown kind");
  }
  Ref out = own(PyList_New(0));
  for (const std::string& s : chunks) check(PyList_Append(out.get(), new_bytes(s).get()));
  return out;
}

// _page_without_core_for_tests(page) -> an LTPage holding the page's
// converted items but not its core page.
Ref page_without_core_for_tests(PyObject*, Args args) {
  Bound a = args.bind("_page_without_core_for_tests", {"page"}, 1);
  PyLTPage* src = ltpage_of(a.raw(0));
  if (!src) raise(PyExc_TypeError, "expected LTPage");
  auto items = std::make_shared<std::vector<PyLTItem>>();
  if (PyLTItemList stored = src->stored_items()) {
    *items = *stored;
  } else if (src->core) {
    for (const layout::LTItem& item : src->core->container.items) items->push_back(ltitem_to_py(item, src->core));
  }
  Ref obj = make<PyLTPage>();
  PyLTPage& page = native<PyLTPage>(obj.get());
  page.pageid = src->pageid;
  page.rotate = src->rotate;
  page.bbox = src->bbox;
  page.items = std::move(items);
  return obj;
}

PyMethodDef g_convert_def = method<core_convert_for_tests>(
    "_core_convert_for_tests",
    "_core_convert_for_tests(kind, pages, showpageno=False, stripcontrol=False, scale=1.0, fontscale=1.0, "
    "layoutmode='normal', debug=0)\n--\n\n");
PyMethodDef g_rebuild_def =
    method<page_without_core_for_tests>("_page_without_core_for_tests", "_page_without_core_for_tests(page)\n--\n\n");

}  // namespace

void add_converter_test_hooks(PyObject* m) {
  for (PyMethodDef* def : {&g_convert_def, &g_rebuild_def}) {
    Ref fn = own(PyCFunction_NewEx(def, m, nullptr));
    check(PyObject_SetAttrString(m, def->ml_name, fn.get()));
  }
}

}  // namespace vantrel::py
