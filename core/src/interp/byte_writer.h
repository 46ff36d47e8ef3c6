// The byte sink that the tag extractor and the converters write to: write-all
// and flush, either of which may fail. Callers drop the failures and go on
// writing, so a writer only reports them.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::interp {

class ByteWriter {
 public:
  virtual ~ByteWriter();
  // Writes all of `bytes`; false when the write failed.
  virtual bool write_all(std::string_view bytes) = 0;
  // false when flushing failed.
  virtual bool flush() = 0;
};

// Collects what is written in memory.
class StringWriter final : public ByteWriter {
 public:
  bool write_all(std::string_view bytes) override {
    out.append(bytes);
    return true;
  }
  bool flush() override { return true; }

  std::string out;
};

}  // namespace vantrel::interp
