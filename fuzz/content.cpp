// The content tokenizer and the page interpreter over arbitrary bytes. The
// first byte cuts the rest into up to four streams, so tokens cross stream
// boundaries. Short inputs are also tokenized with plain rescans after each
// error: the restart shortcuts must give the same tokens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "interp/content_parser.h"
#include "interp/device.h"
#include "interp/interpreter.h"
#include "interp/resource_manager.h"

namespace {

std::vector<std::string> split(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> streams;
  if (size == 0) return streams;
  const unsigned cuts = data[0] & 3;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t from = 0;
  for (unsigned i = 1; i <= cuts; ++i) {
    const std::size_t to = rest.size() * i / (cuts + 1);
    streams.emplace_back(rest.substr(from, to - from));
    from = to;
  }
  streams.emplace_back(rest.substr(from));
  return streams;
}

std::vector<std::pair<std::size_t, vantrel::interp::ContentToken>> tokens(std::vector<std::string> streams,
                                                                          bool memos) {
  vantrel::interp::PDFContentParser p(std::move(streams));
  if (!memos) p.disable_recovery_memos();
  std::vector<std::pair<std::size_t, vantrel::interp::ContentToken>> out;
  while (auto t = p.next_with_pos()) out.push_back(std::move(*t));
  return out;
}

bool same(const vantrel::interp::ContentToken& a, const vantrel::interp::ContentToken& b) {
  return a.kind == b.kind && a.token == b.token && a.dict == b.dict && a.data == b.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto streams = split(data, size);
  const auto fast = tokens(streams, true);
  if (size <= 4096) {
    const auto plain = tokens(streams, false);
    if (fast.size() != plain.size()) std::abort();
    for (std::size_t i = 0; i < fast.size(); ++i)
      if (fast[i].first != plain[i].first || !same(fast[i].second, plain[i].second)) std::abort();
  }
  auto rm = vantrel::interp::PDFResourceManager::with_caching(false);
  vantrel::interp::PDFNullDevice dev;
  vantrel::interp::PDFPageInterpreter in(rm, dev);
  in.init_state(vantrel::utils::MATRIX_IDENTITY);
  in.execute(streams);
  return 0;
}
