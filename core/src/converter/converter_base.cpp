/*
 * Holds the state every converter shares, plus two helpers: one builds a codec-naming head line in
 * the shared scratch buffer, the other returns text without control characters, copying only when
 * it must.
 */
#include "converter/converter_base.h"

#include <utility>

namespace vantrel::converter {

ConverterBase::ConverterBase(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                             std::optional<layout::LAParams> laparams, bool showpageno, bool stripcontrol)
    : out_(std::move(outfp)),
      codec_(std::move(codec)),
      pageno_(pageno),
      laparams_(std::move(laparams)),
      showpageno_(showpageno),
      stripcontrol_(stripcontrol) {}

void ConverterBase::write_codec_line(std::string_view plain, std::string_view before, std::string_view after) {
  if (codec_.empty()) {
    write(plain);
    return;
  }
  buf_.assign(before);
  buf_ += codec_;
  buf_ += after;
  write(buf_);
}

std::string_view ConverterBase::body_text(std::string_view text, std::string& kept) const {
  // When stripping happens, the returned view points into `kept`, so the caller must keep that
  // string alive while it uses the result.
  if (!stripcontrol_ || !has_stripped_control(text)) return text;
  kept = strip_control(text);
  return kept;
}

}  // namespace vantrel::converter
