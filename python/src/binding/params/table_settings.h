// Table settings, page geometries and explicit lines from Python objects.
// Everything runs with the GIL held; the first failure raises (py::Error)
// and nothing of a partly read object is kept.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "layout/table/table_objects.h"
#include "binding/py/capi.h"

namespace vantrel::py {

// None gives the defaults; a dict (subclasses too) is applied key by key
// over them: ValueError "table_settings must be a dict when provided"
// otherwise, the binder's TypeError/OverflowError for a value of the wrong
// kind, ValueError "Invalid text direction: ..." for a bad direction.
table::TableSettings parse_table_settings(PyObject* table_settings);

// Applies a text-settings dict in place ("tolerance" last, not over an
// explicit "x_tolerance"/"y_tolerance" of the same dict).
void apply_text_settings_from_dict(table::TextSettings& settings, PyObject* dict);

// "ttb", "btt", "ltr", "rtl"; ValueError "Invalid text direction: {}".
table::TextDir parse_text_dir(const std::string& value);

// Four numbers: a tuple, or any sequence but a str, of exactly four floats;
// ValueError "{label} must be a 4-tuple/list of floats" otherwise.
std::array<double, 4> parse_bbox(PyObject* obj, const char* label);

// One geometry per item of a sequence (ValueError "geometries must be a
// list/tuple" otherwise); an item is a dict with "page_bbox" and "mediabox"
// (and optionally "initial_doctop", "force_crop") or a 4-item sequence.
std::vector<table::PageGeometry> parse_page_geometries(PyObject* geometries);
table::PageGeometry parse_page_geometry(PyObject* item);

// None gives no lines; numbers, dicts with "pts" (curves), dicts with
// coordinates (edges, or rectangles with object_type "rect"); other items
// are skipped. ValueError "explicit lines must be a list/tuple" for a
// non-sequence.
std::vector<table::ExplicitLine> parse_explicit_lines(PyObject* obj);

}  // namespace vantrel::py
