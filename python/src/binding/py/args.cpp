/*
 * Implements the argument binder: bind matches a call's positional and keyword arguments to named
 * parameter slots in a Bound and raises TypeError in the interpreter's wording for surplus,
 * duplicate, unexpected or missing arguments. The Bound holds only borrowed pointers into the
 * call, so it is usable only while the call runs. rethrow_for_argument rewrites a conversion
 * TypeError so that it names the argument and chains the original error, and the Bound member of
 * that name forwards to it with the parameter's name.
 */
#include "binding/py/args.h"

#include <string>

namespace vantrel::py {

namespace {

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'": the interpreter's list style.
std::string quoted_list(const std::array<const char*, Bound::kMaxParams>& names, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    // n == 2 is tested first, so two names get no comma, while three or more get commas and a
    // final ", and ".
    if (i > 0) out += n == 2 ? " and " : (i + 1 == n ? ", and " : ", ");
    out += '\'';
    out += names[i];
    out += '\'';
  }
  return out;
}

[[noreturn]] void raise_surplus(const char* name, std::size_t required, std::size_t count,
                                Py_ssize_t given) {
  // With required 1 of 3 and 4 given, the message reads "f() takes from 1 to 3 positional
  // arguments but 4 were given"; the plural is dropped only for exactly one fixed argument.
  std::string takes = required == count ? std::to_string(count)
                                        : "from " + std::to_string(required) + " to " + std::to_string(count);
  PyErr_Format(PyExc_TypeError, "%s() takes %s positional argument%s but %zd %s given", name, takes.c_str(),
               count == 1 && required == count ? "" : "s", given, given == 1 ? "was" : "were");
  throw Error{};
}

}  // namespace

Bound Args::bind(const char* name, std::initializer_list<const char*> params, std::size_t required) const {
  Bound b;
  b.name_ = name;
  b.count_ = params.size();
  // A parameter list longer than the fixed arrays, or more required than listed, is a programming
  // error rather than a user error.
  if (b.count_ > Bound::kMaxParams || required > b.count_)
    raise_internal_fault(std::string("bad parameter list for ") + name);
  std::size_t k = 0;
  for (const char* p : params) b.params_[k++] = p;

  // Surplus positionals are refused before any value is stored.
  if (static_cast<std::size_t>(nargs_) > b.count_) raise_surplus(name, required, b.count_, nargs_);
  for (Py_ssize_t i = 0; i < nargs_; ++i) b.values_[static_cast<std::size_t>(i)] = args_[i];

  auto bind_keyword = [&](PyObject* key, PyObject* value) {
    if (!PyUnicode_Check(key)) raise(PyExc_TypeError, std::string(name) + "() keywords must be strings");
    for (std::size_t i = 0; i < b.count_; ++i) {
      if (PyUnicode_CompareWithASCIIString(key, b.params_[i]) != 0) continue;
      // A slot already filled, by a positional or an earlier keyword, makes a duplicate.
      if (b.values_[i]) {
        PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", name, b.params_[i]);
        throw Error{};
      }
      b.values_[i] = value;
      return;
    }
    PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", name, key);
    throw Error{};
  };
  if (kwnames_) {
    Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames_);
    // In the fastcall form the keyword values sit right after the positional ones in args_, at
    // index nargs_ + j.
    for (Py_ssize_t j = 0; j < nkw; ++j) bind_keyword(PyTuple_GET_ITEM(kwnames_, j), args_[nargs_ + j]);
  } else if (kwdict_) {
    // The dict is the call's own: nothing else can change it while we read it.
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(kwdict_, &pos, &key, &value)) bind_keyword(key, value);
  }

  std::array<const char*, Bound::kMaxParams> missing{};
  std::size_t nmissing = 0;
  // Only the first `required` slots must be filled; later ones may stay null and are read with a
  // default.
  for (std::size_t i = 0; i < required; ++i)
    if (!b.values_[i]) missing[nmissing++] = b.params_[i];
  if (nmissing > 0) {
    std::string list = quoted_list(missing, nmissing);
    PyErr_Format(PyExc_TypeError, "%s() missing %zu required positional argument%s: %s", name, nmissing,
                 nmissing == 1 ? "" : "s", list.c_str());
    throw Error{};
  }
  return b;
}

void rethrow_for_argument(const char* name) {
  // Any other pending error stays in place and is thrown unchanged.
  if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw_error();
  Ref first = fetch_exception();
  Ref text = own(PyObject_Str(first.get()));
  Ref message = own(PyUnicode_FromFormat("argument '%s': %U", name, text.get()));
  Ref error = own(PyObject_CallOneArg(PyExc_TypeError, message.get()));
  // As `raise TypeError(...) from first` would: cause and context both set.
  PyException_SetContext(error.get(), Ref(first).release());
  PyException_SetCause(error.get(), first.release());
  restore_exception(std::move(error));
  throw Error{};
}

void Bound::rethrow_for_argument(std::size_t i) const { py::rethrow_for_argument(params_[i]); }

void Bound::missing_default(std::size_t i) const {
  // Reached when get or convert without a default reads an absent parameter; bind guarantees only
  // the required ones.
  raise_internal_fault(std::string(name_) + "(): parameter '" + params_[i] + "' read without a default");
}

}  // namespace vantrel::py
