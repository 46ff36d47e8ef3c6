// A device that writes the marked-content sections of a page as XML-like
// tags: an opening tag for begin_tag (with the property list as attributes,
// keys in byte order), a closing tag for end_tag, an opening tag alone for
// do_tag. Everything else it is told is ignored. Write and flush failures
// are dropped: the text of that call is lost, the open-tag stack changes
// as though it had been written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interp/byte_writer.h"
#include "interp/device.h"
#include "parser/ps_token.h"

namespace vantrel::interp {

class TagExtractor final : public PDFDevice {
 public:
  // `codec` is only kept: output is always UTF-8.
  TagExtractor(std::unique_ptr<ByteWriter> outfp, std::string codec = "utf-8");

  void begin_tag(const parser::PSLiteral& tag, const PropertyList* props) override;
  void end_tag() override;
  void do_tag(const parser::PSLiteral& tag, const PropertyList* props) override;

  void write(std::string_view text);
  void flush();

  std::uint32_t pageno() const noexcept { return pageno_; }
  void increment_pageno() noexcept { ++pageno_; }

  ByteWriter& writer() noexcept { return *outfp_; }
  const std::string& codec() const noexcept { return codec_; }
  const std::vector<parser::PSLiteral>& stack() const noexcept { return stack_; }
  // Always empty: no operation of this device sets it.
  const std::optional<Matrix>& ctm() const noexcept { return ctm_; }

 private:
  void write_open_tag(const parser::PSLiteral& tag, const PropertyList* props);

  std::unique_ptr<ByteWriter> outfp_;
  std::string codec_;
  std::uint32_t pageno_ = 0;
  std::vector<parser::PSLiteral> stack_;
  std::optional<Matrix> ctm_;
};

// The text form of a property value: Int(-5), Real(2.5), Bool(true),
// Name("P"), String([72, 105]), Array([...]), Dict({"K": Int(3)}).
// Dictionary entries come in byte order of their keys.
std::string stack_value_text(const PDFStackValue& v);
// The text in double quotes with \\, \", \n, \r, \t, \0 escaped, and
// characters that do not print or that extend a grapheme as \u{hex}.
std::string quote_text(std::string_view text);

}  // namespace vantrel::interp
