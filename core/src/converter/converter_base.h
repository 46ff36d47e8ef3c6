// The shell every converter shares: the writer, the codec, the page number
// and LAParams given at construction, the two flags a caller may set, and
// the scratch buffer one template instance is built in. A converter adds
// only what it writes, and publishes the flag it takes (text and HTML: show
// page numbers; XML and hOCR: strip control characters).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "converter/output.h"
#include "layout/params.h"

namespace vantrel::converter {

class ConverterBase {
 public:
  ByteWriter& writer() const noexcept { return out_.writer(); }
  // Only named in a format's head (the output is always UTF-8).
  const std::string& codec() const noexcept { return codec_; }
  // The page number: kept for the caller, advanced per page by the
  // converters that number pages (HTML and hOCR).
  std::int32_t pageno() const noexcept { return pageno_; }
  // Kept for the caller; no converter reads them.
  const std::optional<layout::LAParams>& laparams() const noexcept { return laparams_; }

  void write(std::string_view text) { out_.write(text); }
  void flush() { out_.flush(); }

 protected:
  ConverterBase(std::unique_ptr<ByteWriter> outfp, std::string codec, std::int32_t pageno,
                std::optional<layout::LAParams> laparams, bool showpageno, bool stripcontrol);

  bool showpageno() const noexcept { return showpageno_; }
  void set_showpageno(bool v) noexcept { showpageno_ = v; }
  bool stripcontrol() const noexcept { return stripcontrol_; }
  void set_stripcontrol(bool v) noexcept { stripcontrol_ = v; }

  // The head's line that names the codec, in one write: `plain` when the
  // codec is empty, else `before`, the codec and `after`.
  void write_codec_line(std::string_view plain, std::string_view before, std::string_view after);
  // `text` without the control characters when stripcontrol is set and it
  // holds one (the copy is made in `kept`), else `text` itself.
  std::string_view body_text(std::string_view text, std::string& kept) const;
  // One page more; the count wraps like the 32-bit number it is, never as
  // signed overflow.
  void advance_pageno() noexcept {
    pageno_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(pageno_) + 1u);
  }

  std::string buf_;  // one template instance at a time

 private:
  Output out_;
  std::string codec_;
  std::int32_t pageno_;
  std::optional<layout::LAParams> laparams_;
  bool showpageno_;
  bool stripcontrol_;
};

}  // namespace vantrel::converter
