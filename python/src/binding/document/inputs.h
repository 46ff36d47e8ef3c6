// How PDF data given from Python reaches the core: a read-only C-contiguous
// buffer is shared without a copy (the buffer stays acquired while any core
// holder of the bytes lives), anything else bytes-like is copied; a path is
// memory-mapped; parser inputs may also be a path-like or file-like object.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "document/document.h"
#include "model/shared_bytes.h"
#include "binding/py/capi.h"

namespace vantrel::py {

struct PdfInput {
  enum class Kind { Shared, Owned };
  Kind kind = Kind::Owned;
  model::SharedBytes shared;  // Shared: the Python buffer's memory
  std::string owned;          // Owned: a copy
};

// A copy, in C order, of an object's buffer of single unsigned bytes;
// nothing (no exception pending) when it offers none.
std::optional<std::string> copy_byte_buffer(PyObject* obj);

// TypeError "data must be a bytes-like object" for anything that is not a
// byte buffer.
PdfInput pdf_input_from_py(PyObject* data);

inline std::size_t cache_capacity(bool caching) { return caching ? 1024 : 0; }

// Opens the core document; ValueError "Failed to parse PDF: {}" on failure.
std::shared_ptr<const document::PDFDocument> open_document(PdfInput input, const std::string& password,
                                                           bool caching);
// Maps the file; ValueError "Failed to open PDF: {}", "Failed to mmap PDF: {}"
// or "Failed to parse PDF: {}".
std::shared_ptr<const document::PDFDocument> open_document_from_path(const std::string& path,
                                                                     const std::string& password, bool caching);

// The bytes (always a copy) of a bytes-like object, of the regular file a
// path-like object names, or of what a file-like object's read() returns
// (the file is put back where it was); and the path when one is known.
std::pair<std::string, std::optional<std::string>> read_bytes_and_path(PyObject* fp);

}  // namespace vantrel::py
