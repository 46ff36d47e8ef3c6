#include "binding/font/cmapdb.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "font/cmap_data.h"
#include "binding/font/cmaps.h"
#include "font/predefined_cmaps.h"
#include "binding/py/binding.h"
#include "utils/text.h"

namespace vantrel::py {

namespace {

namespace fs = std::filesystem;

// Where the CMap data files are, in search order: the directory CMAP_PATH
// names (its value at the call; /usr/share/pdfminer/ when it is unset or not
// valid UTF-8), then the "cmap" folder beside the file of the pdfminer
// package. `package` says how the package is looked up:
// - Import: CMapDB's loads. The package is imported before anything is
//   searched, so a missing package (or an unreadable __file__) fails every
//   load alike, with the import's own exception.
// - Find: the fonts' list, taken once when the module is imported. The
//   package is only located, not run (importing it costs several times the
//   module's own import), and left out when it is not installed.
enum class Package { Import, Find };

std::optional<fs::path> package_file(Package package) {
  if (package == Package::Import) {
    Ref module = own(PyImport_ImportModule("pdfminer"));
    Ref file = own(PyObject_GetAttrString(module.get(), "__file__"));
    return fs::path(From<std::string>::convert(file.get()));
  }
  Ref util = Ref::steal(PyImport_ImportModule("importlib.util"));
  Ref spec = util ? Ref::steal(PyObject_CallMethod(util.get(), "find_spec", "s", "pdfminer")) : Ref();
  // A module spec's origin is what the module's __file__ will be.
  Ref origin = spec && spec.get() != Py_None ? Ref::steal(PyObject_GetAttrString(spec.get(), "origin")) : Ref();
  std::optional<fs::path> out;
  if (origin && PyUnicode_Check(origin.get())) {
    Py_ssize_t size = 0;
    if (const char* text = PyUnicode_AsUTF8AndSize(origin.get(), &size))
      out = fs::path(std::string(text, static_cast<std::size_t>(size)));
  }
  PyErr_Clear();
  return out;
}

std::vector<fs::path> cmap_directories(Package package) {
  const char* env = std::getenv("CMAP_PATH");
  std::vector<fs::path> dirs;
  dirs.emplace_back(env && utils::valid_utf8(env) ? std::string(env) : std::string("/usr/share/pdfminer/"));
  if (std::optional<fs::path> file = package_file(package)) dirs.push_back(file->parent_path() / "cmap");
  return dirs;
}

std::string without_nul(std::string name) {
  std::erase(name, '\0');
  return name;
}

// KeyError "CMap not found: <name>" for a missing file, ValueError with the
// loader's message for everything else.
template <class F>
decltype(auto) loading(F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (const PdfError& e) {
    if (e.kind() == ErrorKind::CMapNotFound) raise(PyExc_KeyError, e.display());
    raise(PyExc_ValueError, e.text());
  }
}

std::string name_arg(const Args& args, const char* who) {
  Bound a = args.bind(who, {"name"}, 1);
  return a.get<std::string>(0);
}

Ref is_identity_cmap(PyTypeObject*, Args args) {
  return new_bool(font::CMapDB::is_identity_cmap(name_arg(args, "CMapDB.is_identity_cmap")));
}

Ref is_identity_cmap_byte(PyTypeObject*, Args args) {
  return new_bool(font::CMapDB::is_identity_cmap_byte(name_arg(args, "CMapDB.is_identity_cmap_byte")));
}

Ref is_cjk_2byte_cmap(PyTypeObject*, Args args) {
  return new_bool(font::CMapDB::is_cjk_2byte_cmap(name_arg(args, "CMapDB.is_cjk_2byte_cmap")));
}

Ref is_vertical(PyTypeObject*, Args args) {
  return new_bool(font::CMapDB::is_vertical(name_arg(args, "CMapDB.is_vertical")));
}

Ref get_cmap(PyTypeObject*, Args args) {
  const std::string name = without_nul(name_arg(args, "CMapDB.get_cmap"));
  const bool vertical = font::CMapDB::is_vertical(name);
  if (font::CMapDB::is_identity_cmap(name)) return make<PyIdentityCMap>(PyIdentityCMap{{vertical}});
  if (font::CMapDB::is_identity_cmap_byte(name)) return make<PyIdentityCMapByte>(PyIdentityCMapByte{{vertical}});
  std::vector<fs::path> dirs = cmap_directories(Package::Import);
  return PyCMap::from_core(loading([&] { return font::load_cmap_json(dirs, name).to_cmap(name); }));
}

Ref get_unicode_map(PyTypeObject*, Args args) {
  Bound a = args.bind("CMapDB.get_unicode_map", {"name", "vertical"}, 1);
  const std::string name = without_nul(a.get<std::string>(0));
  const bool vertical = a.get<bool>(1, false);
  std::vector<fs::path> dirs = cmap_directories(Package::Import);
  font::UnicodeMapData data = loading(
      [&] { return font::load_cmap_json(dirs, "to-unicode-" + name).to_unicode_map(name, vertical); });
  return PyUnicodeMap::from_parts(std::move(data.map), std::move(data.entries));
}

}  // namespace

void install_font_data_directories() {
  font::set_predefined_cmap_directories(cmap_directories(Package::Find));
}

ClassSpec PyCMapDB::class_spec() {
  static PyMethodDef methods[] = {
      method<is_identity_cmap>("is_identity_cmap", "is_identity_cmap($cls, name)\n--\n\n", METH_CLASS),
      method<is_identity_cmap_byte>("is_identity_cmap_byte", "is_identity_cmap_byte($cls, name)\n--\n\n",
                                    METH_CLASS),
      method<is_cjk_2byte_cmap>("is_cjk_2byte_cmap", "is_cjk_2byte_cmap($cls, name)\n--\n\n", METH_CLASS),
      method<is_vertical>("is_vertical", "is_vertical($cls, name)\n--\n\n", METH_CLASS),
      method<get_cmap>("get_cmap", "get_cmap($cls, name)\n--\n\n", METH_CLASS),
      method<get_unicode_map>("get_unicode_map", "get_unicode_map($cls, name, vertical=False)\n--\n\n",
                              METH_CLASS),
      {}};
  return {.name = "_vantrel.CMapDB", .methods = methods};
}

}  // namespace vantrel::py
