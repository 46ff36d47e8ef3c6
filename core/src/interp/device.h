// The device interface through which the page interpreter reports a page
// (frame, CTM changes, painted paths, shown strings, images, figures and
// marked-content sections), and the values that cross it. Every method does
// nothing unless a device overrides it; the interpreter takes nothing back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "model/graphic_state.h"
#include "model/hash.h"
#include "model/resolver.h"
#include "utils/matrix.h"

namespace vantrel::model {
class PDFStream;
}
namespace vantrel::parser {
class PSLiteral;
}

namespace vantrel::interp {

using utils::Matrix;
using utils::Point;
using utils::Rect;

// One element of a path, with coordinates as written in the content stream
// (user space; a device that needs page coordinates applies the CTM it last
// received through set_ctm).
struct PathSegment {
  struct MoveTo {
    double x = 0.0, y = 0.0;
    friend bool operator==(const MoveTo&, const MoveTo&) = default;
  };
  struct LineTo {
    double x = 0.0, y = 0.0;
    friend bool operator==(const LineTo&, const LineTo&) = default;
  };
  // Two control points and the end point.
  struct CurveTo {
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0, x3 = 0.0, y3 = 0.0;
    friend bool operator==(const CurveTo&, const CurveTo&) = default;
  };
  struct ClosePath {
    friend bool operator==(const ClosePath&, const ClosePath&) = default;
  };
  // Variants in this order; the index is part of the contract.
  using Value = std::variant<MoveTo, LineTo, CurveTo, ClosePath>;
  enum class Kind : std::uint8_t { MoveTo, LineTo, CurveTo, ClosePath };

  PathSegment(MoveTo s) noexcept : value(s) {}
  PathSegment(LineTo s) noexcept : value(s) {}
  PathSegment(CurveTo s) noexcept : value(s) {}
  PathSegment(ClosePath s) noexcept : value(s) {}

  Kind kind() const noexcept { return static_cast<Kind>(value.index()); }

  Value value;
  friend bool operator==(const PathSegment&, const PathSegment&) = default;
};

// One element of a text-showing operation, in the order written: a TJ
// position adjustment in thousandths of a text space unit, or the raw bytes
// of a string (the device decodes them through the current font).
struct PDFTextSeqItem {
  using Value = std::variant<double, std::string>;

  static PDFTextSeqItem number(double v) { return PDFTextSeqItem{Value(std::in_place_index<0>, v)}; }
  static PDFTextSeqItem bytes(std::string b) { return PDFTextSeqItem{Value(std::in_place_index<1>, std::move(b))}; }

  bool is_number() const noexcept { return value.index() == 0; }
  // nullptr when the item is of the other kind.
  const double* if_number() const noexcept { return std::get_if<0>(&value); }
  const std::string* if_bytes() const noexcept { return std::get_if<1>(&value); }

  Value value;
  friend bool operator==(const PDFTextSeqItem&, const PDFTextSeqItem&) = default;
};

class PDFStackValue;
// A marked-content property list. Its iteration order is not defined.
using PropertyList = std::unordered_map<std::string, PDFStackValue, model::SeededHash, std::equal_to<>>;

// A value of a marked-content property list.
class PDFStackValue {
 public:
  struct NameT {
    std::string text;  // without the slash
    friend bool operator==(const NameT&, const NameT&) = default;
  };
  struct StringT {
    std::string bytes;
    friend bool operator==(const StringT&, const StringT&) = default;
  };
  using Array = std::vector<PDFStackValue>;
  using Dict = PropertyList;
  // Variants in this order; the index is part of the contract.
  using Value = std::variant<std::int64_t, double, bool, NameT, StringT, Array, Dict>;
  enum class Kind : std::uint8_t { Int, Real, Bool, Name, String, Array, Dict };

