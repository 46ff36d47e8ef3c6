// A plain driver for a fuzz target outside libFuzzer: feeds each file named
// (a directory: each regular file in it, in name order) to
// LLVMFuzzerTestOneInput once. The normal build links every target with it,
// so the targets keep compiling and their seeds keep passing; a crash, an
// abort or an escaping exception fails the run. A directory without files
// fails too, so that a target whose seeds went missing is noticed.
//
// A fuzzer reads its seeds cut at its input cap (-max_len): an input that
// passes whole may abort cut, and then every fuzzing run spends itself on
// that one abort. With -max_len=N, an input longer than N is fed cut to N
// bytes as well, and the run fails on any abort there too.
//
//   replay_<target> [-max_len=N] DIR_OR_FILE...
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::size_t max_len = 0;  // 0: inputs whole only
// The input being run, named when the target ends the process.
std::string current;
std::size_t current_size = 0;

void run_bytes(const std::string& bytes) {
  // A copy of exactly the input's size, so that reads past its end are
  // caught by the sanitizers when the build has them.
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(data.data(), data.size());
}

bool run_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  current = path.string();
  current_size = bytes.size();
  run_bytes(bytes);
  if (max_len != 0 && bytes.size() > max_len) {
    current_size = max_len;
    run_bytes(bytes.substr(0, max_len));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [-max_len=N] DIR_OR_FILE...\n", argv[0]);
    return 2;
  }
  // An exception escaping the target fails the replay, naming the input
  // (and the exception, when it says something).
  std::set_terminate([] {
    const char* what = "";
    try {
      if (std::exception_ptr e = std::current_exception()) std::rethrow_exception(e);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "replay: ended on %s (read as %zu bytes): %s\n", current.c_str(), current_size, what);
    std::_Exit(EXIT_FAILURE);
  });
  std::size_t runs = 0;
  int a = 1;
  if (const std::string_view opt = argv[a]; opt.starts_with("-max_len=")) {
    max_len = std::strtoull(argv[a] + 9, nullptr, 10);
    ++a;
  }
  if (a >= argc) {
    std::fprintf(stderr, "usage: %s [-max_len=N] DIR_OR_FILE...\n", argv[0]);
    return 2;
  }
  for (; a < argc; ++a) {
    const std::filesystem::path arg = argv[a];
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
      if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs in %s\n", arg.c_str());
        return 1;
      }
      std::sort(files.begin(), files.end());
      for (const auto& f : files) {
        if (!run_file(f)) return 1;
        ++runs;
      }
    } else {
      if (!run_file(arg)) return 1;
      ++runs;
    }
  }
  std::printf("replayed %zu inputs\n", runs);
  return 0;
}
