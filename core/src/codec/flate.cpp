#include "codec/flate.h"

#include <algorithm>
#include <climits>

#include <fmt/format.h>
#include <zlib.h>

#include "error/error.h"
#include "error/input_limits.h"

namespace vantrel::codec {
namespace {

constexpr std::size_t kPiece = 8192;

[[noreturn]] void throw_too_large(std::size_t len, std::size_t limit) {
  throw PdfError::decode(fmt::format("decoded data exceeds expected size ({} > {})", len, limit));
}

class Inflater {
 public:
  Inflater() {
    if (inflateInit(&zs_) != Z_OK) throw PdfError::decode("FlateDecode error: cannot initialise the inflater");
  }
  ~Inflater() { inflateEnd(&zs_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream* operator->() { return &zs_; }
  z_stream* get() { return &zs_; }

 private:
  z_stream zs_{};
};

}  // namespace

void enforce_max_len(std::size_t len, std::optional<std::size_t> limit) {
  if (limit && len > *limit) throw_too_large(len, *limit);
}

std::string flate_decode_limited(std::string_view data, std::optional<std::size_t> limit) {
  const std::size_t cut = limits::kMaxDecodedStream;
  Inflater zs;
  auto* in = reinterpret_cast<const Bytef*>(data.data());
  std::size_t in_left = data.size();
  std::string out;
  // The input backs this much; growth beyond it is by pieces.
  out.reserve(std::min<std::size_t>(data.size() * 2, limit ? std::min(*limit, cut) : cut));

  for (;;) {
    if (zs->avail_in == 0 && in_left > 0) {
      const std::size_t take = std::min<std::size_t>(in_left, UINT_MAX);
      zs->next_in = const_cast<Bytef*>(in);
      zs->avail_in = static_cast<uInt>(take);
      in += take;
      in_left -= take;
    }
    const std::size_t pos = out.size();
    out.resize(pos + kPiece);
    zs->next_out = reinterpret_cast<Bytef*>(out.data() + pos);
    zs->avail_out = kPiece;
    const int rc = inflate(zs.get(), Z_NO_FLUSH);
    const std::size_t produced = kPiece - zs->avail_out;
    out.resize(pos + produced);

    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      const char* msg = zs->msg ? zs->msg : (rc == Z_NEED_DICT ? "preset dictionary needed" : zError(rc));
      throw PdfError::decode(fmt::format("FlateDecode error: {}", msg));
    }
    if (limit) {
      enforce_max_len(out.size(), limit);
    } else if (out.size() >= cut) {
      out.resize(cut);
      break;
    }
    if (rc == Z_STREAM_END) break;
    // No progress possible: the input ended before the stream did.
    if (rc == Z_BUF_ERROR || (produced == 0 && zs->avail_in == 0 && in_left == 0)) break;
  }
  return out;
}

}  // namespace vantrel::codec
