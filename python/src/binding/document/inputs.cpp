#include "binding/document/inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "binding/py/binding.h"
#include "binding/py/shared_buffer.h"

namespace vantrel::py {

namespace {

// An acquired buffer, released when the holder drops it.
class BufferView {
 public:
  BufferView() = default;
  BufferView(const BufferView&) = delete;
  BufferView& operator=(const BufferView&) = delete;
  ~BufferView() {
    if (acquired_) PyBuffer_Release(&view_);
  }

  // Acquires a buffer of single unsigned bytes; false (nothing pending)
  // when `obj` has none.
  bool acquire(PyObject* obj) {
    if (PyObject_GetBuffer(obj, &view_, PyBUF_FULL_RO) != 0) {
      PyErr_Clear();
      return false;
    }
    acquired_ = true;
    if (view_.itemsize != 1 || !view_.shape || !view_.strides || !byte_format(view_.format)) {
      PyBuffer_Release(&view_);
      acquired_ = false;
      return false;
    }
    return true;
  }

  Py_buffer& view() { return view_; }
  // The contents in C order.
  std::string copy() {
    std::string out(static_cast<std::size_t>(view_.len), '\0');
    check(PyBuffer_ToContiguous(out.data(), &view_, view_.len, 'C'));
    return out;
  }
  // Hands the acquired buffer over (the caller releases it).
  Py_buffer take() {
    acquired_ = false;
    return view_;
  }

 private:
  static bool byte_format(const char* f) {
    if (!f) return true;  // no format: unsigned bytes
    if (*f == '=' || *f == '>' || *f == '@') ++f;
    return (f[0] == 'B' || f[0] == 'c') && f[1] == '\0';
  }

