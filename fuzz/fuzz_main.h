#pragma once
// The one way every fuzz target takes its inputs: files named on the command line, or,
// when built with AFL++'s LLVM mode (afl-clang-fast++) and started without a file, in
// persistent mode: test cases in shared memory, many to one process, each run from a
// clean state.

#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifdef __AFL_FUZZ_TESTCASE_LEN
__AFL_FUZZ_INIT();
#endif

namespace velm::fuzz {

inline std::string ReadInput(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder for the files a target writes per input: in memory (/dev/shm) where there is
// such a file system, since every input is written and read back.
inline std::string WorkFolder(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
  return (base / (name + "-" + std::to_string(getpid()))).string();
}

#ifdef __AFL_FUZZ_TESTCASE_LEN
// One test case of the persistent loop.
template <typename Reset, typename Run>
[[gnu::noinline]] void RunCase(const unsigned char* buffer, int length, Reset& reset, Run& run) {
  reset();
  run(std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length)));
}

// The persistent loop, not instrumented itself: the compiler tests the loop's condition in
// two places (before the first case and after each), so the edge into a case is another
// for the first case than for the rest, and afl-fuzz would count it as a variable edge.
template <typename Reset, typename Run>
__attribute__((no_sanitize("coverage"), noinline)) void PersistentLoop(Reset& reset, Run& run) {
  const unsigned char* buffer = __AFL_FUZZ_TESTCASE_BUF;
  while (__AFL_LOOP(100000)) RunCase(buffer, __AFL_FUZZ_TESTCASE_LEN, reset, run);
}
#endif

// Runs `reset` then `run` on each input. Under afl-fuzz (`TARGET --warm-up SEEDS`, no
// file) the seeds are run once before the fuzzer takes over, so that what is set up on
// first use (tables, converters, the screen) is in place for every test case alike.
template <typename Reset, typename Run>
int RunInputs(int argc, char** argv, Reset reset, Run run) {
#ifdef __AFL_FUZZ_TESTCASE_LEN
  if (argc == 1 || (argc == 3 && std::strcmp(argv[1], "--warm-up") == 0)) {
    if (argc == 3) {
      for (const auto& seed : std::filesystem::directory_iterator(argv[2])) {
        reset();
        run(ReadInput(seed.path().c_str()));
      }
    }
    __AFL_INIT();
    PersistentLoop(reset, run);
    return 0;
  }
#endif
  for (int i = 1; i < argc; ++i) {
    reset();
    run(ReadInput(argv[i]));
  }
  return 0;
}

}  // namespace velm::fuzz
