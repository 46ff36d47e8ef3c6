/*
 * Locates a gzip-compressed CMap JSON file under a list of directories and reads it into memory. A
 * name is rejected if it is absolute, contains NUL or has a ".." component. The first directory
 * whose canonical path contains the candidate's canonical path wins. That path is opened without
 * following links, must be a regular file, and its first gzip member is inflated in 64 KiB chunks,
 * capped at limits::kMaxCMapDataBytes. Fd and Inflater release the descriptor and the zlib state
 * on every exit, including the PdfError thrown by fail.
 */
#include "font/cmap_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "error/error.h"
#include "error/input_limits.h"
#include "utils/text.h"

namespace vantrel::font {
namespace {

namespace fs = std::filesystem;

// Names that could point anywhere but into the directory are not looked up.
bool acceptable_name(std::string_view file_name) {
  if (file_name.empty() || file_name.front() == '/') return false;
  if (file_name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  // Splits on '/'. The condition start <= size also checks the last component, even an empty one
  // after a trailing slash. "x/.." fails on its second part, while "a//b" passes.
  while (start <= file_name.size()) {
    std::size_t end = file_name.find('/', start);
    if (end == std::string_view::npos) end = file_name.size();
    if (file_name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// Component-wise: /a/bc is not inside /a/b.
bool lies_within(const fs::path& candidate, const fs::path& dir) {
  // The candidate is walked in step with dir and must start with each of dir's components; equal
  // paths pass.
  auto c = candidate.begin();
  for (auto d = dir.begin(); d != dir.end(); ++d, ++c) {
    if (d->empty()) continue;  // the empty last component of a path ending in "/"
    if (c == candidate.end() || *c != *d) return false;
  }
  return true;
}

std::string path_text(const fs::path& p) { return utils::utf8_lossy(p.native()); }

// Builds the message as what, then the path, ": " and the reason.
[[noreturn]] void fail(const char* what, const fs::path& path, std::string_view reason) {
  std::string m = what;
  m += path_text(path);
  m += ": ";
  m += reason;
  throw PdfError::invalid_argument(std::move(m));
}

class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const noexcept { return fd_; }

 private:
  int fd_;
};

class Inflater {
 public:
  Inflater() {
    // 16 + 15: a gzip wrapper, the largest window.
    if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&z_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream& stream() noexcept { return z_; }

 private:
  z_stream z_{};
};

}  // namespace

std::optional<fs::path> find_cmap_json_path(std::span<const fs::path> dirs, std::string_view file_name) {
  if (!acceptable_name(file_name)) return std::nullopt;
  for (const fs::path& dir : dirs) {
    std::error_code ec;
    const fs::path candidate = dir / fs::path(std::string(file_name));
    (void)fs::status(candidate, ec);
    if (ec) continue;
    const fs::path canonical_dir = fs::canonical(dir, ec);
    if (ec) continue;
    // canonical resolves links and "..", so a link inside dir that leads elsewhere fails
    // lies_within.
    fs::path canonical_file = fs::canonical(candidate, ec);
    if (ec) continue;
    if (!lies_within(canonical_file, canonical_dir)) continue;
    return canonical_file;
  }
  return std::nullopt;
}

CMapDataText read_cmap_data_text(const fs::path& path) {
  // O_NOFOLLOW: the canonical path had no link in it when it was checked;
  // O_NONBLOCK: a FIFO put in its place cannot stall the open.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (fd.get() < 0) fail("failed to open ", path, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail("failed to open ", path, std::strerror(errno));
  // fstat on the open descriptor checks the very file that will be read.
  if (!S_ISREG(st.st_mode)) fail("failed to open ", path, "not a regular file");

  Inflater inflater;
  z_stream& z = inflater.stream();
  std::string out;
  std::string in(64 * 1024, '\0');
  char chunk[64 * 1024];
  bool done = false;
  while (!done) {
    ssize_t got = ::read(fd.get(), in.data(), in.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      fail("failed to parse ", path, std::strerror(errno));
    }
    // End of file before Z_STREAM_END means the compressed data was cut short.
    if (got == 0) fail("failed to parse ", path, "unexpected end of compressed data");
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(got);
    // Until this input is used up and zlib holds no more output for it.
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      // Z_BUF_ERROR is not fatal here; it only means zlib needs more input.
      int rc = inflate(&z, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        done = true;  // the first member ends here; what follows is not read
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        fail("failed to parse ", path, z.msg ? z.msg : "invalid compressed data");
      }
      const std::size_t produced = sizeof chunk - z.avail_out;
      // Checked before appending, so out never grows past the limit.
      if (out.size() + produced > limits::kMaxCMapDataBytes)
        fail("failed to parse ", path, "data larger than " + std::to_string(limits::kMaxCMapDataBytes) + " bytes");
      out.append(chunk, produced);
      if (rc == Z_BUF_ERROR) break;  // no progress without more input
    } while (!done && (z.avail_in > 0 || z.avail_out == 0));
  }
  // The padding is added after the size check and does not count against the limit.
  out.append(kJsonPadding, '\0');
  return CMapDataText{std::move(out)};
}

CMapJson load_cmap_json(std::span<const fs::path> dirs, std::string_view name) {
  // An empty name or one with a ".." component is never found and ends in cmap_not_found.
  std::optional<fs::path> path = find_cmap_json_path(dirs, std::string(name) + ".json.gz");
  if (!path) throw PdfError::cmap_not_found(std::string(name));
  CMapDataText data = read_cmap_data_text(*path);
  return CMapJson::parse(data.text(), path_text(*path));
}

}  // namespace vantrel::font
