// The converters' sink (every failure of the writer dropped where it
// happens), integer conversion of coordinates, and the removal of control
// characters from text bodies. The state around them is converter_base.h's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "interp/byte_writer.h"
#include "utils/saturate.h"

namespace vantrel::converter {

using interp::ByteWriter;

// The converters' sink. A failing writer loses the piece of that call and
// the converter carries on with the next, so nothing here reports failure.
class Output {
 public:
  explicit Output(std::unique_ptr<ByteWriter> writer) noexcept : writer_(std::move(writer)) {}

  void write(std::string_view bytes) {
    if (writer_) (void)writer_->write_all(bytes);
  }
  void flush() {
    if (writer_) (void)writer_->flush();
  }
  ByteWriter& writer() const noexcept { return *writer_; }

 private:
  std::unique_ptr<ByteWriter> writer_;
};

// Truncation toward zero into 32 bits, saturating, NaN giving 0: every
// number the templates write "as an integer".
inline std::int32_t to_int(double v) noexcept { return utils::saturating_cast<std::int32_t>(v); }

void append_int(std::string& out, std::int64_t v);

// True for U+0000-U+0008, U+000B, U+000C and U+000E-U+001F: tab, line
// feed and carriage return stay. These are single bytes in UTF-8 and never
// occur inside a longer sequence, so filtering bytes filters characters.
constexpr bool is_stripped_control(unsigned char b) noexcept {
  return b <= 0x08 || b == 0x0B || b == 0x0C || (b >= 0x0E && b <= 0x1F);
}

// The text without the characters above.
std::string strip_control(std::string_view text);

// Whether the text holds one of the characters above.
inline bool has_stripped_control(std::string_view text) noexcept {
  for (char c : text)
    if (is_stripped_control(static_cast<unsigned char>(c))) return true;
  return false;
}

}  // namespace vantrel::converter
