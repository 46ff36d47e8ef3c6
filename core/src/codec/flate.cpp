#include "codec/flate.h"

#include <algorithm>
#include <climits>

#include <fmt/format.h>
#include <zlib.h>

#include "error/error.h"

namespace vantrel::codec {
namespace {

constexpr std::size_t kPiece = 8192;
constexpr std::size_t kMaxChunk = UINT_MAX;

[[noreturn]] void throw_too_large(std::size_t len, std::size_t limit) {
  throw PdfError::decode(fmt::format("decoded data exceeds expected size ({} > {})", len, limit));
}

class Inflater {
 public:
  // `verify`: compute and compare the check value after the data.
  explicit Inflater(bool verify = true) {
    ok_ = inflateInit(&z_) == Z_OK;
    if (ok_ && !verify) ok_ = inflateValidate(&z_, 0) == Z_OK;
  }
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

// How one run ended.
struct Run {
  int error = Z_OK;  // a zlib error code, or Z_OK
  const char* message = nullptr;
};

// The loop: inflates `in` into `out` (from empty), growing the output by
// `piece` bytes at a time (0: geometrically, from a guess), cut at `max_out`.
// `after` sees the size after each inflate call and may throw.
template <class After>
Run run(z_stream& z, std::string_view in, std::string& out, std::size_t max_out, std::size_t piece, After&& after) {
  std::size_t produced = 0;
  if (piece == 0) {
    // A guess from the input size, never more than the cap.
    const std::size_t guess = in.size() > max_out / 4 ? max_out : std::max<std::size_t>(in.size() * 4, 4096);
    out.resize(std::min(guess, max_out));
  }
  const auto* next = reinterpret_cast<const Bytef*>(in.data());
  std::size_t left = in.size();
  for (;;) {
    if (produced == out.size()) {
      if (out.size() >= max_out) break;  // cap reached: keep what fits
      const std::size_t grow = piece ? piece : std::max<std::size_t>(out.size(), 4096);
      out.resize(std::min(max_out, out.size() + grow));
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
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
      out.resize(produced);
      return Run{rc, z.msg ? z.msg : (rc == Z_NEED_DICT ? "preset dictionary needed" : zError(rc))};
    }
    after(produced);
    if (rc == Z_STREAM_END) break;
    // No progress possible with output room left: the input ran out before
    // the stream ended, and truncated data keep what they gave.
    if (took == 0 && made == 0) break;
  }
  out.resize(produced);
  return Run{};
}

}  // namespace

std::optional<std::string> inflate_zlib(std::string_view in, std::size_t max_out, FlateDamage damage) {
  // The check value follows all the data, so a recovery from a bad one keeps
  // everything: when damage is recovered from, the check cannot change the
  // result and is not computed (its sum took a sixth of the inflating).
  Inflater inf(damage == FlateDamage::Fail);
  if (!inf.ok()) return std::nullopt;
  std::string out;
  if (run(inf.z(), in, out, max_out, 0, [](std::size_t) {}).error == Z_OK) return out;
  if (damage == FlateDamage::Recover) return decompress_corrupted(in, max_out);
  return std::nullopt;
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

void enforce_max_len(std::size_t len, std::optional<std::size_t> limit) {
  if (limit && len > *limit) throw_too_large(len, *limit);
}

std::string flate_decode_limited(std::string_view data, std::optional<std::size_t> limit) {
  Inflater inf;
  if (!inf.ok()) throw PdfError::decode("FlateDecode error: cannot initialise the inflater");
  std::string out;
  // With a limit the output may grow past the cap of one stream only to
  // report the size that exceeded the limit.
  const std::size_t max_out = limit ? SIZE_MAX : limits::kMaxDecodedStream;
  const Run r = run(inf.z(), data, out, max_out, kPiece, [&](std::size_t produced) { enforce_max_len(produced, limit); });
  if (r.error != Z_OK) throw PdfError::decode(fmt::format("FlateDecode error: {}", r.message));
  return out;
}

}  // namespace vantrel::codec
