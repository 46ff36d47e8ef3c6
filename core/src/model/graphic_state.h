// The graphics and text state records the page interpreter keeps while it
// runs a content stream; it saves copies of them on q and restores on Q.
// Plain values: the operators' meaning lives in the interpreter.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/color.h"

namespace vantrel::font {
class PDFCIDFont;
}

namespace vantrel::model {

struct PDFGraphicState {
  // Both colour spaces start as copies of the DeviceGray entry.
  PDFGraphicState();

  double linewidth = 0.0;
  std::optional<std::int32_t> linecap;
  std::optional<std::int32_t> linejoin;
  std::optional<double> miterlimit;
  std::optional<std::pair<std::vector<double>, double>> dash;  // array, phase
  std::optional<std::string> intent;
  std::optional<double> flatness;
  Color scolor;
  PDFColorSpace scs;
  Color ncolor;
  PDFColorSpace ncs;

  // An independent deep copy; two states never share anything.
  PDFGraphicState copy() const { return *this; }
};

struct PDFTextState {
  using Matrix = std::array<double, 6>;
  using FontHandle = std::shared_ptr<const font::PDFCIDFont>;

  PDFTextState() { reset(); }

  // Shared, immutable: other text states, the interpreter's font map and the
  // devices (possibly on other threads) may hold the same font.
  FontHandle font;
  std::optional<std::string> fontname;
  double fontsize = 0.0;
  double charspace = 0.0;
  double wordspace = 0.0;
  double scaling = 100.0;
  double leading = 0.0;
  std::int32_t render = 0;
  double rise = 0.0;
  Matrix matrix{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
  std::array<double, 2> linematrix{0.0, 0.0};

  // Start of a text object (BT): only the two matrices go back to their
  // initial values; font, size, spacings, scaling, leading, mode and rise stay.
  void reset() {
    matrix = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    linematrix = {0.0, 0.0};
  }

  // A copy that shares the font and owns everything else.
  PDFTextState copy() const { return *this; }
};

}  // namespace vantrel::model
