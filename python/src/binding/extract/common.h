// What the extraction functions share: the `laparams` argument and the list
// of converted pages they return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/options.h"
#include "layout/types.h"
#include "binding/params/py_laparams.h"
#include "binding/py/capi.h"
#include "binding/py/ref.h"

namespace vantrel::py {

// The parameters after the input in the extraction signatures: password,
// page_numbers, maxpages, caching, laparams.
struct CommonArgs {
  std::string password;
  std::optional<std::vector<std::uint64_t>> page_numbers;
  std::uint64_t maxpages = 0;
  bool caching = true;
  // Read as passed; its range is checked by options_of.
  std::optional<layout::LAParams> laparams;
};

class Bound;
// Binds them from position `first` on.
CommonArgs bind_common(const Bound& a, std::size_t first);

// The options of the call; the layout parameters' range is checked here.
api::ExtractOptions options_of(CommonArgs& c);

// A PDFDocument argument, else TypeError "expected PDFDocument, got <type>".
struct PyPDFDocument;
PyPDFDocument& document_argument(PyObject* o);

// A new list of LTPage objects, in the order given.
Ref pages_to_list(std::vector<layout::LTPage> pages);

}  // namespace vantrel::py
