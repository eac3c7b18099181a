// From starting velm with -d20 in a prepared folder to its main menu on the terminal.
#include <benchmark/benchmark.h>

#include "tests/e2e/terminal_harness.h"

static void BM_StartupToMainMenuD20(benchmark::State& state) {
  std::string dir = velm::test::MakeVelmFolder("bench-startup");
  for (auto _ : state) {
    velm::test::TerminalSession t(VELM_PATH, {"-d20", "-END"}, dir);
    if (!t.WaitForText("最適化処理", 5000)) state.SkipWithError("no main menu");
    state.PauseTiming();
    t.Signal(9);
    t.WaitForExit(nullptr);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartupToMainMenuD20)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