  PDFStackValue(std::int64_t v) : value(v) {}
  PDFStackValue(double v) : value(v) {}
  PDFStackValue(bool v) : value(v) {}
  PDFStackValue(NameT v) : value(std::move(v)) {}
  PDFStackValue(StringT v) : value(std::move(v)) {}
  PDFStackValue(Array v) : value(std::move(v)) {}
  PDFStackValue(Dict v) : value(std::move(v)) {}
  PDFStackValue(const char*) = delete;  // would silently become a Bool

  static PDFStackValue name(std::string text) { return PDFStackValue(NameT{std::move(text)}); }
  static PDFStackValue string(std::string bytes) { return PDFStackValue(StringT{std::move(bytes)}); }

  Kind kind() const noexcept { return static_cast<Kind>(value.index()); }
  const std::int64_t* if_int() const noexcept { return std::get_if<0>(&value); }
  const double* if_real() const noexcept { return std::get_if<1>(&value); }
  const bool* if_bool() const noexcept { return std::get_if<2>(&value); }
  const std::string* if_name() const noexcept {
    auto* n = std::get_if<3>(&value);
    return n ? &n->text : nullptr;
  }
  const std::string* if_string() const noexcept {
    auto* s = std::get_if<4>(&value);
    return s ? &s->bytes : nullptr;
  }
  const Array* if_array() const noexcept { return std::get_if<5>(&value); }
  const Dict* if_dict() const noexcept { return std::get_if<6>(&value); }

  Value value;
  friend bool operator==(const PDFStackValue&, const PDFStackValue&) = default;
};

// The receiver of a page. Methods are called in content-stream order; all
// arguments but the text state of render_string are read-only and borrowed
// for the call only (a device copies what it keeps).
class PDFDevice {
 public:
  virtual ~PDFDevice();

  // Whenever the CTM is replaced: the start of every content run (the page
  // and each form), after cm and Q, and when the state returns after a form.
  virtual void set_ctm(const Matrix& ctm);
  // Once, before anything else of the page.
  virtual void begin_page(std::uint32_t pageid, const Rect& mediabox, const Matrix& ctm);
  // Once, after the last operator of the page.
  virtual void end_page(std::uint32_t pageid);
  // Around a Form XObject, an Image XObject or an inline image.
  virtual void begin_figure(std::string_view name, const Rect& bbox, const Matrix& matrix);
  virtual void end_figure(std::string_view name);
  // At each painting operator with the current path, which may be empty.
  virtual void paint_path(const model::PDFGraphicState& graphicstate, bool stroke, bool fill, bool evenodd,
                          std::span<const PathSegment> path);
  // Between begin_figure and end_figure of an image.
  virtual void render_image(std::string_view name, const model::PDFStream& stream);
  // At each text-showing operator (the sequence may be empty). The device
  // advances the text position by writing the text state's linematrix.
  virtual void render_string(model::PDFTextState& textstate, std::span<const PDFTextSeqItem> seq,
                             const model::PDFColorSpace& ncs, const model::PDFGraphicState& graphicstate);
  // BMC (no properties) and BDC (always a list, possibly empty).
  virtual void begin_tag(const parser::PSLiteral& tag, const PropertyList* props);
  // EMC; sections need not balance.
  virtual void end_tag();
  // Never called by the interpreter (MP and DP do nothing there).
  virtual void do_tag(const parser::PSLiteral& tag, const PropertyList* props);

  // What follows the references of the page's objects (model/resolver.h):
  // the document of the page the interpreter runs, set before begin_page;
  // null without one. A device reads an image's dictionary through it.
  void set_resolver(const model::ValueResolver* resolver) noexcept { resolver_ = resolver; }
  const model::ValueResolver* resolver() const noexcept { return resolver_; }

 private:
  const model::ValueResolver* resolver_ = nullptr;
};

// Implements nothing: drives the interpreter in benchmarks and tests.
class PDFNullDevice final : public PDFDevice {};

}  // namespace vantrel::interp
