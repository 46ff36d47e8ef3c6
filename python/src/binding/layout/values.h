// Small conversions of layout field values into Python objects, shared by
// the layout classes' attributes and the instance dictionaries.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "binding/layout/items.h"
#include "binding/py/convert.h"
#include "binding/py/entry.h"
#include "binding/py/ref.h"

namespace vantrel::py::lv {

Ref box_tuple(const LBox& b);
Ref point_tuple(const LPoint& p);
Ref matrix_tuple(const LMatrix& m);
Ref float_list(const std::vector<double>& v);
Ref opt_color(const std::optional<LColor>& c);
Ref opt_color(const layout::SharedValue<LColor>& c);
Ref opt_int(const std::optional<std::int32_t>& v);
Ref opt_str(const std::optional<std::string>& s);
Ref opt_str(const layout::SharedValue<std::string>& s);
Ref points_list(const std::vector<LPoint>& pts);
Ref srcsize_tuple(const layout::SrcSize& s);
Ref str_list(const std::vector<std::string>& v);

template <class T>
const LBox& bbox_of(const T& s) { return s.bbox; }
inline LBox bbox_of(const PyLTChar& s) { return s.c().bbox(); }

// The box getters of every class with a box (x0 ... bbox); `bbox_doc` may be null.
template <class T>
Ref get_bbox(T& s) { return box_tuple(bbox_of(s)); }
template <class T, int I>
Ref get_corner(T& s) { return new_float(bbox_of(s)[I]); }
template <class T>
Ref get_width(T& s) { const LBox b = bbox_of(s); return new_float(b[2] - b[0]); }
template <class T>
Ref get_height(T& s) { const LBox b = bbox_of(s); return new_float(b[3] - b[1]); }

}  // namespace vantrel::py::lv

// The seven box descriptors of binding type T, for a getset table.
#define VT_LAYOUT_BOX_GETSET(T, bbox_doc)                                                         \
  ::vantrel::py::property<::vantrel::py::lv::get_bbox<T>>("bbox", bbox_doc),                      \
      ::vantrel::py::property<::vantrel::py::lv::get_corner<T, 0>>("x0"),                         \
      ::vantrel::py::property<::vantrel::py::lv::get_corner<T, 1>>("y0"),                         \
      ::vantrel::py::property<::vantrel::py::lv::get_corner<T, 2>>("x1"),                         \
      ::vantrel::py::property<::vantrel::py::lv::get_corner<T, 3>>("y1"),                         \
      ::vantrel::py::property<::vantrel::py::lv::get_width<T>>("width"),                          \
      ::vantrel::py::property<::vantrel::py::lv::get_height<T>>("height")
