#include "model/graphic_state.h"

namespace vantrel::model {

namespace {
const PDFColorSpace& device_gray() {
  // The table is fixed, so the entry is always there.
  return *PREDEFINED_COLORSPACE.get("DeviceGray");
}
}  // namespace

PDFGraphicState::PDFGraphicState()
    : scolor(Color::Gray{0.0}), scs(device_gray()), ncolor(Color::Gray{0.0}), ncs(device_gray()) {}

}  // namespace vantrel::model
