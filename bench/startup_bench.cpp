// velm's start-up against the smallest programs of its kind, measured in the same run: to
// its main menu on a terminal (with -d20, the largest record store to lay out) beside a
// minimal ncurses menu on the same kind of terminal, and `velm --version` beside a
// program that links ncursesw and prints a line.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include "bench/bench_support.h"
#include "tests/e2e/terminal_harness.h"

extern char** environ;

namespace {

using velm::bench::Seconds;

// Seconds from starting `binary` until `text` is on its terminal.
double ToText(const std::string& binary, const std::vector<std::string>& args, const std::string& dir,
              const char* text, benchmark::State& state) {
  const double t0 = Seconds();
  velm::test::TerminalSession t(binary, args, dir);
  if (!t.WaitForText(text, 5000)) state.SkipWithError("the menu did not come");
  const double t1 = Seconds();
  t.Signal(9);
  t.WaitForExit(nullptr);
  return t1 - t0;
}

// Seconds from starting `binary` with `arg` until it has ended, its output thrown away.
double ToExit(const char* binary, const char* arg) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(binary), const_cast<char*>(arg), nullptr};
  const double t0 = Seconds();
  pid_t pid = 0;
  if (posix_spawn(&pid, binary, &actions, nullptr, argv, environ) != 0) return 0;
  int status = 0;
  waitpid(pid, &status, 0);
  const double t1 = Seconds();
  posix_spawn_file_actions_destroy(&actions);
  return t1 - t0;
}

void BM_StartupAgainstMinimalNcurses(benchmark::State& state) {
  const std::string dir = velm::test::MakeVelmFolder("bench-startup");
  double velm = 0, minimal = 0;
  for (auto _ : state) {
    velm += ToText(VELM_PATH, {"-d20", "-END"}, dir, "最適化処理", state);
    minimal += ToText(MINIMAL_MENU_PATH, {}, dir, "最適化処理", state);
  }
  velm::bench::ReportAgainstBaseline(state, "velm", velm, "minimal", minimal);
}
BENCHMARK(BM_StartupAgainstMinimalNcurses)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_VersionAgainstMinimalNcurses(benchmark::State& state) {
  double velm = 0, minimal = 0;
  for (auto _ : state) {
    velm += ToExit(VELM_PATH, "--version");
    minimal += ToExit(MINIMAL_VERSION_PATH, "--version");
  }
  velm::bench::ReportAgainstBaseline(state, "velm", velm, "minimal", minimal);
}
BENCHMARK(BM_VersionAgainstMinimalNcurses)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

}  // namespace
