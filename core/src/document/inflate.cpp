#include "document/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace vantrel::document {

namespace {

class Inflater {
 public:
  Inflater() { ok_ = inflateInit(&z_) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const noexcept { return ok_; }
  z_stream& z() noexcept { return z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

constexpr std::size_t kMaxChunk = UINT_MAX;

}  // namespace

std::optional<std::string> inflate_zlib(std::string_view in, std::size_t max_out) {
  Inflater inf;
  if (!inf.ok()) return std::nullopt;
  z_stream& z = inf.z();
  std::string out;
  // A guess from the input size, never more than the cap; the buffer grows
  // geometrically as the data prove larger.
  std::size_t cap_guess = in.size() > max_out / 4 ? max_out : std::max<std::size_t>(in.size() * 4, 4096);
  out.resize(std::min(cap_guess, max_out));
  std::size_t produced = 0;
  const auto* next = reinterpret_cast<const Bytef*>(in.data());
  std::size_t left = in.size();
  for (;;) {
    if (produced == out.size()) {
      if (out.size() >= max_out) break;  // cap reached: keep what fits
      out.resize(std::min(max_out, std::max<std::size_t>(out.size() * 2, 4096)));
    }
    const std::size_t in_chunk = std::min(left, kMaxChunk);
    const std::size_t out_chunk = std::min(out.size() - produced, kMaxChunk);
    z.next_in = const_cast<Bytef*>(next);
    z.avail_in = static_cast<uInt>(in_chunk);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    z.avail_out = static_cast<uInt>(out_chunk);
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t took = in_chunk - z.avail_in;
    const std::size_t made = out_chunk - z.avail_out;
    next += took;
    left -= took;
    produced += made;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR) {
      // No progress possible with output room left: the input ran out
      // before the stream ended, and truncated data keep what they gave.
      if (took == 0 && made == 0) break;
      continue;
    }
    return std::nullopt;  // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR, Z_STREAM_ERROR
  }
  out.resize(produced);
  return out;
}

std::string decompress_corrupted(std::string_view in, std::size_t max_out) {
  std::string out;
  Inflater inf;
  if (!inf.ok() || in.empty()) return out;
  out.reserve(std::min(max_out, in.size() * 2));
  z_stream& z = inf.z();
  unsigned char window[4096];
  for (std::size_t i = 0; i < in.size(); ++i) {
    z.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(in.data() + i));
    z.avail_in = 1;
    z.next_out = window;
    z.avail_out = sizeof window;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t made = sizeof window - z.avail_out;
    const std::size_t room = max_out - out.size();
    out.append(reinterpret_cast<const char*>(window), std::min(made, room));
    if (made >= room) break;  // cap reached
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    // The next byte is handed over whether or not this one was taken.
  }
  return out;
}

}  // namespace vantrel::document