  Py_buffer view_{};
  bool acquired_ = false;
};

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string read_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  auto fail = [&](int e) { raise(PyExc_ValueError, "failed to read " + path + ": " + std::strerror(e)); };
  if (fd < 0) fail(errno);
  std::string out;
  char chunk[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      fail(e);
    }
    if (n == 0) break;
    out.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// What read() returned: bytes, or another buffer or sequence of byte values.
std::string bytes_from_read_result(PyObject* r) {
  if (PyBytes_Check(r)) return std::string(PyBytes_AS_STRING(r), static_cast<std::size_t>(PyBytes_GET_SIZE(r)));
  if (PyUnicode_Check(r)) raise(PyExc_TypeError, "read() returned str; open the file in binary mode");
  BufferView view;
  if (view.acquire(r)) return view.copy();
  std::vector<std::uint8_t> v = From<std::vector<std::uint8_t>>::convert(r);
  return std::string(v.begin(), v.end());
}

std::optional<std::string> existing_file_str(PyObject* o) {
  if (!o || !PyUnicode_Check(o)) return std::nullopt;
  Py_ssize_t size = 0;
  const char* s = PyUnicode_AsUTF8AndSize(o, &size);
  if (!s) {
    PyErr_Clear();
    return std::nullopt;
  }
  std::string path(s, static_cast<std::size_t>(size));
  if (path.find('\0') != std::string::npos || !is_regular_file(path)) return std::nullopt;
  return path;
}

// Whether no writable view of `obj`'s memory can exist, so that sharing it
// with threads that parse without the GIL is safe: bytes, or an exporter that
// refuses a writable buffer (a read-only mmap). A memoryview is judged by the
// object it views: a read-only view of a bytearray is no promise, since the
// bytearray can still be written.
bool memory_is_immutable(PyObject* obj) {
  for (int hops = 0; obj && PyMemoryView_Check(obj); ++hops) {
    if (hops == 64) return false;
    obj = PyMemoryView_GET_BUFFER(obj)->obj;
  }
  if (!obj) return false;  // memory of unknown origin
  if (PyBytes_Check(obj)) return true;
  Py_buffer probe;
  if (PyObject_GetBuffer(obj, &probe, PyBUF_WRITABLE) == 0) {
    PyBuffer_Release(&probe);
    return false;
  }
  PyErr_Clear();
  return true;
}

}  // namespace

std::optional<std::string> copy_byte_buffer(PyObject* obj) {
  BufferView view;
  if (!view.acquire(obj)) return std::nullopt;
  return view.copy();
}

PdfInput pdf_input_from_py(PyObject* data) {
  BufferView view;
  if (!view.acquire(data)) raise(PyExc_TypeError, "data must be a bytes-like object");
  PdfInput input;
  if (view.view().readonly && PyBuffer_IsContiguous(&view.view(), 'C') && memory_is_immutable(data)) {
    const auto* bytes = static_cast<const std::uint8_t*>(view.view().buf);
    auto len = static_cast<std::size_t>(view.view().len);
    input.kind = PdfInput::Kind::Shared;
    input.shared = model::SharedBytes::from_owner(share_buffer(view.take()), bytes, len);
  } else {
    input.kind = PdfInput::Kind::Owned;
    input.owned = view.copy();
  }
  return input;
}

std::shared_ptr<const document::PDFDocument> open_document(PdfInput input, const std::string& password,
                                                           bool caching) {
  model::SharedBytes bytes = input.kind == PdfInput::Kind::Shared
                                 ? std::move(input.shared)
                                 : model::SharedBytes::from_string(std::move(input.owned));
  return with_prefix("Failed to parse PDF: ", [&] {
    return document::PDFDocument::new_from_bytes_with_cache(std::move(bytes), password, cache_capacity(caching));
  });
}

std::shared_ptr<const document::PDFDocument> open_document_from_path(const std::string& path,
                                                                     const std::string& password, bool caching) {
  // A path cut short at a NUL byte would name another file.
  if (path.find('\0') != std::string::npos) raise(PyExc_ValueError, "Failed to open PDF: embedded null byte");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raise(PyExc_ValueError, std::string("Failed to open PDF: ") + std::strerror(errno));
  ::close(fd);
  model::SharedBytes mapping;
  try {
    mapping = model::map_file(path);
  } catch (const PdfError& e) {
    raise(PyExc_ValueError, "Failed to mmap PDF: " + (e.text().empty() ? e.display() : e.text()));
  }
  return with_prefix("Failed to parse PDF: ", [&] {
    return document::PDFDocument::new_from_mmap_with_cache(std::move(mapping), password, cache_capacity(caching));
  });
}

std::pair<std::string, std::optional<std::string>> read_bytes_and_path(PyObject* fp) {
  {
    BufferView view;
    if (view.acquire(fp)) return {view.copy(), std::nullopt};
  }

  // Path-like: only a str naming an existing regular file counts; anything
  // else falls through to the file-like test.
  {
    Ref os = Ref::steal(PyImport_ImportModule("os"));
    Ref fspath = os ? Ref::steal(PyObject_CallMethod(os.get(), "fspath", "O", fp)) : Ref();
    if (!fspath) PyErr_Clear();
    if (auto path = existing_file_str(fspath.get())) return {read_file(*path), path};
  }

  Ref read = Ref::steal(PyObject_GetAttrString(fp, "read"));
  if (!read) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw_error();
    PyErr_Clear();
    raise(PyExc_TypeError, "expected bytes-like object, file-like object, or path-like");
  }

  std::optional<unsigned long long> position;
  if (Ref pos = Ref::steal(PyObject_CallMethod(fp, "tell", nullptr)); pos && PyLong_Check(pos.get())) {
    unsigned long long v = PyLong_AsUnsignedLongLong(pos.get());
    if (!(v == static_cast<unsigned long long>(-1) && PyErr_Occurred())) position = v;
  }
  PyErr_Clear();

  Ref result = own(PyObject_CallNoArgs(read.get()));
  std::string bytes = bytes_from_read_result(result.get());

  if (position) {
    Ref ignored = Ref::steal(PyObject_CallMethod(fp, "seek", "K", *position));
    PyErr_Clear();
  }

  Ref name = Ref::steal(PyObject_GetAttrString(fp, "name"));
  if (!name) PyErr_Clear();
  return {std::move(bytes), existing_file_str(name.get())};
}

}  // namespace vantrel::py
